// The short and the long information text of an image.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// These are the switches of the example file. The default values give the worked example, and each
// variant turns one of them off or changes the flash value.
struct Example {
    // Only the low bit of flash decides the text: 25 is odd and reads "Flash: Yes", while 16 is
    // even and reads "Flash: No". VariantsOfTheExample checks this with flash & 1.
    int flash = 25;
    bool iso = true;
    bool dimensions = true;
    bool exposureTime = true;
};

// The made-up camera file the texts are specified by: CAMCO Z10, 2048 x 1536, 1/60 s,
// 5.41 mm (35 mm in 35 mm terms), F2.8, ISO 100, flash fired.
QByteArray exampleJpeg(const Example& e)
{
    // Directory 0 is the main directory and exif is a second directory. Directory 0 links to it
    // through the pointer entry added below, and every camera setting goes into that second
    // directory.
    TiffBuilder tiff;
    const int exif = tiff.addIfd();
    tiff.addAscii(0, 0x010F, "CAMCO");
    tiff.addAscii(0, 0x0110, "CAMCO Z10");
    tiff.addPointer(0, 0x8769, exif);
    // With exposureTime false, a different rational entry is stored instead. The long text then
    // reads "0.0167 sec (1/60)" rather than "1/60 sec".
    if (e.exposureTime)
        tiff.addRational(exif, 0x829A, 1, 60);
    else
        tiff.addRational(exif, 0x9201, 5906, 1000, 10);
    tiff.addRational(exif, 0x829D, 28, 10);
    if (e.iso)
        tiff.addShort(exif, 0x8827, 100);
    tiff.addAscii(exif, 0x9003, "2005:06:07 14:22:31");
    tiff.addShort(exif, 0x9209, static_cast<uint16_t>(e.flash));
    tiff.addRational(exif, 0x920A, 541, 100);
    // Without these two size entries the texts show 0w 0h and "0 x 0", unless a frame header
    // supplies the size.
    if (e.dimensions) {
        tiff.addShort(exif, 0xA002, 2048);
        tiff.addShort(exif, 0xA003, 1536);
    }
    tiff.addShort(exif, 0xA405, 35);
    return jpegFile({exifApp1(tiff.build())});
}

// Writes the example as a file of the given size, last written on 7 June 2005.
QString writeExample(const QTemporaryDir& dir, const QString& name, const QByteArray& jpeg,
                     qint64 size)
{
    const QString path = dir.filePath(name);
    // The file is padded with zero bytes up to size. Callers must pass at least jpeg.size(), which
    // VariantsOfTheExample ensures with std::max.
    QByteArray bytes = jpeg;
    bytes.append(size - bytes.size(), '\0');
    testing_support::writeFile(path, bytes);
    // The file is reopened to set its modification time. The "File Date" line, 07.06.2005, comes
    // from this time and not from the photo date inside the file.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(QDateTime(QDate(2005, 6, 7), QTime(14, 22, 31)),
                                 QFileDevice::FileModificationTime));
    return path;
}

TEST(InfoTextTest, WorkedExampleComesOutCharacterForCharacter)
{
    QTemporaryDir dir;
    const QString path =
        writeExample(dir, QStringLiteral("IMG_0001.JPG"), exampleJpeg({}), 1234567);
    auto data = newReader();
    ASSERT_TRUE(data->ReadImageFile(path));
    ASSERT_TRUE(data->HasExifSegment());
    // The short text is the name, the size in whole kilobytes (1234567 / 1024 = 1205.6, shown as
    // 1205k), the date part of the photo date, then width and height. After "1536h " comes "
    // Flash" only when the flash fired.
    EXPECT_EQ(data->Exif()->ShortInfoText(),
              QStringLiteral("IMG_0001.JPG 1205k 2005:06:07 2048w 1536h  Flash"));
    // The lines are joined by \r\n with none after the last one. The 35 mm focal length is printed
    // with two decimals and "mm".
    EXPECT_EQ(data->Exif()->LongInfoText(), QStringLiteral("File Name: IMG_0001.JPG\r\n"
                                                           "File Size: 1205kb\r\n"
                                                           "File Date: 07.06.2005\r\n"
                                                           "Photo Date: 2005:06:07 14:22:31\r\n"
                                                           "Make (Model): CAMCO (CAMCO Z10)\r\n"
                                                           "Dimensions: 2048 x 1536\r\n"
                                                           "Exposure Time: 1/60 sec\r\n"
                                                           "Focal Length:  5.41 mm\r\n"
                                                           "Focal Length (35mm): 35.00 mm\r\n"
                                                           "FNumber: F2.8\r\n"
                                                           "ISO: 100\r\n"
                                                           "Flash: Yes"));
    // Asking twice gives the same texts.
    EXPECT_EQ(data->Exif()->ShortInfoText(), data->Exif()->ShortInfoText());
}

