// pixlore-cli info and tags.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testing_support::CliRun;
using testing_support::runCli;

class MetadataCliTest : public ::testing::Test
{
protected:
    CliRun run(QStringList args)
    {
        return runCli(QStringList{QStringLiteral("--home"), home.path()} + args);
    }
    QTemporaryDir home;
};

TEST_F(MetadataCliTest, InfoPrintsTheTextsAndThePreviewOfEachFile)
{
    SKIP_WITHOUT_TESTDATA();
    const QString gps = testing_support::testdataDir() + "/camera/jpg/gps/DSCN0010.jpg";
    const QString plain = testing_support::testdataDir() + "/camera/jpg/Nikon_D70.jpg";
    const CliRun r = run({QStringLiteral("info"), gps, plain});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("File: " + gps + "\nStatus: <none>\n"
                                 "FileInfo: DSCN0010.jpg 157k 2008:10:22 640w 480h \n"
                                 "ExtraInfo:\n    File Name: DSCN0010.jpg\n"));
    EXPECT_TRUE(r.out.contains("    Focal Length (35mm): 112.00 mm\n    FNumber: F5.9\n"
                               "    ISO: 64\n    Flash: No\nThumbnail: embedded, 6702 bytes\n\n"
                               "File: " + plain + "\n"));
    EXPECT_TRUE(r.out.endsWith("    Flash: No\nThumbnail: none embedded\n"));
}

TEST_F(MetadataCliTest, InfoOfAFileWithoutExifHasEmptyTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comment.jpg"));
    testing_support::writeFile(path, jpegFile({jpegSection(0xFE, "hello")}));
    const CliRun r = run({QStringLiteral("info"), path});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "File: " + path +
                         "\nStatus: <none>\nFileInfo: \nExtraInfo:\nThumbnail: none embedded\n");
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
    EXPECT_EQ(r.out, QStringLiteral("Make\tMake\tCAMCO\n"
                                    "Orientation\tOrientation\tCounterClockwise 90\u00B0\n"
                                    "ImageDescription\tImage Description\ttwo..lines.and a tab\n"));
}

TEST_F(MetadataCliTest, TagsRefusesMissingFilesAndWrongUsage)
{
    const CliRun missing = run({QStringLiteral("tags"), QStringLiteral("/no/such/file.jpg")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("no such file"));
    EXPECT_EQ(run({QStringLiteral("tags")}).status, 2);
    EXPECT_EQ(run({QStringLiteral("info")}).status, 2);
    const CliRun info = run({QStringLiteral("info"), QStringLiteral("/no/such/file.jpg")});
    EXPECT_EQ(info.status, 1);
}

} // namespace
