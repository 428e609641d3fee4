// The EXIF directory walk: list order, captured values, sub-directories, errors and loops.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"

#include <gtest/gtest.h>

namespace
{

// Looks up an entry's text by name in the parsed EXIF info. It dereferences Exif(), so it suits
// only reads that kept an EXIF segment.
QString text(const TimgData& data, const char* name)
{
    return data.Exif()->EntryText(QLatin1String(name));
}

// Wraps the built TIFF as the only APP1 section of a JPEG and reads it with readBytes' default
// name.
std::unique_ptr<TimgData> readTiff(const TiffBuilder& tiff)
{
    return readBytes(jpegFile({exifApp1(tiff.build())}));
}

TEST(DirectoryTest, ListsEntriesDepthFirst)
{
    TiffBuilder tiff;
    const int exif = tiff.addIfd();
    const int gps = tiff.addIfd();
    tiff.addAscii(0, 0x010F, "CAMCO");
    tiff.addPointer(0, 0x8769, exif);
    tiff.addAscii(0, 0x0110, "Z10");
    tiff.addPointer(0, 0x8825, gps);
    tiff.addRational(exif, 0x829A, 1, 60);
    tiff.addRaw(gps, 0, 1, 4, QByteArray("\2\2\0\0", 4));
    tiff.addAscii(gps, 1, "N");
    auto data = readTiff(tiff);
    // A pointer's sub-directory is listed before the pointer entry itself, then its parent goes
    // on. The GPS version tag (0) is missing from the list but present in the trace text.
    EXPECT_EQ(entryList(*data),
              QStringList({"Make=CAMCO", "ExposureTime=1/60 sec",
                           "ExifOffset=" + QString::number(tiff.offsetOf(exif)), "Model=Z10",
                           "GPSLatitudeRef=N", "GPSInfo=" + QString::number(tiff.offsetOf(gps))}));
    EXPECT_TRUE(data->Exif()->TraceText.contains("\r\nGPSVersion ID = 2, 2, 0, 0"));
}

// One directory entry to build, given as tag, TIFF type code, value count and raw value bytes. It
// also holds the entry name expected in the list and the text that name should show.
struct ValueCase {
    const char* what;
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    QByteArray value;
    const char* name;
    const char* expected;
};

TEST(DirectoryTest, MakesEntryTextsByTheTagTables)
{
    // The exposure fraction is printed unreduced ("10/600 sec"). Signed shorts show unsigned while
    // signed rationals keep their sign. Legend values outside the table give empty text, and zero
    // bytes inside ASCII show as dots. A value whose offset lies outside the segment still makes
    // an entry, only with empty text.
    const ValueCase cases[] = {
        {"exposure fraction", 0x829A, 5, 1, QByteArray("\x0a\0\0\0\x58\x02\0\0", 8), "ExposureTime",
         "10/600 sec"},
        {"SSHORT -1", 0x8827, 8, 1, QByteArray("\xff\xff", 2), "ISOSpeedRatings", "65535"},
        {"SRATIONAL -1/3", 0x9204, 10, 1, QByteArray("\xff\xff\xff\xff\x03\0\0\0", 8),
         "ExposureBiasValue", "-1/3"},
        {"orientation", 0x0112, 3, 1, QByteArray("\x06\0", 2), "Orientation",
         "CounterClockwise 90\xB0"},
        {"orientation not in legend", 0x0112, 3, 1, QByteArray("\x05\0", 2), "Orientation", ""},
        {"photometric", 0x0106, 3, 1, QByteArray("\x02\0", 2), "PhotometricInterpretation", ""},
        {"float", 0x9203, 11, 1, QByteArray("\0\0\x80\x3f", 4), "BrightnessValue", "-9999.99"},
        {"make of five letters", 0x010F, 2, 6, QByteArray("CANON\0", 6), "Make", "CANON"},
        {"zero byte inside", 0x0110, 2, 6, QByteArray("AB\0CD\0", 6), "Model", "AB.CD"},
        {"make padded with zeros", 0x010F, 2, 12, QByteArray("NIKON\0\0\0\0\0\0\0", 12), "Make",
         "NIKON......"},
        {"components", 0x9101, 7, 4, QByteArray("\1\2\3\0", 4), "ComponentsConfiguration", "YCbCr"},
        {"undefined is quoted", 0xA000, 7, 4, QByteArray("0100", 4), "FlashPixVersion", "\"0100\""},
        {"shutter speed", 0x9201, 10, 1, QByteArray("\x12\x17\0\0\xe8\x03\0\0", 8),
         "ShutterSpeedValue", "0.0167 sec (1/60)"},
        {"file source legend does not apply", 0xA300, 7, 1, QByteArray("\3", 1), "FileSource",
         "\".\""},
        {"aperture pattern", 0x9202, 5, 1, QByteArray("\x1c\0\0\0\x0a\0\0\0", 8), "ApertureValue",
         "F2.8"},
        {"resolution pattern", 0x011A, 5, 1, QByteArray("\x48\0\0\0\x01\0\0\0", 8), "XResolution",
         "72.00"},
        {"value outside the segment", 0x010E, 2, 40, QByteArray("\xf0\xff\0\0", 4),
         "ImageDescription", ""},
        {"user comment", 0x9286, 7, 16, QByteArray("ASCII\0\0\0 Hello  ", 16), "UserComment",
         "Hello"},
    };
    for (const ValueCase& c : cases) {
        TiffBuilder tiff;
        // Each case is a fresh directory holding just one entry, so the expected text depends on
        // that entry alone.
        tiff.addRaw(0, c.tag, c.type, c.count, c.value);
        auto data = readTiff(tiff);
        ASSERT_GE(data->Exif()->IndexOfEntry(QLatin1String(c.name)), 0) << c.what;
        EXPECT_EQ(text(*data, c.name), QString::fromLatin1(c.expected)) << c.what;
    }
}

TEST(DirectoryTest, KeepsFloatsAsZeroNumbers)
{
    TiffBuilder tiff;
    tiff.addRaw(0, 0x920A, 11, 1, QByteArray("\0\0\x80\x3f", 4));
    auto data = readTiff(tiff);
    // A float-typed entry is kept with number 0, while its text shows the placeholder seen in the
    // float case above.
    EXPECT_EQ(data->Exif()->EntryNumber(QStringLiteral("FocalLength")), 0);
}

TEST(DirectoryTest, LeavesUnknownTagsOutOfTheListButTracesThem)
{
    TiffBuilder tiff;
    // 0xC612 is not in the tag tables. It makes no list entry, but the trace records it with an
    // empty label ahead of Orientation.
    tiff.addShort(0, 0xC612, 7);
    tiff.addShort(0, 0x0112, 1);
    auto data = readTiff(tiff);
    EXPECT_EQ(entryList(*data), QStringList({"Orientation=Normal"}));
    EXPECT_TRUE(data->Exif()->TraceText.startsWith("\r\n = 7\r\nOrientation = Normal"));
}

TEST(DirectoryTest, ReadsTheGpsDirectoryWithItsDecoders)
{
    // A big-endian builder checks that GPS rationals are decoded in the file's order.
    TiffBuilder tiff(true);
    const int gps = tiff.addIfd();
    tiff.addPointer(0, 0x8825, gps);
    tiff.addRationals(gps, 2, {{37, 1}, {4758, 100}, {0, 1}});
    tiff.addRationals(gps, 7, {{14, 1}, {5, 1}, {9, 1}});
    tiff.addShort(gps, 30, 1);
    tiff.addRaw(gps, 5, 1, 1, QByteArray("\0", 1));
    auto data = readTiff(tiff);
    // Tag 2 is 37, 4758/100 and 0. Here 47.58 minutes is 47 minutes plus 0.58 × 60 = 34.8 seconds,
    // shown rounded as 35. The time stamp shows its parts without zero padding.
    EXPECT_EQ(text(*data, "GPSLatitude"), QStringLiteral("37 Degrees 47 Minutes 35 Seconds"));
    EXPECT_EQ(text(*data, "GPSTimeStamp"), QStringLiteral("14:5:9"));
    EXPECT_EQ(text(*data, "GPSDifferential"), QStringLiteral("1"));
    EXPECT_EQ(text(*data, "GPSAltitudeRef"), QStringLiteral("Sealevel"));
    // The GPS entries precede the GPSInfo pointer, so GPSLatitude is the first listed entry.
    EXPECT_EQ(data->Exif()->Entries()[0].Label, QStringLiteral("GPSLatitude"));
}

TEST(DirectoryTest, CapturesTheValuesTheTextsPrint)
{
    TiffBuilder tiff;
    const int exif = tiff.addIfd();
    tiff.addAscii(0, 0x010F, QByteArray(40, 'M'));
    tiff.addAscii(0, 0x0110, QByteArray(50, 'm'));
    tiff.addAscii(0, 0x0132, "2001:01:01 00:00:00");
    tiff.addShort(0, 0x0100, 640);
    tiff.addLong(0, 0x0101, 480);
    tiff.addPointer(0, 0x8769, exif);
    tiff.addUndefined(exif, 0x9000, "0220");
    tiff.addAscii(exif, 0x9003, "2005:06:07 14:22:31");
    tiff.addLong(exif, 0xA002, 2048);
    tiff.addShort(exif, 0xA003, 1536);
    tiff.addShort(exif, 0x9209, 25);
    auto data = readTiff(tiff);
    // The 40-letter make is captured to 32 characters and the 50-letter model to 40. Date, width
    // and height come from the EXIF sub-directory tags, although the main directory also holds a
    // date, width and height.
    const TImageInfo& info = *data->Exif();
    EXPECT_EQ(info.CameraMake, QString(32, 'M'));
    EXPECT_EQ(info.CameraModel, QString(40, 'm'));
    EXPECT_EQ(info.PhotoDateTime, QStringLiteral("2005:06:07 14:22:31"));
    EXPECT_EQ(info.ImageWidth, 2048);
    EXPECT_EQ(info.ImageHeight, 1536);
    EXPECT_EQ(info.FlashValue, 25);
    EXPECT_EQ(info.ExifVersionText, QStringLiteral("0220"));
    EXPECT_EQ(text(*data, "Flash"), QStringLiteral("On, auto mode"));
}

TEST(DirectoryTest, ADecoderErrorAbandonsOnlyTheRestOfItsDirectory)
{
    TiffBuilder tiff;
    const int exif = tiff.addIfd();
    tiff.addPointer(0, 0x8769, exif);
    tiff.addAscii(0, 0x0110, "after the pointer");
    tiff.addRational(exif, 0x829A, 1, 60);
    tiff.addShorts(exif, 0x9209, {16, 0});
    tiff.addRational(exif, 0x829D, 28, 10);
    auto data = readTiff(tiff);
    EXPECT_EQ(data->StatusText, QStringLiteral("<none>"));
    EXPECT_EQ(entryList(*data), QStringList({"ExposureTime=1/60 sec",
                                             "ExifOffset=" + QString::number(tiff.offsetOf(exif)),
                                             "Model=after the pointer"}));
}

TEST(DirectoryTest, AnErrorInTheMainDirectoryFailsTheRead)
{
    TiffBuilder tiff;
    tiff.addAscii(0, 0x010F, "CAMCO");
    // The same decoder error in the main directory fails the read, though the make read before it
    // is kept.
    tiff.addShorts(0, 0x9209, {16, 0});
    auto data = readTiff(tiff);
    EXPECT_TRUE(data->HasExifSegment());
    EXPECT_EQ(data->StatusText, QStringLiteral("Not an EXIF file"));
    EXPECT_EQ(data->Exif()->CameraMake, QStringLiteral("CAMCO"));
}

TEST(DirectoryTest, ADirectoryCountPastTheSegmentFailsTheReadAtTheTop)
{
    TiffBuilder tiff;
    tiff.addShort(0, 0x0112, 1);
    QByteArray bytes = tiff.build();
    // Keeping 12 bytes leaves the header, the entry count and only 2 bytes of the 12-byte entry
    // that count promises.
    bytes.truncate(12); // the entry is cut off
    auto data = readBytes(jpegFile({exifApp1(bytes)}));
    EXPECT_EQ(data->StatusText, QStringLiteral("Not an EXIF file"));
}

TEST(DirectoryTest, DoesNotFollowPointerLoops)
{
    TiffBuilder tiff;
    const int a = tiff.addIfd();
    const int b = tiff.addIfd();
    // Pointers to directory 0, to a and back to a are each listed once but not walked again. The 7
    // entries are the five pointers, the orientation and the positioning.
    tiff.addPointer(0, 0x8769, 0); // to itself
    tiff.addPointer(0, 0xA005, a);
    tiff.addPointer(a, 0x8769, b);
    tiff.addShort(a, 0x0112, 3);
    tiff.addPointer(b, 0x8769, a); // back to a
    tiff.addPointer(b, 0x014A, 0); // back to the main directory
    tiff.addShort(b, 0x0213, 2);
    auto data = readTiff(tiff);
    EXPECT_EQ(data->StatusText, QStringLiteral("<none>"));
    EXPECT_EQ(text(*data, "Orientation"), QStringLiteral("Rotated 180\xB0"));
    EXPECT_EQ(text(*data, "YCbCrPositioning"), QStringLiteral("Co-sited"));
    EXPECT_EQ(entryList(*data).size(), 7);
}

TEST(DirectoryTest, StopsAChainOfSubDirectoriesAt32Levels)
{
    // Each directory points to the next one; a chain this long only a crafted file holds.
    TiffBuilder tiff;
    int previous = 0;
    // Each level adds one directory that points to the next through 0x8769, so the chain is 400
    // directories deep.
    for (int level = 1; level <= 400; ++level) {
        const int next = tiff.addIfd();
        tiff.addPointer(previous, 0x8769, next);
        tiff.addShort(next, 0x0112, 3);
        previous = next;
    }
    // The make sits in the last directory, beyond the level limit, so it never becomes text.
    tiff.addAscii(previous, 0x010F, "DEEP");
    auto data = readTiff(tiff);
    EXPECT_EQ(data->StatusText, QStringLiteral("<none>"));
    EXPECT_EQ(text(*data, "Orientation"), QStringLiteral("Rotated 180\xB0"));
    EXPECT_EQ(text(*data, "Make"), QString());
    // The main directory's pointer, then 32 levels of an orientation and a pointer each.
    EXPECT_EQ(entryList(*data).size(), 1 + 32 * 2);
}

TEST(DirectoryTest, TakesTheThumbnailLinkFromTheFirstDirectoryThatHasOne)
{
    TiffBuilder tiff;
    const int exif = tiff.addIfd();
    const int ifd1 = tiff.addIfd();
    tiff.addPointer(0, 0x8769, exif);
    tiff.addShort(exif, 0xA002, 10);
    tiff.setNext(exif, ifd1);
    tiff.addShort(ifd1, 0x0103, 6);
    const QByteArray bytes = tiff.build();
    auto data = readBytes(jpegFile({exifApp1(bytes)}));
    // The EXIF directory's next link gives the thumbnail directory. The span is expected to reach
    // from that directory's offset, derived from the built TIFF's size.
    EXPECT_EQ(data->Exif()->ThumbDirOffset, tiff.offsetOf(ifd1));
    EXPECT_EQ(data->Exif()->ThumbSpan, 9 + bytes.size() + 2 - tiff.offsetOf(ifd1));

    TiffBuilder linked;
    const int next = linked.addIfd();
    // Here the main directory links to the thumbnail directory directly, and its offset is taken
    // just the same.
    linked.setNext(0, next);
    linked.addShort(next, 0x0103, 6);
    auto direct = readTiff(linked);
    EXPECT_EQ(direct->Exif()->ThumbDirOffset, linked.offsetOf(next));
}

// One focal-length estimate case: whether the resolution unit is present, whether the file's own
// 35 mm tag is present, and the expected text.
struct EstimateCase {
    const char* what;
    bool withUnit;
    bool with35mmTag;
    const char* expected;
};

TEST(DirectoryTest, EstimatesThe35mmFocalLengthFromTheSensorSize)
{
    const EstimateCase cases[] = {
        {"estimated", true, false, "16.61"},
        {"the file's own value wins", true, true, "35.00 mm"},
        {"no resolution unit, no estimate", false, false, ""},
    };
    for (const EstimateCase& c : cases) {
        TiffBuilder tiff;
        const int exif = tiff.addIfd();
        tiff.addPointer(0, 0x8769, exif);
        // 2048 × 1536 pixels at 3200 per inch make 16.26 × 12.19 mm, with a diagonal of 20.32 mm.
        // 7.8 mm times 43.27/20.32 (the 36 × 24 mm diagonal) gives the expected 16.61.
        tiff.addRational(exif, 0x920A, 78, 10);
        tiff.addRational(exif, 0xA20E, 3200, 1);
        tiff.addRational(exif, 0xA20F, 3200, 1);
        if (c.withUnit)
            tiff.addShort(exif, 0xA210, 2);
        if (c.with35mmTag)
            tiff.addShort(exif, 0xA405, 35);
        tiff.addLong(exif, 0xA002, 2048);
        tiff.addLong(exif, 0xA003, 1536);
        auto data = readTiff(tiff);
        EXPECT_EQ(text(*data, "FocalLengthin35mmFilm"), QLatin1String(c.expected)) << c.what;
    }
}

TEST(DirectoryTest, TheEstimateUsesTheFirstEntryOfADuplicatedName)
{
    // 0x9210 says centimetres and comes first; 0xA210 (inches) is not consulted.
    TiffBuilder tiff;
    // Both tags give the same entry name. The first, holding 3, is the unit used, so 360 × 240
    // pixels at 100 per unit match a 36 × 24 mm sensor.
    tiff.addShort(0, 0x9210, 3);
    tiff.addShort(0, 0xA210, 2);
    tiff.addRational(0, 0x920A, 10, 1);
    tiff.addRational(0, 0x920E, 100, 1);
    tiff.addRational(0, 0x920F, 100, 1);
    tiff.addLong(0, 0xA002, 360);
    tiff.addLong(0, 0xA003, 240);
    auto data = readTiff(tiff);
    // A 36 x 24 mm sensor: factor 1.
    EXPECT_EQ(text(*data, "FocalLengthin35mmFilm"), QStringLiteral("10.00"));
    // The estimate is appended as the last entry, with its own label, value format 10 and pattern.
    const TTagEntry& e = data->Exif()->Entries().back();
    EXPECT_EQ(e.Label, QStringLiteral("Focal Length in 35mm Film"));
    EXPECT_EQ(e.ValueFormat, 10);
    EXPECT_EQ(e.Pattern, QStringLiteral("%s mm"));
}

} // namespace