TEST(InfoTextTest, VariantsOfTheExample)
{
    struct Case {
        const char* what;
        Example example;
        qint64 size;
        const char* shortText;
        const char* mustContain;
        const char* mustNotContain;
    };
    const Case cases[] = {
        {"no flash, no ISO",
         {16, false, true, true},
         1234567,
         "IMG_0001.JPG 1205k 2005:06:07 2048w 1536h ",
         "Flash: No",
         "ISO:"},
        {"no EXIF dimensions",
         {25, true, false, true},
         1234567,
         "IMG_0001.JPG 1205k 2005:06:07 0w 0h  Flash",
         "Dimensions: 0 x 0",
         nullptr},
        {"small file",
         {25, true, true, true},
         1023,
         "IMG_0001.JPG 0k 2005:06:07 2048w 1536h  Flash",
         "File Size: 0kb",
         nullptr},
        {"shutter speed instead of exposure time",
         {25, true, true, false},
         2000,
         "IMG_0001.JPG 1k 2005:06:07 2048w 1536h  Flash",
         "Exposure Time: 0.0167 sec (1/60)",
         nullptr},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QByteArray jpeg = exampleJpeg(c.example);
        // The file is never shorter than the JPEG itself, so a requested size below it gives a
        // file of exactly the JPEG's length.
        const QString path = writeExample(dir, QStringLiteral("IMG_0001.JPG"), jpeg,
                                          std::max(c.size, qint64(jpeg.size())));
        auto data = newReader();
        ASSERT_TRUE(data->ReadImageFile(path)) << c.what;
        // The short text is checked only when the requested size was reached. Otherwise its k
        // figure would follow the actual, larger file.
        if (c.size >= jpeg.size()) {
            EXPECT_EQ(data->Exif()->ShortInfoText(), QLatin1String(c.shortText)) << c.what;
        }
        const QString longText = data->Exif()->LongInfoText();
        EXPECT_TRUE(longText.contains(QLatin1String(c.mustContain))) << c.what;
        if (c.mustNotContain) {
            EXPECT_FALSE(longText.contains(QLatin1String(c.mustNotContain))) << c.what;
        }
        // Every long text ends with the flash line: Yes for an odd flash value, No for an even
        // one.
        EXPECT_TRUE(longText.endsWith(c.example.flash & 1 ? "Flash: Yes" : "Flash: No"));
    }
}

// Sizes round down to whole kilobytes: 1023 / 1024 is 0, so the text shows "0k".
TEST(InfoTextTest, OneKilobyteFileIsZeroKilobytesBelow1024Bytes)
{
    const QByteArray jpeg = exampleJpeg({});
    ASSERT_LT(jpeg.size(), 1023);
    QByteArray padded = jpeg;
    padded.append(1023 - jpeg.size(), '\0');
    auto data = readBytes(padded, QStringLiteral("IMG_0001.JPG"));
    EXPECT_TRUE(data->Exif()->ShortInfoText().startsWith("IMG_0001.JPG 0k "));
}

// All entries sit in directory 0, with no second directory. The reader estimates the 35 mm value
// from them and prints 16.61 with no unit, unlike the stored "35.00 mm" of the worked example.
TEST(InfoTextTest, EstimatedFocalLengthPrintsWithoutUnit)
{
    TiffBuilder tiff;
    tiff.addRational(0, 0x920A, 78, 10);
    tiff.addShort(0, 0xA210, 2);
    tiff.addRational(0, 0xA20E, 3200, 1);
    tiff.addRational(0, 0xA20F, 3200, 1);
    tiff.addLong(0, 0xA002, 2048);
    tiff.addLong(0, 0xA003, 1536);
    auto data = readBytes(jpegFile({exifApp1(tiff.build())}));
    EXPECT_TRUE(data->Exif()->LongInfoText().contains("\r\nFocal Length:  7.80 mm\r\n"
                                                      "Focal Length (35mm): 16.61\r\n"));
}

