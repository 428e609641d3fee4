// Camera raw files built as TIFF structures, each laid out as its camera lays it out: their
// texts and facts from the EXIF directories, their thumbnail from the largest JPEG preview,
// and damaged or misnamed ones. Of the kinds LibRaw reads, a small RAF file (no tool here
// writes CR3 files that LibRaw takes: those only in their damaged forms).
#include "ExifBuilder.h"
#include "RecordsFixture.h"

#include "cataloguing/Thumbnail.h"

#include <QMimeDatabase>

using namespace media_fixtures;

namespace
{

// Where a camera puts its large preview.
enum class PreviewPlace {
    MainStrip,         // the first directory's one JPEG strip (CR2)
    MainJpeg,          // JPEGInterchangeFormat of the first directory (ARW, SRW)
    SubDirectoryJpeg,  // JPEGInterchangeFormat of a sub-directory (NEF, NRW, PEF)
    SubDirectoryStrip, // a sub-directory's strip, new-style JPEG compression (DNG)
    SecondDirectory,   // JPEGInterchangeFormat of the next directory (ORF)
    PanasonicBlock,    // the first directory's whole-JPEG entry (RW2)
};

struct RawKind {
    const char* name;
    bool bigEndian;
    quint16 magic;
    QByteArray headerExtra;
    PreviewPlace place;
    bool exifPixelSize; // the EXIF directory gives the developed size; else the sensor's counts
};

// The camera's shot: a 640 x 480 preview, a 160 x 160 one to pass over, and sensor data
// of 656 x 492 in a lossless JPEG stream, which no preview reader may take for a preview.
struct RawPieces {
    QByteArray preview = jpegOf(gradientImage(640, 480));
    QByteArray small = jpegOf(gradientImage(160, 160));
    QByteArray sensor = QByteArray("\xFF\xD8\xFF\xC3\x00\x0B\x0C\x01\xEC\x02\x90\x01\x01\x11\x00"
                                   "\xFF\xD9",
                                   17);
};

QByteArray rawFile(const RawKind& kind, const RawPieces& pieces)
{
    TiffBuilder tiff(kind.bigEndian);
    tiff.setHeader(kind.magic, kind.headerExtra);
    const int previewAt = 0;
    const int smallAt = int(pieces.preview.size());
    const int sensorAt = smallAt + int(pieces.small.size());
    tiff.appendTail(pieces.preview + pieces.small + pieces.sensor);
    const auto jpegAt = [&](int ifd, int at, int length) {
        tiff.addTailPointer(ifd, 0x0201, at);
        tiff.addLong(ifd, 0x0202, quint32(length));
    };
    const auto stripAt = [&](int ifd, int width, int height, int compression, int at, int length) {
        tiff.addLong(ifd, 0x0100, quint32(width));
        tiff.addLong(ifd, 0x0101, quint32(height));
        tiff.addShort(ifd, 0x0103, quint16(compression));
        tiff.addTailPointer(ifd, 0x0111, at);
        tiff.addLong(ifd, 0x0117, quint32(length));
    };

    const int exif = tiff.addIfd();
    const int next = tiff.addIfd();
    const int sub = tiff.addIfd();
    const int sensor = tiff.addIfd();
    // The first directory: a small picture of its own (a thumbnail, or in a CR2 the preview),
    // the camera, and the preview's and the sensor data's directories below it.
    if (kind.place == PreviewPlace::MainStrip)
        stripAt(0, 640, 480, 6, previewAt, int(pieces.preview.size()));
    else
        stripAt(0, 160, 160, 6, smallAt, int(pieces.small.size()));
    if (kind.place == PreviewPlace::PanasonicBlock)
        tiff.addTailPointer(0, 0x002E, previewAt, 7, quint32(pieces.preview.size()));
    tiff.addAscii(0, 0x010F, "CAMCO");
    tiff.addAscii(0, 0x0110, "CAMCO R1");
    tiff.addRaw(0, 0x014A, 4, 2, QByteArray(8, '\0'));
    const int subDirectories = tiff.entryCount(0) - 1;
    if (kind.place == PreviewPlace::MainJpeg)
        jpegAt(0, previewAt, int(pieces.preview.size()));
    tiff.addPointer(0, 0x8769, exif);
    tiff.setNext(0, next);

    tiff.addAscii(exif, 0x9003, "2024:07:14 10:22:33");
    if (kind.exifPixelSize) {
        tiff.addLong(exif, 0xA002, 640);
        tiff.addLong(exif, 0xA003, 480);
    }
    // The next directory: a small JPEG thumbnail, or the large preview (ORF).
    if (kind.place == PreviewPlace::SecondDirectory)
        jpegAt(next, previewAt, int(pieces.preview.size()));
    else
        jpegAt(next, smallAt, int(pieces.small.size()));
    if (kind.place == PreviewPlace::SubDirectoryJpeg)
        jpegAt(sub, previewAt, int(pieces.preview.size()));
    else if (kind.place == PreviewPlace::SubDirectoryStrip)
        stripAt(sub, 640, 480, 7, previewAt, int(pieces.preview.size()));
    else
        tiff.addShort(sub, 0x00FE, 1); // an empty preview directory
    stripAt(sensor, 656, 492, 7, sensorAt, int(pieces.sensor.size()));
    tiff.setValue(0, subDirectories,
                  tiff.u32(tiff.offsetOf(sub)) + tiff.u32(tiff.offsetOf(sensor)));
    return tiff.build();
}

const RawKind kTiffRawKinds[] = {
    {"shot.cr2", false, 42, QByteArray("CR\x02\x00\x00\x00\x00\x00", 8), PreviewPlace::MainStrip,
     true},
    {"shot.nef", true, 42, {}, PreviewPlace::SubDirectoryJpeg, false},
    {"shot.nrw", true, 42, {}, PreviewPlace::SubDirectoryJpeg, false},
    {"shot.arw", false, 42, {}, PreviewPlace::MainJpeg, true},
    {"shot.dng", false, 42, {}, PreviewPlace::SubDirectoryStrip, false},
    {"shot.orf", false, 0x4F52, {}, PreviewPlace::SecondDirectory, true},
    {"shot.rw2", false, 0x55, QByteArray(16, '\0'), PreviewPlace::PanasonicBlock, true},
    {"shot.pef", true, 42, {}, PreviewPlace::SubDirectoryJpeg, true},
    {"shot.srw", false, 42, {}, PreviewPlace::MainJpeg, false},
};

QStringList exifLines(const QString& extraInfo)
{
    return extraInfo.split("\r\n").mid(3);
}

} // namespace

