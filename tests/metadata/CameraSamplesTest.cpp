// Real camera files: texts checked against values read from their bytes (cross-checked with
// an independent EXIF tool when the tests were written), and every sample read safely.
#include "MetadataTestHelpers.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{

// Sample paths are given relative to the camera folder of the test data.
QString camera(const char* relative)
{
    return testing_support::testdataDir() + QStringLiteral("/camera/") + QLatin1String(relative);
}

struct Sample {
    const char* file;
    // The expected ShortInfoText: name, size in k, date, width, height, and a trailing flash word
    // or nothing.
    const char* shortText;
    // The file's three opening lines (name, size, date) depend on the file system, so the test
    // builds them itself.
    std::vector<const char*> longLines; // the lines after "File Date: ..."
    // Whether a non-empty preview is expected once the thumbnail directory has been read.
    bool thumbnail;
};

TEST(CameraSamplesTest, TextsMatchTheValuesInTheFiles)
{
    // The samples live in the test data folder, so the test is skipped when that folder is absent.
    SKIP_WITHOUT_TESTDATA();
    const Sample samples[] = {
        {"jpg/Canon_40D.jpg",
         "Canon_40D.jpg 7k 2008:05:30 100w 68h  Flash",
         {"Photo Date: 2008:05:30 15:56:01", "Make (Model): Canon (Canon EOS 40D)",
          "Dimensions: 100 x 68", "Exposure Time: 1/160 sec", "Focal Length: 135.00 mm",
          "Focal Length (35mm): 8444.12", "FNumber: F7.1", "ISO: 100", "Flash: Yes"},
         false}, // its preview starts with an APP0 segment, which the search does not take
        {"jpg/Nikon_D70.jpg",
         "Nikon_D70.jpg 13k 2008:03:15 100w 66h ",
         {"Photo Date: 2008:03:15 09:52:01", "Make (Model): NIKON CORPORATION (NIKON D70)",
          "Dimensions: 100 x 66", "Exposure Time: 1/200 sec", "Focal Length: 100.00 mm",
          "Focal Length (35mm): 150.00 mm", "FNumber: F9.0", "ISO: 200", "Flash: No"},
         false},
        {"jpg/Fujifilm_FinePix_E500.jpg",
         "Fujifilm_FinePix_E500.jpg 2k 2006:08:17 59w 100h ",
         {"Photo Date: 2006:08:17 09:24:48", "Make (Model): FUJIFILM (FinePix E500   )",
          "Dimensions: 59 x 100", "Exposure Time: 10/800 sec", "Focal Length:  4.70 mm",
          "Focal Length (35mm): 700.57", "FNumber: F2.9", "ISO: 100", "Flash: No"},
         false},
        {"jpg/gps/DSCN0010.jpg",
         "DSCN0010.jpg 157k 2008:10:22 640w 480h ",
         {"Photo Date: 2008:10:22 16:28:39", "Make (Model): NIKON (COOLPIX P6000)",
          "Dimensions: 640 x 480", "Exposure Time: 4/300 sec", "Focal Length: 24.00 mm",
          "Focal Length (35mm): 112.00 mm", "FNumber: F5.9", "ISO: 64", "Flash: No"},
         true},
    };
    for (const Sample& s : samples) {
        const QString path = camera(s.file);
        auto data = newReader();
        ASSERT_TRUE(data->ReadImageFile(path)) << s.file;
        ASSERT_TRUE(data->HasExifSegment()) << s.file;
        EXPECT_EQ(data->Exif()->ShortInfoText(), QLatin1String(s.shortText)) << s.file;
        const QFileInfo info(path);
        // Size is in whole kilobytes (size / 1024) and the date is the local modification date as
        // dd.MM.yyyy, so these lines cannot be fixed in the table.
        QStringList expected = {
            QStringLiteral("File Name: ") + info.fileName(),
            QStringLiteral("File Size: %1kb").arg(info.size() / 1024),
            QStringLiteral("File Date: ") +
                info.lastModified().toLocalTime().date().toString(QStringLiteral("dd.MM.yyyy"))};
        for (const char* line : s.longLines)
            expected << QLatin1String(line);
        EXPECT_EQ(data->Exif()->LongInfoText(), expected.join(QStringLiteral("\r\n"))) << s.file;
        // The preview can be extracted only after the thumbnail directory is read, so it is read
        // whenever the reader reports an embedded thumbnail.
        if (data->HasEmbeddedThumbnail())
            data->Exif()->ReadThumbnailDirectory();
        EXPECT_EQ(!data->ExtractEmbeddedThumbnail().isEmpty(), s.thumbnail) << s.file;
    }
}