namespace
{

// A directory of n entries, each claiming a value of count LONGs at TIFF offset 8.
QByteArray hostileDirectory(bool bigEndian, int n, uint16_t tag, uint32_t count)
{
    // The builder here only supplies byte-order helpers; the header and directory are written by
    // hand.
    TiffBuilder order(bigEndian);
    QByteArray bytes = (bigEndian ? QByteArray("MM") : QByteArray("II")) + order.u16(42) +
                       order.u32(8) + order.u16(static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i)
        bytes += order.u16(tag) + order.u16(4) + order.u32(count) + order.u32(8);
    // A zero next link ends the chain after this one directory.
    return bytes + order.u32(0);
}

TEST(DirectoryTest, HugeValueCountsCopyOnlyABoundedNumberOfBytes)
{
    // 20000 entries of a quarter of a billion LONGs each, all over the same bytes.
    auto data =
        readBytes(hostileDirectory(false, 20000, 0x0111, 0x10000000), QStringLiteral("a.tif"));
    ASSERT_EQ(data->StatusText, QStringLiteral("<none>"));
    const auto& entries = data->Exif()->Entries();
    ASSERT_EQ(entries.size(), 20000u);
    qint64 copied = 0;
    for (const TTagEntry& e : entries)
        copied += e.RawBytes.size();
    EXPECT_LE(copied, 4 * 1024 * 1024);
    // The first entry copies only the TiffReadLength window while recording the full claimed
    // length in MaxLength.
    EXPECT_EQ(entries.front().RawBytes.size(), TimgData::TiffReadLength);
    EXPECT_EQ(entries.front().MaxLength, 0x40000000);
}

TEST(DirectoryTest, ManyMakerNotesEndWithinTheEntryBudget)
{
    // Every entry of the main directory is a Canon maker note over the directory itself,
    // which holds thousands of entries, each claiming a huge value: the walks share one
    // budget of entries and of copied bytes, so the read ends after a bounded amount of work.
    const int n = 5000;
    const TiffBuilder order(false);
    const QByteArray hostile = hostileDirectory(false, n, 0x927C, 60000);
    // The make string goes after the 8-byte header, the 2-byte count, n + 1 twelve-byte entries
    // and the 4-byte next link.
    const uint32_t makeAt = 8 + 2 + 12 * (n + 1) + 4;
    // The result keeps the hostile header, then n + 1 entries (the make first, then the n
    // maker-note entries), a zero next link and the make text.
    QByteArray bytes = hostile.left(8) + order.u16(n + 1) + order.u16(0x010F) + order.u16(2) +
                       order.u32(6) + order.u32(makeAt) + hostile.mid(10, 12 * n) + order.u32(0) +
                       QByteArray("Canon\0", 6);
    auto data = readBytes(jpegFile({exifApp1(bytes)}));
    EXPECT_TRUE(data->HasExifSegment());
    // More than 1000 unknown traces show that the maker notes were walked, and at most 50000 shows
    // the shared budget ended them.
    EXPECT_GT(data->Exif()->MakerTraceText.count(QStringLiteral("Unknown")), 1000);
    EXPECT_LE(data->Exif()->MakerTraceText.count(QStringLiteral("Unknown")), 50000);
}

} // namespace
