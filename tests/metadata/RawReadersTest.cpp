// The raw readers' own parts: the directory walk that finds a TIFF-structured raw file's
// largest preview, and the EXIF block made of the facts LibRaw reads from CR3 and RAF files.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"

#include "metadata/LibRawReader.h"
#include "metadata/RawLayout.h"
#include "metadata/TagEntry.h"

#include <QBuffer>

namespace
{

// Takes the bytes by value because QBuffer needs a non-const QByteArray to point at; the buffer is
// gone once readRawLayout returns, so any preview bytes have to be read again through a second
// device.
RawLayout layoutOf(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readRawLayout(buffer);
}

// A baseline frame of width x height, then the end: enough for the walk's frame check.
QByteArray frameOnly(int width, int height, int marker = 0xC0)
{
    // Frame header payload: sample precision 8, then height and width as big-endian 16-bit
    // numbers, then a component count of zero. For 1600 x 1200 this gives 08 04 B0 06 40 00.
    const QByteArray frame = QByteArray(1, 8) + char(height >> 8) + char(height & 0xFF) +
                             char(width >> 8) + char(width & 0xFF) + QByteArray(1, 0);
    // Start marker, the section under the chosen marker (C0 unless a caller passes C2 or C3), then
    // the end marker, with no scan data between them.
    return QByteArray("\xFF\xD8", 2) + jpegSection(quint8(marker), frame) +
           QByteArray("\xFF\xD9", 2);
}

} // namespace

TEST(RawLayoutTest, TheLargestBaselineOrProgressivePreviewIsChosenAndLosslessDataPassedOver)
{
    const QByteArray small = frameOnly(160, 120);
    const QByteArray large = frameOnly(1600, 1200, 0xC2);
    const QByteArray lossless = frameOnly(6000, 4000, 0xC3);
    // Big-endian file whose first directory points at the small frame and links to a second
    // directory: that one holds the 6000 x 4000 raw data with compression 7, strips at the
    // lossless frame, and its own pointer to the large frame.
    TiffBuilder tiff(true);
    const int next = tiff.addIfd();
    tiff.addTailPointer(0, 0x0201, 0);
    tiff.addLong(0, 0x0202, quint32(small.size()));
    tiff.setNext(0, next);
    tiff.addLong(next, 0x0100, 6000);
    tiff.addLong(next, 0x0101, 4000);
    tiff.addShort(next, 0x0103, 7);
    // Tail offsets follow the order given to appendTail: small at 0, large at small.size(),
    // lossless after both.
    tiff.addTailPointer(next, 0x0111, int(small.size() + large.size()));
    tiff.addLong(next, 0x0117, quint32(lossless.size()));
    tiff.addTailPointer(next, 0x0201, int(small.size()));
    tiff.addLong(next, 0x0202, quint32(large.size()));
    tiff.appendTail(small + large + lossless);
    const QByteArray bytes = tiff.build();

    const RawLayout layout = layoutOf(bytes);
    EXPECT_TRUE(layout.header.bigEndian);
    // The largest picture is the raw data's 6000 x 4000. The chosen preview is the 1600 x 1200
    // progressive frame, because the 160 x 120 one is smaller and the lossless frame is passed
    // over.
    EXPECT_EQ(layout.largestPicture, QSize(6000, 4000));
    ASSERT_TRUE(layout.preview);
    EXPECT_EQ(layout.preview->size, QSize(1600, 1200));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The preview read back must be exactly the large frame's bytes.
    EXPECT_EQ(readRawPreview(buffer, *layout.preview), large);
}

TEST(RawLayoutTest, HostileDirectoriesEndTheWalkOrFailItWithoutReadingFar)
{
    const QByteArray preview = frameOnly(64, 48);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool fails;
    };
    std::vector<Case> cases;
    {
        // Directories that link to each other and to themselves: each is read once.
        TiffBuilder tiff;
        const int other = tiff.addIfd();
        // The first directory names itself as a sub-directory, and its next link leads to a second
        // directory whose next link leads back to it.
        tiff.addPointer(0, 0x014A, 0);
        tiff.addTailPointer(0, 0x0201, 0);
        tiff.addLong(0, 0x0202, quint32(preview.size()));
        tiff.setNext(0, other);
        tiff.addShort(other, 0x00FE, 1);
        tiff.setNext(other, 0);
        tiff.appendTail(preview);
        cases.push_back({"a loop of directories", tiff.build(), false});
    }
    {
        TiffBuilder tiff;
        tiff.addTailPointer(0, 0x0201, 0);
        // The declared length runs far past the file's end, and this must fail.
        tiff.addLong(0, 0x0202, 0x7FFFFFF0);
        tiff.appendTail(preview);
        cases.push_back({"a preview longer than the file", tiff.build(), true});
    }
    {
        TiffBuilder tiff;
        tiff.addLong(0, 0x0100, 100);
        // Type 4 with a count of 0x40000000 means four bytes per item, far more than the file
        // holds. The walk must get past these arrays without failing, and it finds no preview.
        tiff.addRaw(0, 0x0111, 4, 0x40000000, tiff.u32(8)); // a billion strips
        tiff.addRaw(0, 0x0117, 4, 0x40000000, tiff.u32(8));
        cases.push_back({"strip arrays too long to read", tiff.build(), false});
    }
    {
        TiffBuilder tiff;
        tiff.addShort(0, 0x0100, 1);
        QByteArray bytes = tiff.build();
        // The first directory sits at offset 8, so bytes 8 and 9 hold its entry count. 65535
        // entries of 12 bytes each run past the end.
        bytes.replace(8, 2, tiff.u16(0xFFFF));
        cases.push_back({"a directory of 65535 entries", bytes, true});
    }
    {
        TiffBuilder tiff;
        tiff.addShort(0, 0x0100, 1);
        QByteArray bytes = tiff.build();
        // Bytes 4 to 7 of the header hold the first directory's offset.
        bytes.replace(4, 4, tiff.u32(0x10000000));
        cases.push_back({"a first directory past the end", bytes, true});
    }
    {
        TiffBuilder tiff;
        tiff.addTailPointer(0, 0x0201, 0);
        tiff.addLong(0, 0x0202, 16);
        // Start marker, a scan header straight away, end marker, then six zero bytes to make up
        // the declared 16. With no frame header this gives no preview, but the walk does not fail.
        tiff.appendTail(QByteArray("\xFF\xD8\xFF\xDA\x00\x02\x11\x22\xFF\xD9", 10) +
                        QByteArray(6, '\0'));
        cases.push_back({"a JPEG without a frame header", tiff.build(), false});
    }
    // Each case either fails with ParseError or ends quietly, and a quiet case must find a preview
    // exactly when its bytes hold the 64 x 48 frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fails) {
            EXPECT_THROW(layoutOf(c.bytes), ParseError);
            continue;
        }
        const RawLayout layout = layoutOf(c.bytes);
        EXPECT_EQ(layout.preview.has_value(), c.bytes.contains(preview));
    }
}

