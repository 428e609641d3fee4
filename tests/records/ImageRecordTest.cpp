// Image files catalogued by a scan: their texts, their thumbnails and the size rule.
#include "RecordsFixture.h"

#include "app/Manage_Utilities.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/ThumbnailOrientation.h"
#include "metadata/ImgData.h"

#include <QLocale>

using namespace media_fixtures;

namespace
{

// What the metadata reader makes of a file: its two texts and its embedded preview.
struct ReaderView {
    // Compared whole against the FileInfo the scan stores for the same file.
    QString shortText;
    QString longText;
    QByteArray preview;
};

// Reads the file straight through TimgData, apart from the scan, so the tests can check that a
// stored record matches what the metadata reader makes of the same bytes.
ReaderView readerView(const QString& path)
{
    TimgData data;
    data.ReadImageFile(path);
    ReaderView view;
    view.shortText = data.Exif()->ShortInfoText();
    view.longText = data.Exif()->LongInfoText();
    // The preview stays empty when no embedded thumbnail is found; the Nikon case relies on this.
    if (data.HasEmbeddedThumbnail()) {
        data.Exif()->ReadThumbnailDirectory();
        view.preview = data.ExtractEmbeddedThumbnail();
    }
    return view;
}

} // namespace

TEST_F(RecordsTest, CameraPhotosGetTheirExifTextsAndTheEmbeddedPreviewByteForByte)
{
    SKIP_WITHOUT_TESTDATA();
    const QString withPreview = copyTestdata("jpg/gps/DSCN0010.jpg");
    const QString withoutPreview = copyTestdata("jpg/Nikon_D70.jpg");
    // A TIFF is its own EXIF data; it never offers an embedded preview.
    const QString tiff = put("scan.tif", media_fixtures::grayTiffOf(300, 200));
    // A small size setting: it must not touch the embedded preview.
    const AddVolumeResult r = scan(50, 70);
    ASSERT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.counts.errors, 0);

    const ReaderView camera = readerView(withPreview);
    const StoredFile a = stored("DSCN0010.jpg");
    EXPECT_TRUE(a.fileInfo.startsWith("DSCN0010.jpg 157k 2008:10:22 640w 480h"))
        << a.fileInfo.toStdString();
    EXPECT_EQ(a.fileInfo, camera.shortText);
    // The photo's position follows the EXIF lines.
    EXPECT_EQ(a.extraInfo, camera.longText + "\r\nGPS: 43.467448 N, 11.885127 E");
    EXPECT_TRUE(a.extraInfo.contains("\r\nMake (Model): NIKON (COOLPIX P6000)\r\n"));
    ASSERT_FALSE(camera.preview.isEmpty());
    EXPECT_EQ(a.thumbnail, camera.preview);
    // 6702 bytes and 160 x 120 pixels, although the size setting is 50: the preview is stored, not
    // re-encoded.
    EXPECT_EQ(a.thumbnail.size(), 6702);
    EXPECT_TRUE(a.thumbnail.startsWith("\xFF\xD8") && a.thumbnail.endsWith("\xFF\xD9"));
    EXPECT_EQ(ReadThumbnailBlob(a.thumbnail).size(), QSize(160, 120));

    // No usable preview: EXIF texts, and a thumbnail made from the 100 x 66 pixels.
    const ReaderView nikon = readerView(withoutPreview);
    const StoredFile b = stored("Nikon_D70.jpg");
    EXPECT_EQ(b.fileInfo, nikon.shortText);
    EXPECT_EQ(b.extraInfo, nikon.longText);
    EXPECT_TRUE(nikon.preview.isEmpty());
    ASSERT_TRUE(b.hasThumbnail);
    EXPECT_EQ(FindJpegStart(b.thumbnail), 0);
    EXPECT_EQ(ReadThumbnailBlob(b.thumbnail).size(), QSize(50, 33));
    EXPECT_EQ(firstQuantizer(b.thumbnail), 10); // quality 70

    const ReaderView scanned = readerView(tiff);
    const StoredFile c = stored("scan.tif");
    // The slot between size and width is empty, hence two spaces. 58k is the 300 * 200 = 60,000
    // grey bytes plus the header, about 58.6 KB, counted in whole kilobytes.
    EXPECT_EQ(c.fileInfo, "scan.tif 58k  300w 200h ");
    EXPECT_EQ(c.extraInfo, scanned.longText);
    EXPECT_TRUE(c.extraInfo.endsWith("\r\nDimensions: 300 x 200\r\nFlash: No"));
    // 300 x 200 at size 50: 200 * 50 / 300 = 33.3, stored as 33.
    EXPECT_EQ(ReadThumbnailBlob(c.thumbnail).size(), QSize(50, 33));
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}