// A start-of-frame section: 8-bit precision, height, width, one component.
QByteArray sofSection(uint8_t marker, int width, int height)
{
    // The payload holds precision 8, then height and width as two bytes each, high byte first (640
    // becomes 0x02 0x80), then the one component's bytes.
    QByteArray payload(1, char(8));
    payload += char(height >> 8);
    payload += char(height & 0xFF);
    payload += char(width >> 8);
    payload += char(width & 0xFF);
    payload += QByteArray("\x01\x01\x11\x00", 4);
    return jpegSection(marker, payload);
}

TEST(InfoTextTest, MissingExifPixelSizeIsTakenFromTheFrameHeader)
{
    struct Case {
        const char* what;
        bool exifWidth;
        // A marker of 0 means the file gets no frame header at all.
        uint8_t sofMarker; // 0: no frame header
        const char* dimensions;
    };
    const Case cases[] = {
        {"baseline frame, no EXIF size", false, 0xC0, "Dimensions: 640 x 480"},
        {"progressive frame, no EXIF size", false, 0xC2, "Dimensions: 640 x 480"},
        {"EXIF size wins over the frame", true, 0xC0, "Dimensions: 2048 x 480"},
        {"a Huffman table is no frame", false, 0xC4, "Dimensions: 0 x 0"},
        {"no frame header at all", false, 0, "Dimensions: 0 x 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffBuilder tiff;
        tiff.addAscii(0, 0x010F, "CAMCO");
        if (c.exifWidth)
            tiff.addShort(0, 0xA002, 2048);
        std::vector<QByteArray> sections{exifApp1(tiff.build())};
        if (c.sofMarker)
            sections.push_back(sofSection(c.sofMarker, 640, 480));
        auto data = readBytes(jpegFile(sections));
        ASSERT_TRUE(data->HasExifSegment());
        EXPECT_TRUE(data->Exif()->LongInfoText().contains(QLatin1String(c.dimensions)));
        // This turns the long form into the short one: "Dimensions: 640 x 480".mid(12) is "640 x
        // 480", which becomes "640w 480h".
        const QString size = QString::fromLatin1(c.dimensions).mid(12).replace(" x ", "w ") + "h";
        EXPECT_TRUE(data->Exif()->ShortInfoText().contains(size))
            << data->Exif()->ShortInfoText().toStdString();
    }
}

TEST(InfoTextTest, AJpegWithOnlyACommentHasNoTexts)
{
    auto data = readBytes(jpegFile({jpegSection(0xFE, "hello")}));
    // A file without an EXIF section yields no info object, so Exif() is null and there are no
    // texts to ask for.
    EXPECT_EQ(data->Exif(), nullptr);
    EXPECT_FALSE(data->HasExifSegment());
}

TEST(InfoTextTest, NamesTheFileAndTheErrorWhenTheReadFailed)
{
    QByteArray bytes = exampleJpeg({});
    // Everything from the first FF DA marker onward is cut off, and a section is appended whose
    // two-byte length is 1.
    bytes.chop(bytes.size() - bytes.indexOf("\xFF\xDA"));
    bytes += QByteArray("\xFF\xE2\x00\x01", 4); // a section length below two
    auto data = readBytes(bytes, QStringLiteral("/photos/IMG_0002.JPG"));
    // On a failed read both texts show only the final path segment of the name, then "Exif Error:
    // " and the status message.
    EXPECT_EQ(data->Exif()->ShortInfoText(),
              QStringLiteral("IMG_0002.JPG Exif Error: Not an EXIF file"));
    EXPECT_EQ(data->Exif()->LongInfoText(),
              QStringLiteral("File Name: IMG_0002.JPG\r\nExif Error: Not an EXIF file"));
}

} // namespace