TEST(RawLayoutTest, OnlyTheRawFilesHeadersAreTaken)
{
    struct Case {
        QByteArray head;
        bool taken;
        quint32 firstDirectory;
    };
    // The first directory's offset is read in the header's own byte order: II with 10 00 00 00
    // gives 16, MM with 00 00 00 08 gives 8. A third byte of 2B, a JPEG start, and a four-byte
    // head that stops before the offset are refused.
    const Case cases[] = {
        {QByteArray("II*\0\x10\0\0\0", 8), true, 16},
        {QByteArray("MM\0*\0\0\0\x08", 8), true, 8},
        {QByteArray("IIRO\x08\0\0\0", 8), true, 8},
        {QByteArray("IIRS\x08\0\0\0", 8), true, 8},
        {QByteArray("MMOR\0\0\0\x08", 8), true, 8},
        {QByteArray("IIU\0\x18\0\0\0", 8), true, 24},
        {QByteArray("II+\0\x08\0\0\0", 8), false, 0},
        {QByteArray("\xFF\xD8\xFF\xE1\0\0\0\0", 8), false, 0},
        {QByteArray("II*\0", 4), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.toHex().toStdString());
        const auto header = tiffRawHeader(c.head);
        ASSERT_EQ(header.has_value(), c.taken);
        EXPECT_EQ(header ? header->firstDirectory : 0u, c.firstDirectory);
    }
}

TEST(LibRawFactsTest, TheShotsFactsReadLikeAJpegFromTheSameCamera)
{
    // The facts become an EXIF block, wrapped as an APP1 segment of a JPEG and read by the
    // ordinary reader, so the texts must match those a camera JPEG would give.
    RawShotFacts facts;
    facts.make = "Canon";
    facts.model = "Canon EOS R5";
    facts.taken = QDateTime(QDate(2024, 7, 14), QTime(10, 22, 33));
    facts.size = QSize(8192, 5464);
    facts.orientation = 6;
    facts.exposureSeconds = 1.0 / 250;
    facts.fNumber = 5.6;
    facts.focalLength = 50;
    facts.iso = 400;
    auto data = readBytes(jpegFile({exifApp1(exifBlockOf(facts))}));
    ASSERT_TRUE(data->HasExifSegment());
    EXPECT_EQ(data->Exif()->ShortInfoText(), "IMG.JPG 0k 2024:07:14 8192w 5464h ");
    // The first three lines are left out of the comparison. The rest shows 1/250 as a fraction,
    // the focal length with two decimals and the f-number with one.
    const QStringList lines = data->Exif()->LongInfoText().split("\r\n").mid(3);
    EXPECT_EQ(lines,
              QStringList({"Photo Date: 2024:07:14 10:22:33", "Make (Model): Canon (Canon EOS R5)",
                           "Dimensions: 8192 x 5464", "Exposure Time: 1/250 sec",
                           "Focal Length: 50.00 mm", "FNumber: F5.6", "ISO: 400", "Flash: No"}))
        << data->Exif()->LongInfoText().toStdString();
    // Orientation 6 is stored as an entry and reads back as the same integer.
    EXPECT_EQ(data->Exif()->EntryInteger("Orientation"), 6);

    // What the file does not say is left out, not written as zero.
    RawShotFacts few;
    few.make = "X";
    few.model = "Y";
    auto bare = readBytes(jpegFile({exifApp1(exifBlockOf(few))}));
    ASSERT_TRUE(bare->HasExifSegment());
    // The exposure, focal length, f-number and ISO lines are gone. The date stays empty, the size
    // shows 0 x 0, and the flash line is still written.
    EXPECT_EQ(
        bare->Exif()->LongInfoText().split("\r\n").mid(3),
        QStringList({"Photo Date: ", "Make (Model): X (Y)", "Dimensions: 0 x 0", "Flash: No"}));
}

TEST(LibRawFactsTest, FilesOfOtherKindsAreRefusedBeforeLibRawSeesThem)
{
    for (const QByteArray& bytes :
         {QByteArray("II*\0\x08\0\0\0", 8), QByteArray("\xFF\xD8\xFF\xD9", 4), QByteArray(),
          QByteArray("FUJIFILMCCD-RAW 0201", 20)}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        // Each input must be refused by both readers: a plain TIFF header, a bare JPEG, nothing at
        // all, and a 20-byte text header.
        EXPECT_THROW(readRawShotFacts(buffer), ParseError);
        EXPECT_THROW(readLibRawPreview(buffer), ParseError);
    }
}