TEST_F(RecordsTest, RawFilesOfEveryTiffKindGetTheirTextsFactsAndTheirLargestPreview)
{
    const RawPieces pieces;
    for (const RawKind& kind : kTiffRawKinds)
        put(kind.name, rawFile(kind, pieces));
    const AddVolumeResult r = scan(160, 70);
    EXPECT_EQ(r.counts.errors, 0) << logText().toStdString();

    const QMimeDatabase mime;
    for (const RawKind& kind : kTiffRawKinds) {
        SCOPED_TRACE(kind.name);
        const QString path = root + "/" + kind.name;
        const StoredFile f = stored(kind.name);
        // Where the EXIF data has no pixel size, the sensor data's directory tells it.
        const QSize size = kind.exifPixelSize ? QSize(640, 480) : QSize(656, 492);
        // The MIME database's name for the kind (it has none for .srw: "unknown").
        EXPECT_EQ(f.fileType, mime.mimeTypeForFile(path, QMimeDatabase::MatchExtension).comment());
        EXPECT_EQ(f.fileInfo, QStringLiteral("%1 %2k 2024:07:14 %3w %4h ")
                                  .arg(QLatin1String(kind.name))
                                  .arg(QFileInfo(path).size() / 1024)
                                  .arg(size.width())
                                  .arg(size.height()));
        const QStringList expected = {
            "Photo Date: 2024:07:14 10:22:33",
            "Make (Model): CAMCO (CAMCO R1)",
            QStringLiteral("Dimensions: %1 x %2").arg(size.width()).arg(size.height()),
            "Flash: No",
        };
        EXPECT_EQ(exifLines(f.extraInfo), expected) << f.extraInfo.toStdString();
        // The 640 x 480 preview, not the square thumbnail nor the sensor data.
        ASSERT_TRUE(f.hasThumbnail);
        EXPECT_EQ(ReadThumbnailBlob(f.thumbnail).size(), QSize(160, 120));
        EXPECT_TRUE(isBaselineThreeComponent(f.thumbnail));

        auto record = createFileRecordFor(path, db, 160, 70);
        ASSERT_TRUE(record->readInfoGuarded());
        EXPECT_EQ(record->facts.dateTaken, "2024-07-14 10:22:33");
        EXPECT_EQ(record->facts.cameraMake, "CAMCO");
        EXPECT_EQ(record->facts.cameraModel, "CAMCO R1");
        EXPECT_EQ(QSize(record->facts.width, record->facts.height), size);
    }
}