TEST_F(RecordsTest, PicturesWithoutExifGetDimensionTextsAndAThumbnailByTheSizeRule)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize image;
        // The longer side is scaled to 160 and the other side keeps the ratio; pictures already
        // within 160 keep their size.
        QSize thumbnail;  // at ThumbnailSize 160
        const char* type; // the MIME database's name of the type
    };
    const Case cases[] = {
        {"wide.jpg", jpegOf(gradientImage(1500, 1000)), {1500, 1000}, {160, 107}, "JPEG image"},
        {"tall.jpeg", jpegOf(gradientImage(1000, 1500)), {1000, 1500}, {107, 160}, "JPEG image"},
        {"square.jpe", jpegOf(gradientImage(400, 400)), {400, 400}, {160, 160}, "JPEG image"},
        {"small.JPG", jpegOf(gradientImage(150, 90)), {150, 90}, {150, 90}, "JPEG image"},
        // 101 * 160 / 320 = 50.5 goes to the even 50; 103 * 160 / 320 = 51.5 to 52.
        {"halfway-down.jpg", jpegOf(gradientImage(320, 101)), {320, 101}, {160, 50}, "JPEG image"},
        {"halfway-up.jpg", jpegOf(gradientImage(320, 103)), {320, 103}, {160, 52}, "JPEG image"},
        {"banner.gif",
         gifOf(100, 50, [](int x, int y) { return (x + y) % 4; }),
         {100, 50},
         {100, 50},
         "GIF image"},
        {"dot.gif", gifOf(1, 1, [](int, int) { return 2; }), {1, 1}, {1, 1}, "GIF image"},
    };
    for (const Case& c : cases)
        put(c.name, c.bytes);
    const AddVolumeResult r = scan(160, 70);
    EXPECT_EQ(r.counts.files, int(std::size(cases)));
    EXPECT_EQ(r.counts.errors, 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredFile f = stored(c.name);
        const QString dimensions =
            QStringLiteral("%1 x %2").arg(c.image.width()).arg(c.image.height());
        EXPECT_EQ(f.fileType, QLatin1String(c.type));
        EXPECT_EQ(f.fileInfo, "Dimensions: " + dimensions + " Type: " + c.type);
        // Without EXIF the long text has exactly four lines: name, size, date and dimensions.
        const QStringList lines = f.extraInfo.split("\r\n");
        ASSERT_EQ(lines.size(), 4) << f.extraInfo.toStdString();
        EXPECT_EQ(lines[0], "File Name: " + QString::fromUtf8(c.name));
        // Whole kilobytes by integer division, so a 1500-byte file reads "1kb".
        EXPECT_EQ(lines[1], QStringLiteral("File Size: %1kb").arg(c.bytes.size() / 1024));
        // The date is written in the current locale's short format, so the expected text is built
        // the same way rather than written out.
        EXPECT_EQ(lines[2],
                  "File Date: " +
                      QLocale().toString(QFileInfo(root + "/" + c.name).lastModified().date(),
                                         QLocale::ShortFormat));
        EXPECT_EQ(lines[3], "Dimensions: " + dimensions);
        ASSERT_TRUE(f.hasThumbnail);
        EXPECT_EQ(ReadThumbnailBlob(f.thumbnail).size(), c.thumbnail);
        // The made thumbnail is checked to be a baseline JPEG with three components, whatever the
        // source format (GIFs included).
        EXPECT_TRUE(isBaselineThreeComponent(f.thumbnail));
    }
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}

TEST_F(RecordsTest, MadeThumbnailsFollowTheSizeAndQualitySettings)
{
    put("photo.jpg", jpegOf(gradientImage(900, 600)));
    // 900 x 600 at size 90 gives 90 x 60.
    scan(90, 25);
    const StoredFile f = stored("photo.jpg");
    EXPECT_EQ(firstQuantizer(f.thumbnail), 32); // quality 25
    EXPECT_EQ(ReadThumbnailBlob(f.thumbnail).size(), QSize(90, 60));
}

