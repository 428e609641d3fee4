// Every reader of outside bytes against every prefix of a few good files: a file cut short
// at any byte must give a clean error (MediaError, a status text, nothing found) or what it
// could read, never a crash or a read past its bytes. Each prefix lies in a heap block of
// exactly its size, so a sanitizer build (PIXLORE_SANITIZE) catches the smallest over-read.
#include "cataloguing/ImageDecode.h"
#include "cataloguing/JpegCodec.h"
#include "cataloguing/JpegDcDecoder.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Mp3Tag.h"
#include "cataloguing/MusicTags.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/VideoProbe.h"
#include "cataloguing/WmaReader.h"
#include "metadata/ImgData.h"
#include "metadata/IptcData.h"
#include "metadata/Xmp.h"

#include "MediaTools.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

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
    std::string reader;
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

// A 16 x 12 photo with EXIF and XMP as photo.jpg, photo.png, photo.webp and photo.jxl (the
// JPEG recompressed, its EXIF and XMP boxes Brotli-compressed), made once by the tools a
// photo collection of today comes from. Empty when a tool failed; the failure names it.
QByteArray toolSample(const char* name)
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const QString d = dir.path();
        return media_tools::run(d, "convert",
                                {"-size", "16x12", "gradient:red-blue", "photo.jpg"}) &&
               media_tools::run(d, "exiftool",
                                {"-q", "-overwrite_original", "-Make=CAMCO", "-Model=CAMCO Z10",
                                 "-DateTimeOriginal=2024:07:14 10:22:33", "-XMP-xmp:Rating=4",
                                 "-XMP-dc:Subject=Paris", "photo.jpg"}) &&
               media_tools::run(d, "convert", {"photo.jpg", "photo.png"}) &&
               media_tools::run(d, "cwebp", {"-quiet", "photo.jpg", "-o", "photo.webp"}) &&
               media_tools::run(d, "exiftool",
                                {"-q", "-overwrite_original", "-tagsfromfile", "photo.jpg",
                                 "-all:all", "photo.png", "photo.webp"}) &&
               media_tools::run(d, "cjxl", {"--quiet", "photo.jpg", "photo.jxl"});
    }();
    return made ? fileBytes(dir.filePath(QLatin1String(name))) : QByteArray();
}

// An XMP packet as photo editors write it: rating, keywords flat and hierarchical, title,
// description and position.
QByteArray xmpPacket()
{
    return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:lr="http://ns.adobe.com/lightroom/1.0/" xmp:Rating="4"
    exif:GPSLatitude="48,51.504N" exif:GPSLongitude="2,17.67E">
   <dc:subject><rdf:Bag><rdf:li>Paris</rdf:li><rdf:li>Tower</rdf:li></rdf:Bag></dc:subject>
   <lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|France|Paris</rdf:li></rdf:Bag>
   </lr:hierarchicalSubject>
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Eiffel</rdf:li></rdf:Alt></dc:title>
   <dc:description><rdf:Alt><rdf:li xml:lang="x-default">Evening</rdf:li></rdf:Alt>
   </dc:description>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";
}

bool readsMusic(const QByteArray& bytes)
{
    const MusicTags tags = readMusicBytes(bytes, QStringLiteral("cut"));
    return !musicExtraInfo(tags).isEmpty() && tags.hasTag;
}

bool readsVideo(const QByteArray& bytes)
{
    const VideoInfo info = readVideoBytes(bytes, QStringLiteral("cut"), {32, 70});
    videoExtraInfo(info);
    return !videoFileInfo(info, QStringLiteral("cut"), bytes.size()).isEmpty() && info.width > 0 &&
           !info.thumbnail.isEmpty();
}

// Decodes the container's picture as the thumbnail maker does.
bool decodesPicture(const QByteArray& bytes,
                    DecodedImage (*decode)(QIODevice&, const QString&, int))
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return !decode(device, QStringLiteral("cut"), 32).image.isNull();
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
    const auto containerMetadata = [](const char* fileName) {
        return [name = QLatin1String(fileName)](const QByteArray& b) {
            return readsMetadata(b, name);
        };
    };
    std::vector<ReaderCase> cases = {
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
        {"PNG container", toolSample("photo.png"), containerMetadata("cut.png")},
        {"WebP container", toolSample("photo.webp"), containerMetadata("cut.webp")},
        {"JPEG XL container", toolSample("photo.jxl"), containerMetadata("cut.jxl")},
        {"HEIF container", corpus("fuzz_image_heif/exif-xmp-thumbnail.heic"),
         containerMetadata("cut.heic")},
        {"AVIF container", corpus("fuzz_image_heif/exif-xmp.avif"), containerMetadata("cut.avif")},
        {"HEIF picture", corpus("fuzz_image_heif/exif-xmp-thumbnail.heic"),
         [](const QByteArray& b) { return decodesPicture(b, decodeHeif); }},
        {"AVIF picture", corpus("fuzz_image_heif/exif-xmp.avif"),
         [](const QByteArray& b) { return decodesPicture(b, decodeHeif); }},
        {"JPEG XL picture", toolSample("photo.jxl"),
         [](const QByteArray& b) { return decodesPicture(b, decodeJxl); }},
        {"XMP packet", xmpPacket(), [](const QByteArray& b) { return !parseXmp(b).isEmpty(); }},
    };
    // Every container the music and video readers open, one small file of each.
    for (const char* name : {"cover.mp3", "cover.flac", "cover.m4a", "tagged.ogg", "tagged.opus",
                             "info.wav", "id3.aiff", "ape.wv"}) {
        cases.push_back({std::string("music tags, ") + name,
                         corpus((std::string("fuzz_music_tags/") + name).c_str()), readsMusic});
    }
    for (const char* name : {"clip.mp4", "clip.mkv", "clip.webm", "clip.avi", "clip.ts"}) {
        cases.push_back({std::string("video, ") + name,
                         corpus((std::string("fuzz_video_probe/") + name).c_str()), readsVideo});
    }
    return cases;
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