TEST_F(RecordsTest, ARawFileWithoutAPreviewKeepsItsTextsAndIsNeverDeveloped)
{
    TiffBuilder tiff(false);
    tiff.addLong(0, 0x0100, 4000);
    tiff.addLong(0, 0x0101, 3000);
    tiff.addShort(0, 0x0103, 1);
    tiff.addTailPointer(0, 0x0111, 0);
    tiff.addLong(0, 0x0117, 64);
    tiff.addAscii(0, 0x010F, "CAMCO");
    tiff.addAscii(0, 0x0110, "CAMCO R1");
    tiff.appendTail(QByteArray(64, '\x40'));
    put("bare.dng", tiff.build());
    const AddVolumeResult r = scan(160, 70);
    EXPECT_EQ(r.counts.errors, 0) << logText().toStdString();
    const StoredFile f = stored("bare.dng");
    EXPECT_TRUE(f.extraInfo.contains("Make (Model): CAMCO (CAMCO R1)\r\nDimensions: 4000 x 3000"))
        << f.extraInfo.toStdString();
    EXPECT_FALSE(f.hasThumbnail);
}

TEST_F(RecordsTest, DamagedOrMisnamedRawFilesGiveAnErrorAndNothingElse)
{
    const RawPieces pieces;
    const QByteArray cr2 = rawFile(kTiffRawKinds[0], pieces);
    const QByteArray nef = rawFile(kTiffRawKinds[1], pieces);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        // Cut inside the picture data, and inside the directories.
        {"cut.cr2", cr2.left(cr2.size() - 100)},
        {"cut.nef", nef.left(nef.size() / 2)},
        {"head.arw", rawFile(kTiffRawKinds[3], pieces).left(60)},
        // Another kind under a raw file's name.
        {"jpeg.cr2", pieces.preview},
        {"text.dng", "just some text, not a picture"},
        {"tiff-magic.orf", QByteArray("II\x2B\x00\x08\x00\x00\x00", 8) + cr2.mid(8)},
        // What LibRaw reads: neither is of its kind.
        {"jpeg.cr3", pieces.preview},
        {"cr2.raf", cr2},
        {"cut.raf", QByteArray("FUJIFILMCCD-RAW 0201FF383501", 28)},
    };
    for (const Case& c : cases)
        put(c.name, c.bytes);
    const AddVolumeResult r = scan(160, 70);
    EXPECT_EQ(r.counts.files, int(std::size(cases)));
    const QString log = logText();
    for (const Case& c : cases)
        expectReadAsPlainFile(QLatin1String(c.name), log);
}

TEST_F(RecordsTest, ARafFileGetsTheCamerasTextsAndItsPreviewThroughLibRaw)
{
    QFile source(QString::fromUtf8(PIXLORE_FUZZ_CORPUS_DIR) + "/fuzz_image_raw/fujifilm.raf");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString path = put("DSCF0001.RAF", source.readAll());
    const AddVolumeResult r = scan(160, 70);
    EXPECT_EQ(r.counts.errors, 0) << logText().toStdString();
    const StoredFile f = stored("DSCF0001.RAF");
    EXPECT_EQ(f.fileType,
              QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).comment());
    EXPECT_EQ(f.fileInfo, "DSCF0001.RAF 0k 2024:07:14 64w 48h ");
    // The camera's own texts, not LibRaw's table names ("Fujifilm").
    EXPECT_EQ(exifLines(f.extraInfo),
              QStringList({"Photo Date: 2024:07:14 10:22:33", "Make (Model): FUJIFILM (X-T1)",
                           "Dimensions: 64 x 48", "Flash: No"}))
        << f.extraInfo.toStdString();
    ASSERT_TRUE(f.hasThumbnail);
    EXPECT_EQ(ReadThumbnailBlob(f.thumbnail).size(), QSize(64, 48));
    auto record = createFileRecordFor(path, db, 160, 70);
    ASSERT_TRUE(record->readInfoGuarded());
    EXPECT_EQ(record->facts.dateTaken, "2024-07-14 10:22:33");
    EXPECT_EQ(record->facts.cameraMake, "FUJIFILM");
    EXPECT_EQ(record->facts.cameraModel, "X-T1");
    EXPECT_EQ(QSize(record->facts.width, record->facts.height), QSize(64, 48));
}