TEST(CameraSamplesTest, TheGpsSampleDecodesItsPosition)
{
    SKIP_WITHOUT_TESTDATA();
    auto data = newReader();
    ASSERT_TRUE(data->ReadImageFile(camera("jpg/gps/DSCN0010.jpg")));
    const TImageInfo& info = *data->Exif();
    // 43 deg 28' 2.814" N, 11 deg 53' 6.456" E, taken at 14:27:07 UTC.
    EXPECT_EQ(info.EntryText(QStringLiteral("GPSLatitudeRef")), QStringLiteral("N"));
    // Seconds are rounded to whole numbers: 2.814 gives 3 and 6.456 gives 6.
    EXPECT_EQ(info.EntryText(QStringLiteral("GPSLatitude")),
              QStringLiteral("43 Degrees 28 Minutes 3 Seconds"));
    EXPECT_EQ(info.EntryText(QStringLiteral("GPSLongitude")),
              QStringLiteral("11 Degrees 53 Minutes 6 Seconds"));
    // Time parts are not zero-padded: 7 seconds shows as 7.
    EXPECT_EQ(info.EntryText(QStringLiteral("GPSTimeStamp")), QStringLiteral("14:27:7"));
    // Before ReadThumbnailDirectory is called, the preview comes back empty.
    EXPECT_EQ(data->ExtractEmbeddedThumbnail(), QByteArray()); // directory not read yet
    data->Exif()->ReadThumbnailDirectory();
    const QByteArray preview = data->ExtractEmbeddedThumbnail();
    EXPECT_EQ(preview.size(), 6702);
    EXPECT_TRUE(preview.startsWith("\xFF\xD8"));
    EXPECT_TRUE(preview.endsWith("\xFF\xD9"));
}

TEST(CameraSamplesTest, ATiffWhoseFirstDirectoryIsNotAtOffset8ReadsWithoutValues)
{
    SKIP_WITHOUT_TESTDATA();
    auto data = newReader();
    ASSERT_TRUE(data->ReadImageFile(camera("tiff/BSG1.tiff")));
    EXPECT_EQ(data->StatusText, QStringLiteral("<none>"));
    EXPECT_EQ(data->Exif()->ShortInfoText(), QStringLiteral("BSG1.tiff 281k  0w 0h "));
}

// Every sample, broken ones included, reads without a crash or a hang, and asking for the
// texts, the tag list and the preview afterwards is safe.
TEST(CameraSamplesTest, EveryFileOfTheFolderReads)
{
    SKIP_WITHOUT_TESTDATA();
    int files = 0;
    int withExif = 0;
    QDirIterator it(camera(""), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        auto data = newReader();
        // The result is ignored because broken samples may fail to read; only files with an EXIF
        // segment are checked further.
        data->ReadImageFile(path);
        ++files;
        if (!data->HasExifSegment())
            continue;
        ++withExif;
        EXPECT_FALSE(data->StatusText.isEmpty()) << path.toStdString();
        const QString shortText = data->Exif()->ShortInfoText();
        EXPECT_TRUE(shortText.startsWith(QFileInfo(path).fileName())) << path.toStdString();
        data->Exif()->LongInfoText();
        if (data->HasEmbeddedThumbnail()) {
            data->Exif()->ReadThumbnailDirectory();
            const QByteArray preview = data->ExtractEmbeddedThumbnail();
            if (!preview.isEmpty()) {
                EXPECT_TRUE(preview.startsWith("\xFF\xD8")) << path.toStdString();
            }
        }
    }
    // The lower bounds show that the folder was found and walked, not passed as empty.
    EXPECT_GT(files, 90);
    EXPECT_GT(withExif, 60);
}

} // namespace
