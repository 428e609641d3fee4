// pixlore-cli info and tags.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

using testing_support::CliRun;
using testing_support::runCli;

class MetadataCliTest : public ::testing::Test
{
protected:
    // Every run gets --home pointing at the fixture's temporary directory, so no run uses the real
    // home directory.
    CliRun run(QStringList args)
    {
        return runCli(QStringList{QStringLiteral("--home"), home.path()} + args);
    }
    QTemporaryDir home;
};

TEST_F(MetadataCliTest, InfoPrintsTheReadersTextsAndPreview)
{
    SKIP_WITHOUT_TESTDATA();
    const QString gps = testing_support::testdataDir() + "/camera/jpg/gps/DSCN0010.jpg";
    const QString plain = testing_support::testdataDir() + "/camera/jpg/Nikon_D70.jpg";
    const CliRun r = run({QStringLiteral("info"), gps, plain});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // info prints each short text after "FileInfo: " and each long line indented by four spaces.
    EXPECT_TRUE(r.out.contains("FileInfo: DSCN0010.jpg 157k 2008:10:22 640w 480h \n"));
    EXPECT_TRUE(r.out.contains("    File Name: DSCN0010.jpg\n"));
    EXPECT_TRUE(r.out.contains("    Focal Length (35mm): 112.00 mm\n    FNumber: F5.9\n"
                               "    ISO: 64\n    Flash: No\n"));
    // The preview size matches the 6702 bytes that the reader extracts from this file.
    EXPECT_TRUE(r.out.contains(QRegularExpression("Thumbnail: embedded.* 6702 bytes\n")));
    EXPECT_TRUE(r.out.contains("FileInfo: Nikon_D70.jpg 13k 2008:03:15 100w 66h \n"));
}

TEST_F(MetadataCliTest, TagsListsEveryEntryOnOneLineOfThreeColumns)
{
    QTemporaryDir dir;
    TiffBuilder tiff;
    tiff.addAscii(0, 0x010F, "CAMCO");
    tiff.addShort(0, 0x0112, 6);
    tiff.addAscii(0, 0x010E, "two\r\nlines\tand a tab");
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    testing_support::writeFile(path, jpegFile({exifApp1(tiff.build())}));
    const CliRun r = run({QStringLiteral("tags"), path});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The columns are key, display name and value, separated by tabs; orientation 6 shows as a
    // turn, and CR, LF and tab in a value each become one dot.
    EXPECT_EQ(r.out, QStringLiteral("Make\tMake\tCAMCO\n"
                                    "Orientation\tOrientation\tCounterClockwise 90\u00B0\n"
                                    "ImageDescription\tImage Description\ttwo..lines.and a tab\n"));
}

TEST_F(MetadataCliTest, TagsShowsTheMakerNoteEntriesOfEachSupportedMake)
{
    SKIP_WITHOUT_TESTDATA();
    // Values cross-checked with an independent EXIF tool where it decodes the same field.
    const std::pair<const char*, const char*> samples[] = {
        {"Canon_DIGITAL_IXUS_400.jpg", "MakerNote.Macro mode\tMacro mode\tNormal\n"},
        {"exif-org/canon-ixus.jpg", "MakerNote.ExposureInfo1\tExposureInfo1\t\\r\\nMacro mode = "
                                    "Normal\\r\\nSelf Timer =  2"},
        {"exif-org/nikon-e950.jpg", "MakerNote.Quality\tQuality\t2 Mpixel Fine\n"},
        {"Nikon_COOLPIX_P1.jpg", "MakerNote.Quality\tQuality\t\"NORMAL\"\n"},
        {"gps/DSCN0010.jpg", "MakerNote.ColorMode\tColor Mode\t\"COLOR\"\n"},
        {"Fujifilm_FinePix_E500.jpg", "MakerNote.Sharpness\tSharpness\tNormal\n"},
        {"exif-org/fujifilm-finepix40i.jpg", "MakerNote.Quality\tQuality\t\"NORMAL \"\n"},
        {"exif-org/olympus-c960.jpg", "MakerNote.JpegQual\tJpegQual\tHQ\n"},
        {"exif-org/sanyo-vpcg250.jpg", "MakerNote.JpegQuality\tJpegQuality\t2\n"},
        // Casio's later notes have a header the table layout does not skip: entries, but
        // read from the wrong place.
        {"tests/36-memory_error.jpg", "MakerNote.Quality\tQuality\t"},
    };
    for (const auto& [file, line] : samples) {
        const QString path = testing_support::testdataDir() + "/camera/jpg/" + file;
        const CliRun r = run({QStringLiteral("tags"), path});
        ASSERT_EQ(r.status, 0) << file;
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(line))) << file << "\n"
                                                               << r.out.toStdString();
    }
}

TEST_F(MetadataCliTest, TagsListsIptcDatasetsAfterTheExifEntries)
{
    SKIP_WITHOUT_TESTDATA();
    const CliRun r = run({QStringLiteral("tags"),
                          testing_support::testdataDir() + "/camera/jpg/xmp/BlueSquare.jpg"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains("\nIPTC.Keywords\tKeywords\tXMP,Blue Square,test file,Photoshop,"
                               ".jpg\n"));
    // IPTC lines carry an IPTC. prefix and must come after the ExifOffset entry, and the output
    // must end in a newline.
    EXPECT_TRUE(r.out.endsWith("\n") && r.out.indexOf("IPTC.") > r.out.indexOf("ExifOffset"));
}

TEST_F(MetadataCliTest, TagsRefusesMissingFilesAndWrongUsage)
{
    const CliRun missing = run({QStringLiteral("tags"), QStringLiteral("/no/such/file.jpg")});
    // A missing file gives status 1 with the error on stderr; a command given no file gives status
    // 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("no such file"));
    EXPECT_EQ(run({QStringLiteral("tags")}).status, 2);
    EXPECT_EQ(run({QStringLiteral("info")}).status, 2);
    const CliRun info = run({QStringLiteral("info"), QStringLiteral("/no/such/file.jpg")});
    EXPECT_EQ(info.status, 1);
}

} // namespace
