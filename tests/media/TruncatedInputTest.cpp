// Every reader of outside bytes against every prefix of a few good files: a file cut short
// at any byte must give a clean error (MediaError, a status text, nothing found) or what it
// could read, never a crash or a read past its bytes. Each prefix lies in a heap block of
// exactly its size, so a sanitizer build (PIXLORE_SANITIZE) catches the smallest over-read.
#include "cataloguing/JpegCodec.h"
#include "cataloguing/JpegDcDecoder.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Mp3Tag.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/WmaReader.h"
#include "metadata/ImgData.h"
#include "metadata/IptcData.h"

#include "TestSupport.h"

#include <QFile>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace
{

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

// Reads the bytes as a file of that name; true when its EXIF was read without a fault.
bool readsMetadata(const QByteArray& bytes, const QString& fileName)
{
    TimgData reader;
    reader.ReadImageBytes(bytes, fileName);
    if (TImageInfo* exif = reader.Exif()) {
        exif->ShortInfoText();
        exif->LongInfoText();
    }
    return reader.Exif() && reader.StatusText == QLatin1String("<none>");
}

bool readsEmbeddedThumbnail(const QByteArray& bytes)
{
    TimgData reader;
    reader.ReadImageBytes(bytes, QStringLiteral("cut.jpg"));
    if (reader.Exif())
        reader.Exif()->ShortInfoText();
    if (!reader.HasEmbeddedThumbnail())
        return false;
    reader.Exif()->ReadThumbnailDirectory();
    const QByteArray jpeg = reader.ExtractEmbeddedThumbnail();
    return !jpeg.isEmpty() && !ReadThumbnailBlob(jpeg).isNull();
}

bool readsIptc(const QByteArray& section)
{
    TimgData owner;
    TIPTCdata iptc(owner);
    iptc.ParseIim(section);
    return !iptc.Datasets().empty();
}

// A Photoshop segment's body holding an object name, keywords and a city.
QByteArray iptcSection()
{
    const QByteArray iim("\x1C\x02\x05\x00\x07Harbour"
                         "\x1C\x02\x19\x00\x03sea"
                         "\x1C\x02\x19\x00\x03sun"
                         "\x1C\x02\x5A\x00\x04Oslo");
    return QByteArray("Photoshop 3.0\0"
                      "8BIM\x04\x04\0\0",
                      22) +
           char(iim.size() >> 8) + char(iim.size() & 0xFF) + QByteArray(2, '\0') + iim +
           QByteArray(2, '\0');
}

struct ReaderCase {
    const char* reader;
    QByteArray whole;
    std::function<bool(const QByteArray&)> read; // true: the whole file reads
};

// The fuzzers' seeds: small files cut from camera samples, and tiny pictures.
QByteArray corpus(const char* name)
{
    return fileBytes(QStringLiteral(PIXLORE_FUZZ_CORPUS_DIR "/") + QLatin1String(name));
}

QByteArray seed(const char* name)
{
    return fileBytes(QStringLiteral(PIXLORE_TEST_FILES_DIR "/media/seeds/") + QLatin1String(name));
}

// The stream with a restart-interval segment (of interval 0: none) after its start, so that
// one prefix ends just after that segment's length.
QByteArray withRestartSegment(const QByteArray& jpeg)
{
    return jpeg.left(2) + QByteArray("\xFF\xDD\x00\x04\x00\x00", 6) + jpeg.mid(2);
}

std::vector<ReaderCase> readerCases()
{
    const auto jpegMetadata = [](const QByteArray& b) {
        return readsMetadata(b, QStringLiteral("cut.jpg"));
    };
    const auto jpegCodec = [](const QByteArray& b) { return !decodeJpeg(b, QSize(8, 8)).isNull(); };
    return {
        {"JPEG container, EXIF and maker notes", corpus("fuzz_image_jpeg/Canon_40D.jpg"),
         jpegMetadata},
        {"JPEG container with IPTC", corpus("fuzz_image_jpeg/orientation_landscape_1.jpg"),
         jpegMetadata},
        {"TIFF container", corpus("fuzz_image_tiff/nikon_new.tif"),
         [](const QByteArray& b) { return readsMetadata(b, QStringLiteral("cut.nef")); }},
        {"embedded thumbnail", corpus("fuzz_image_jpeg/exif-org_sony-cybershot.jpg"),
         readsEmbeddedThumbnail},
        {"IPTC datasets", iptcSection(), readsIptc},
        {"ID3v1 tag", seed("tagged.mp3"),
         [](const QByteArray& b) { return !id3v1ExtraInfo(parseId3v1(b)).isEmpty(); }},
        {"ASF header", seed("tagged.wma"),
         [](const QByteArray& b) {
             TWMA_File wma;
             return wma.ReadFromBytes(b) && !wmaExtraInfo(wma).isEmpty();
         }},
        {"block-mean decoder", withRestartSegment(corpus("fuzz_jpeg_dc/420.jpg")),
         [](const QByteArray& b) { return bool(decodeJpegDcPlanes(b)); }},
        {"JPEG codec, progressive", corpus("fuzz_thumbnail/progressive.jpg"), jpegCodec},
        {"JPEG codec, 3 x 1 sampling", corpus("fuzz_thumbnail/311.jpg"), jpegCodec},
        {"JPEG codec, CMYK", corpus("fuzz_thumbnail/cmyk.jpg"), jpegCodec},
    };
}

TEST(TruncatedInput, EveryReaderGivesACleanErrorForEveryPrefix)
{
    for (const ReaderCase& c : readerCases()) {
        const QByteArray& whole = c.whole;
        ASSERT_FALSE(whole.isEmpty()) << c.reader;
        for (qsizetype size = 0; size <= whole.size(); ++size) {
            // A block of exactly `size` bytes: no terminator or spare room to read into.
            const std::unique_ptr<char[]> block(new char[size_t(size)]);
            std::copy(whole.constData(), whole.constData() + size, block.get());
            const QByteArray prefix = QByteArray::fromRawData(block.get(), size);
            bool read = false;
            try {
                read = c.read(prefix);
            } catch (const MediaError&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.reader << " at " << size << " bytes: " << e.what();
            }
            if (size == whole.size()) {
                EXPECT_TRUE(read) << c.reader << ": the whole file";
            }
        }
    }
}

} // namespace
