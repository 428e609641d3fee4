// Photos in PNG, WebP, HEIF, AVIF and JPEG XL files, and JPEG files whose EXIF data has no
// pixel size: their texts, typed facts and thumbnails, their XMP sidecars, and damaged ones.
#include "PhotoSamples.h"
#include "RecordsFixture.h"

#include "cataloguing/Thumbnail.h"

#include <QFile>

using namespace media_fixtures;
using photo_samples::sampleDir;

namespace
{

// The lines of a long text from "Photo Date" on: what the EXIF data says, without the
// file's own name, size and date.
QStringList exifLines(const QString& extraInfo)
{
    // Splitting on CRLF gives one entry per text line; mid(3) returns an empty list when the text
    // has three lines or fewer, so a photo with no EXIF lines compares as empty.
    const QStringList lines = extraInfo.split("\r\n");
    return lines.mid(3);
}

std::unique_ptr<TBaseFile> readRecord(DBConnection& db, const QString& path)
{
    // Uses the same 160 and 70 the scans here are given, so the facts read afresh come from a
    // record set up like the one the scan stored.
    auto record = createFileRecordFor(path, db, 160, 70);
    record->ReadInfo();
    return record;
}

} // namespace

TEST_F(RecordsTest, PhotosOfEveryKindGetTheTextsFactsAndThumbnailOfAJpegWithTheSameExif)
{
    const QString samples = sampleDir();
    // An empty path means one of the sample-making tools failed, and that failure has already been
    // reported.
    ASSERT_FALSE(samples.isEmpty());
    struct Case {
        const char* name;
        const char* type; // the MIME database's name of the type
    };
    const Case cases[] = {
        {"photo.jpg", "JPEG image"},  {"photo.png", "PNG image"},   {"photo.webp", "WebP image"},
        {"photo.heic", "HEIF image"}, {"photo.avif", "AVIF image"}, {"photo.jxl", "JPEG XL image"},
    };
    // Every sample is copied in before the single scan, so one scan catalogues all six kinds
    // together.
    for (const Case& c : cases)
        QFile::copy(samples + "/" + c.name, root + "/" + c.name);
    const AddVolumeResult r = scan(160, 70);
    // On failure the scan log is printed, which shows which file went wrong.
    EXPECT_EQ(r.counts.errors, 0) << logText().toStdString();

    const StoredFile jpeg = stored("photo.jpg");
    const QStringList expectedLines = {
        "Photo Date: 2024:07:14 10:22:33",
        "Make (Model): CAMCO (CAMCO Z10)",
        "Dimensions: 640 x 480",
        "Flash: No",
        "Rating: 4",
        "Keywords: Paris, Tower",
        "GPS: 48.858400 N, 2.294500 E",
    };
    // Only the JPEG is checked against literal text; every other kind is then compared with the
    // JPEG's lines, so a change in wording fails here once rather than six times.
    EXPECT_EQ(exifLines(jpeg.extraInfo), expectedLines) << jpeg.extraInfo.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = root + "/" + c.name;
        const StoredFile f = stored(c.name);
        EXPECT_EQ(f.fileType, QLatin1String(c.type));
        // The size is whole KiB, rounded down by integer division: a 45,000-byte file gives 45000
        // / 1024 = 43, so "43k". The 640w 480h must come from the picture's own header, since the
        // samples' EXIF has no pixel size. The line ends with a space.
        EXPECT_EQ(f.fileInfo, QStringLiteral("%1 %2k 2024:07:14 640w 480h ")
                                  .arg(QLatin1String(c.name))
                                  .arg(QFileInfo(path).size() / 1024));
        EXPECT_EQ(exifLines(f.extraInfo), exifLines(jpeg.extraInfo));
        ASSERT_TRUE(f.hasThumbnail);
        // 640 x 480 fitted to 160 keeps the 4:3 shape, giving 160 x 120.
        EXPECT_EQ(ReadThumbnailBlob(f.thumbnail).size(), QSize(160, 120));
        EXPECT_TRUE(isBaselineThreeComponent(f.thumbnail));

        const auto record = readRecord(db, path);
        const MediaFacts& facts = record->facts;
        // The typed date uses dashes between year, month and day, while the text line keeps EXIF's
        // colons.
        EXPECT_EQ(facts.dateTaken, "2024-07-14 10:22:33");
        EXPECT_EQ(facts.cameraMake, "CAMCO");
        EXPECT_EQ(facts.cameraModel, "CAMCO Z10");
        EXPECT_EQ(QSize(facts.width, facts.height), QSize(640, 480));
        EXPECT_EQ(facts.rating, 4);
        EXPECT_EQ(facts.keywords, QStringList({"Paris", "Tower"}));
        EXPECT_EQ(facts.title, "Eiffel");
        ASSERT_TRUE(facts.hasPosition());
        // A tolerance of 1e-6 matches the six decimals the GPS text line shows.
        EXPECT_NEAR(*facts.latitude, 48.8584, 1e-6);
        EXPECT_NEAR(*facts.longitude, 2.2945, 1e-6);
    }
}