TEST_F(RecordsTest, EveryRecordLetsGoOfItsReaderDataAndPictureOnceItsRowsAreStored)
{
    SKIP_WITHOUT_TESTDATA();
    QDir().mkpath(root + "/a");
    copyTestdata("jpg/gps/DSCN0010.jpg", "a/one.jpg");
    put("b/two.gif", gifOf(8, 8, [](int x, int) { return x % 4; }));
    put("three.jpg", jpegOf(gradientImage(300, 200)));
    put("four.txt", "text");
    const AddVolumeResult r = scan();
    ASSERT_EQ(r.counts.files, 4);
    // Three thumbnails, one for each picture; four.txt gets none.
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Thumbnails").toInt(), 3);

    // The root's own files plus each folder's files; only one folder level is walked, which is
    // enough because a and b sit directly under the root.
    std::vector<TBaseFile*> records;
    for (auto& file : volumn->Files())
        records.push_back(file.get());
    for (auto& folder : volumn->Folders) {
        for (auto& file : folder->Files())
            records.push_back(file.get());
    }
    ASSERT_EQ(records.size(), 4u);
    for (TBaseFile* record : records) {
        SCOPED_TRACE(record->Name.toStdString());
        EXPECT_GT(record->ID, 0);
        // isNull rather than isEmpty: a released string is null, while a text that was merely
        // blank would be empty.
        EXPECT_TRUE(record->FileInfo.isNull());
        EXPECT_TRUE(record->ExtraInfo.isNull());
        EXPECT_TRUE(record->FullPath.isNull());
        // Only image records hold reader data and a picture, so these two checks apply to them
        // alone.
        if (auto* image = dynamic_cast<TEXIFFile*>(record)) {
            EXPECT_EQ(image->ImgData, nullptr);
            EXPECT_TRUE(image->Thumbnail.isNull());
        }
    }
}

namespace
{
// How far apart two pictures of one size look: the mean difference of their grey levels.
double meanDifference(const QImage& a, const QImage& b)
{
    // Both pictures become 8-bit grey; they must be the same size, which the caller asserts before
    // calling.
    const QImage left = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage right = b.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x)
            sum += qAbs(int(left.pixelColor(x, y).value()) - int(right.pixelColor(x, y).value()));
    }
    // The result lies between 0 (identical) and 255 (black against white).
    return sum / (left.width() * left.height());
}
} // namespace

TEST_F(RecordsTest, ThumbnailsOfTurnedPhotosCarryTheirOrientationAndShowUpright)
{
    SKIP_WITHOUT_TESTDATA();
    // The same portrait photo, its pixels stored each of the eight ways with the EXIF
    // orientation that turns them upright.
    for (int orientation = 1; orientation <= 8; ++orientation)
        copyTestdata(QStringLiteral("jpg/orientation/portrait_%1.jpg").arg(orientation));
    ASSERT_TRUE(scan().error.isEmpty());

    const StoredFile upright = stored("portrait_1.jpg");
    // The upright sample carries orientation 1 and serves as the picture the others must match.
    EXPECT_EQ(thumbnailOrientation(upright.thumbnail), 1);
    const QImage reference = ReadThumbnailBlob(upright.thumbnail);
    ASSERT_LT(reference.width(), reference.height()) << "a portrait";
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const StoredFile file = stored(QStringLiteral("portrait_%1.jpg").arg(orientation));
        EXPECT_EQ(thumbnailOrientation(file.thumbnail), orientation);
        const QImage shown = ReadThumbnailBlob(file.thumbnail);
        // ReadThumbnailBlob turns the picture upright, so every sample, orientations 5 to 8
        // included, shows at the reference's portrait size.
        ASSERT_EQ(shown.size(), reference.size()) << orientation;
        // The samples were encoded apart: upright they differ by about 16 grey levels, turned
        // the wrong way by about 70.
        EXPECT_LT(meanDifference(shown, reference), 32.0) << orientation;
    }
}

TEST(ThumbnailOrientation, IsAddedOnceAfterTheJfifSegmentAndOnlyWhereItTurnsThePicture)
{
    const QByteArray jpeg = media_fixtures::jpegOf(media_fixtures::gradientImage(40, 30));
    struct Case {
        int orientation;
        int stored;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}, {6, 6}, {8, 8}, {9, 1}, {-2, 1}};
    for (const Case& c : cases) {
        const QByteArray turned = withOrientation(jpeg, c.orientation);
        EXPECT_EQ(thumbnailOrientation(turned), c.stored) << c.orientation;
        // The bytes change exactly when a turning orientation (2 to 8) was added.
        EXPECT_EQ(turned == jpeg, c.stored == 1) << c.orientation;
        const QSize shown = ReadThumbnailBlob(turned).size();
        // Orientations 5 to 8 swap the sides, so the 40 x 30 picture shows as 30 x 40.
        EXPECT_EQ(shown, c.stored >= 5 ? QSize(30, 40) : QSize(40, 30)) << c.orientation;
    }
    // Bytes that carry an EXIF segment already keep it as it is.
    const QByteArray once = withOrientation(jpeg, 6);
    // Asking for 3 on bytes that already carry 6 returns them unchanged, so the orientation is
    // added at most once.
    EXPECT_EQ(withOrientation(once, 3), once);
    // Bytes in front of the stream (older catalogues) do not hide the orientation.
    EXPECT_EQ(thumbnailOrientation(QByteArray(12, 'w') + once), 6);
}