TEST_F(RecordsTest, XmpSidecarsBesideAPhotoAddTheirFactsUnderBothNamings)
{
    const QString samples = sampleDir();
    ASSERT_FALSE(samples.isEmpty());
    // The sidecar's GPS is in degrees and minutes: 33,52.2S is 33 + 52.2 / 60 = 33.87 S, and
    // 151,12.6E is 151.21 E. Its keywords are the last part of each hierarchical path, Sydney and
    // Harbour.
    const QByteArray sidecar = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:lr="http://ns.adobe.com/lightroom/1.0/" xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmp:Rating="2" exif:GPSLatitude="33,52.2S" exif:GPSLongitude="151,12.6E">
   <lr:hierarchicalSubject><rdf:Bag>
    <rdf:li>Places|Australia|Sydney</rdf:li><rdf:li>Events|Harbour</rdf:li>
   </rdf:Bag></lr:hierarchicalSubject>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
    struct Case {
        const char* photo;
        const char* source;
        const char* sidecar;
        const char* gps; // the photo's EXIF GPS wins over the sidecar's
        const char* keywords;
    };
    // The first two cases name the sidecar after the stem and after the whole file name. plain.png
    // has no metadata, so all of its facts come from the sidecar.
    const Case cases[] = {
        {"IMG_1.png", "plain.png", "IMG_1.xmp", "GPS: 33.870000 S, 151.210000 E",
         "Keywords: Sydney, Harbour"},
        {"IMG_2.png", "plain.png", "IMG_2.png.xmp", "GPS: 33.870000 S, 151.210000 E",
         "Keywords: Sydney, Harbour"},
        {"IMG_4.jpg", "photo.jpg", "IMG_4.xmp", "GPS: 48.858400 N, 2.294500 E",
         "Keywords: Sydney, Harbour"},
    };
    for (const Case& c : cases) {
        QFile::copy(samples + "/" + c.source, root + "/" + c.photo);
        put(c.sidecar, sidecar);
    }
    const AddVolumeResult r = scan(160, 70);
    EXPECT_EQ(r.counts.errors, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        const StoredFile f = stored(c.photo);
        // Splitting into lines makes contains() match whole lines only, not parts of one.
        const QStringList lines = f.extraInfo.split("\r\n");
        const auto facts = readRecord(db, root + "/" + c.photo)->facts;
        EXPECT_TRUE(lines.contains("Rating: 2")) << f.extraInfo.toStdString();
        EXPECT_TRUE(lines.contains(QLatin1String(c.keywords))) << f.extraInfo.toStdString();
        // The GPS line is expected to be the last line of the text.
        EXPECT_EQ(lines.last(), QLatin1String(c.gps));
        EXPECT_EQ(facts.rating, 2);
        EXPECT_TRUE(f.hasThumbnail);
    }
}

TEST_F(RecordsTest, DamagedOrMisnamedPhotosGiveAnErrorAndNothingElse)
{
    const QString samples = sampleDir();
    ASSERT_FALSE(samples.isEmpty());
    const auto bytesOf = [&](const char* name) {
        QFile file(samples + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const auto half = [&](const char* name) {
        const QByteArray bytes = bytesOf(name);
        return bytes.left(bytes.size() / 2);
    };
    // A HEIF picture that says it is 100,000 pixels square: refused before decoding.
    QByteArray huge = bytesOf("photo.heic");
    // indexOf finds the box's type; the box's size comes before it, so a real match is never at 0,
    // and -1 means the box is absent.
    const qsizetype ispe = huge.indexOf("ispe");
    ASSERT_GT(ispe, 0);
    const QByteArray side("\x00\x01\x86\xA0", 4); // 100000
    // Skips the 4-byte type and 4 bytes of version and flags to reach the big-endian width and
    // then the height. Replacing 4 bytes with 4 keeps the file's length and all box offsets
    // unchanged.
    huge.replace(ispe + 8, 4, side).replace(ispe + 12, 4, side);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut.heic", half("photo.heic")},
        {"cut.avif", half("photo.avif")},
        {"cut.png", half("photo.png")},
        {"cut.webp", half("photo.webp")},
        {"cut.jxl", half("photo.jxl")},
        {"jpeg.heic", bytesOf("photo.jpg")},
        {"png.webp", bytesOf("photo.png")},
        {"webp.png", bytesOf("photo.webp")},
        {"heic.jxl", bytesOf("photo.heic")},
        {"text.avif", "just some text, not a picture"},
        {"huge.heic", huge},
    };
    for (const Case& c : cases)
        put(c.name, c.bytes);
    // Like every file the readers cannot read: logged, and the scan goes on.
    const AddVolumeResult r = scan(160, 70);
    // Every damaged file is still counted as a file, yet none is counted as an error.
    EXPECT_EQ(r.counts.files, int(std::size(cases)));
    EXPECT_EQ(r.counts.errors, 0);
    const QString log = logText();
    for (const Case& c : cases)
        expectReadAsPlainFile(QLatin1String(c.name), log);
}
