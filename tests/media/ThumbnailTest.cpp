/*
 * Tests the thumbnail pipeline. thumbnailSizeFor fits a size into the longest-side setting,
 * FindJpegStart and ReadThumbnailBlob find and decode a JPEG that may sit behind other bytes, and
 * MakeThumbnail reads a JPEG, GIF or TIFF file, refuses declared dimensions that
 * checkImageDimensions rejects, scales the picture and encodes a baseline three-component JPEG at
 * a clamped quality, returning the source size and thumbnail size with the bytes. Pictures come
 * from the MediaFixtures helpers and are written into a temporary folder per test. Further tests
 * cover the info texts of images without EXIF, real camera files when the test data is present,
 * threads giving identical bytes, and readWholeFile on a file that changes size while it is read.
 */
#include "cataloguing/Thumbnail.h"
#include "cataloguing/ImageDecode.h"
#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"
#include "metadata/SourceFile.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <iostream>

using namespace media_fixtures;

namespace
{

TEST(ThumbnailSize, FollowsTheLongestSideRule)
{
    const struct {
        // Source width and height, the longest-side setting, then the expected thumbnail width and
        // height; e.g. 3000 × 2000 at 160 gives 2000 × 160 / 3000 = 106.67, which becomes 107.
        int w, h, s, tw, th;
    } cases[] = {
        {3000, 2000, 160, 160, 107}, // 106.67 rounds up
        {2000, 3000, 160, 107, 160}, {1000, 1000, 160, 160, 160},
        {1600, 1600, 160, 160, 160}, {150, 90, 160, 150, 90}, // never enlarged
        {160, 160, 160, 160, 160},   {100, 50, 160, 100, 50},
        {4000, 3000, 180, 180, 135}, {161, 20, 160, 160, 20},  // 19.88
        {320, 3, 160, 160, 2},                                 // 1.5: to the even 2
        {320, 5, 160, 160, 2},                                 // 2.5: to the even 2
        {320, 7, 160, 160, 4},                                 // 3.5: to the even 4
        {5, 320, 160, 2, 160},       {100000, 1, 160, 160, 1}, // a strip keeps one row
        {1, 100000, 160, 1, 160},    {500, 400, 0, 1, 1},      // a nonsense setting still gives a
                                                               // picture
    };
    // The table also pins the edge rules: halves round to the even neighbour (320 × 3 gives 1.5,
    // hence 2; 320 × 7 gives 3.5, hence 4), a side never drops below one pixel, a picture already
    // inside the setting keeps its size, and a setting of 0 still gives 1 × 1.
    for (const auto& c : cases)
        EXPECT_EQ(thumbnailSizeFor(QSize(c.w, c.h), c.s), QSize(c.tw, c.th))
            << c.w << "x" << c.h << " at " << c.s;
}

TEST(FindJpegStart, FindsTheFirstStartOfImagePair)
{
    const QByteArray jpeg = jpegOf(gradientImage(16, 8));
    const struct {
        QByteArray bytes;
        // The offset of the first 0xFF directly followed by 0xD8, or -1; in "\xFF\xFF\xD8" the
        // first 0xFF is followed by another 0xFF, so the answer is 1, and the reverse order
        // "\xD8\xFF" gives -1.
        int start;
    } cases[] = {
        {QByteArray(), -1},
        {QByteArray("\xFF", 1), -1},
        {QByteArray("\xD8\xFF", 2), -1},
        {QByteArray("\xFF\xD8", 2), 0},
        {QByteArray("\xFF\xFF\xD8", 3), 1},
        {QByteArray("\xFF\xFF\xFF\xD8\xFF", 5), 2},
        {QByteArray("\x00\xFF\x00\xFF\xD8", 5), 3},
        {QByteArray(78, '\x01') + jpeg, 78},
        {QByteArray(77, '\x01') + QByteArray("\xFF", 1) + jpeg, 78},
        {jpeg, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindJpegStart(c.bytes), c.start) << c.bytes.left(8).toHex().toStdString();
}

TEST(ReadThumbnailBlob, DecodesBehindAWrapperAndRefusesBytesWithoutAJpeg)
{
    const QByteArray jpeg = jpegOf(gradientImage(40, 30));
    EXPECT_EQ(ReadThumbnailBlob(jpeg).size(), QSize(40, 30));
    // A 78-byte wrapper or one stray 0xFF in front does not stop the JPEG from being found and
    // decoded at its full 40 × 30.
    EXPECT_EQ(ReadThumbnailBlob(QByteArray(78, 'w') + jpeg).size(), QSize(40, 30));
    EXPECT_EQ(ReadThumbnailBlob(QByteArray("\xFF", 1) + jpeg).size(), QSize(40, 30));
    EXPECT_THROW(ReadThumbnailBlob(QByteArray("no picture here")), MediaError);
    EXPECT_THROW(ReadThumbnailBlob(QByteArray("\xFF\xD8\xFF\xE0junk", 8)), MediaError);
    // A start marker followed by junk, and a header declaring 65500 × 65500, both end in
    // MediaError rather than a null picture.
    EXPECT_THROW(ReadThumbnailBlob(withDeclaredSize(jpeg, 65500, 65500)), MediaError);
}

class MakeThumbnailTest : public ::testing::Test
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        return writeTo(m_dir.path(), name, bytes);
    }
    // Decodes the thumbnail's own bytes, so tests check what was actually encoded and not only the
    // reported size.
    static QImage decoded(const MadeThumbnail& t) { return ReadThumbnailBlob(t.jpeg); }
    QTemporaryDir m_dir;
};

TEST_F(MakeThumbnailTest, ReducesALargeJpegToTheSettingsSize)
{
    const QString path = write("big.jpg", jpegOf(gradientImage(4000, 3000), 80));
    const MadeThumbnail t = MakeThumbnail(path, 180, 75);
    EXPECT_EQ(t.imageSize, QSize(4000, 3000));
    // 3000 × 180 / 4000 = 135, while imageSize still reports the source's 4000 × 3000.
    EXPECT_EQ(t.size, QSize(180, 135));
    EXPECT_EQ(decoded(t).size(), QSize(180, 135));
    EXPECT_TRUE(isBaselineThreeComponent(t.jpeg));
    // The output ends with the JPEG end-of-image marker, so it is a complete stream.
    EXPECT_TRUE(t.jpeg.endsWith("\xFF\xD9"));
}

TEST_F(MakeThumbnailTest, KeepsColoursAndAveragesPixels)
{
    // Channel order mistakes turn red into blue; dropping pixels instead of averaging
    // turns fine stripes into one of their colours instead of grey.
    const MadeThumbnail red =
        MakeThumbnail(write("red.jpg", jpegOf(solidImage(800, 600, Qt::red))), 160, 90);
    // (80, 60) is the centre of the 160 × 120 thumbnail, since 600 × 160 / 800 = 120.
    const QColor redPixel = decoded(red).pixelColor(80, 60);
    EXPECT_GT(redPixel.red(), 230);
    EXPECT_LT(redPixel.green(), 25);
    EXPECT_LT(redPixel.blue(), 25);

    // One-pixel black and white columns; saving as TIFF, which is lossless, keeps them sharp until
    // MakeThumbnail reads them, so a grey near 128 shows that pixels were averaged.
    QImage stripes(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QString tiff = m_dir.filePath("stripes.tif");
    ASSERT_TRUE(stripes.save(tiff, "TIFF"));
    const QColor grey = decoded(MakeThumbnail(tiff, 160, 95)).pixelColor(80, 60);
    EXPECT_NEAR(grey.red(), 128, 20);
}

TEST_F(MakeThumbnailTest, SmallGifKeepsItsSizeAndTransparencyBecomesWhite)
{
    // The checks below expect index 0 to come out red and index 2 blue, so the left half must stay
    // red and the right half blue.
    auto halves = [](int x, int) { return x < 50 ? 0 : 2; };
    const MadeThumbnail gif = MakeThumbnail(write("small.gif", gifOf(100, 50, halves)), 160, 90);
    EXPECT_EQ(gif.imageSize, QSize(100, 50));
    // 100 × 50 already fits inside 160, so it is kept and not enlarged.
    EXPECT_EQ(gif.size, QSize(100, 50));
    const QImage pixels = decoded(gif);
    EXPECT_GT(pixels.pixelColor(10, 25).red(), 230);
    EXPECT_GT(pixels.pixelColor(90, 25).blue(), 230);

    auto dot = [](int, int) { return 3; };
    const MadeThumbnail one = MakeThumbnail(write("dot.gif", gifOf(1, 1, dot)), 160, 90);
    EXPECT_EQ(one.size, QSize(1, 1));

    // With index 3 as the transparent one every pixel is transparent, and the checked pixel must
    // come out near white.
    const MadeThumbnail clear = MakeThumbnail(write("clear.gif", gifOf(8, 8, dot, 3)), 160, 90);
    EXPECT_GT(qGray(decoded(clear).pixel(4, 4)), 240);
}

TEST_F(MakeThumbnailTest, TiffIsReadAndABogusStripIsAnError)
{
    const MadeThumbnail tiff = MakeThumbnail(write("gray.tif", grayTiffOf(300, 200)), 160, 90);
    EXPECT_EQ(tiff.imageSize, QSize(300, 200));
    // 200 × 160 / 300 = 106.67, which becomes 107.
    EXPECT_EQ(tiff.size, QSize(160, 107));
    EXPECT_TRUE(isBaselineThreeComponent(tiff.jpeg));

    // A gray TIFF given the strip value 0x7FFFFFF0 must end in MediaError instead of a read or a
    // crash.
    EXPECT_THROW(MakeThumbnail(write("bogus.tif", grayTiffOf(300, 200, 0x7FFFFFF0)), 160, 90),
                 MediaError);
}

TEST_F(MakeThumbnailTest, FilesThatAreNoPicturesAreErrors)
{
    EXPECT_THROW(MakeThumbnail(write("notes.jpg", "Shopping list:\n- milk\n"), 160, 90),
                 MediaError);
    EXPECT_THROW(MakeThumbnail(write("empty.jpg", QByteArray()), 160, 90), MediaError);
    EXPECT_THROW(MakeThumbnail(write("x.nef", "not a raw file at all"), 160, 90), MediaError);
    // A text named .jpg, an empty file, a .nef that is no raw file, a missing path and a JPEG cut
    // inside its headers each throw MediaError.
    EXPECT_THROW(MakeThumbnail(m_dir.filePath("missing.jpg"), 160, 90), MediaError);
    // A JPEG whose data stops inside its headers.
    EXPECT_THROW(MakeThumbnail(write("cut.jpg", jpegOf(gradientImage(64, 64)).left(120)), 160, 90),
                 MediaError);
}

TEST_F(MakeThumbnailTest, AJpegDeclaringTooManyPixelsIsRefusedBeforeDecoding)
{
    const QByteArray jpeg = jpegOf(gradientImage(64, 64));
    try {
        // The header says 65500 × 65500 though the data holds 64 × 64; the error comes from the
        // header and its message names the declared size.
        MakeThumbnail(write("huge.jpg", withDeclaredSize(jpeg, 65500, 65500)), 160, 90);
        FAIL() << "no error";
    } catch (const MediaError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("65500 x 65500"))) << e.what();
    }
    // Just under the limit the header alone is fine (the data then runs short).
    EXPECT_NO_THROW(checkImageDimensions(QSize(20000, 10000)));
    // 20000 × 10000 = 200,000,000 pixels passes and 20000 × 10001 = 200,020,000 is refused, so the
    // limit lies between them.
    EXPECT_THROW(checkImageDimensions(QSize(20000, 10001)), MediaError);
}

TEST_F(MakeThumbnailTest, ATruncatedJpegStillGivesAPicture)
{
    const QByteArray jpeg = jpegOf(gradientImage(800, 600));
    // Only half of the data is present, yet the size follows the header: 600 × 160 / 800 = 120.
    const MadeThumbnail t = MakeThumbnail(write("half.jpg", jpeg.left(jpeg.size() / 2)), 160, 90);
    EXPECT_EQ(t.size, QSize(160, 120));
}

TEST_F(MakeThumbnailTest, QualityChangesTheEncoding)
{
    const QString path = write("q.jpg", jpegOf(gradientImage(1200, 900)));
    EXPECT_LT(MakeThumbnail(path, 160, 10).jpeg.size(), MakeThumbnail(path, 160, 95).jpeg.size());
    // Out-of-range qualities are clamped rather than refused.
    EXPECT_EQ(MakeThumbnail(path, 160, 0).jpeg, MakeThumbnail(path, 160, 1).jpeg);
    EXPECT_EQ(MakeThumbnail(path, 160, 250).jpeg, MakeThumbnail(path, 160, 100).jpeg);
}

TEST_F(MakeThumbnailTest, ProgressiveAndGrayscaleJpegsGiveColourBaselineThumbnails)
{
    const MadeThumbnail progressive =
        MakeThumbnail(write("p.jpg", jpegOf(gradientImage(1000, 700), 85, true)), 160, 90);
    // 700 × 160 / 1000 = 112.
    EXPECT_EQ(progressive.size, QSize(160, 112));
    EXPECT_TRUE(isBaselineThreeComponent(progressive.jpeg));

    // A single-channel source must still give three components in the output.
    const QImage gray = gradientImage(600, 600).convertToFormat(QImage::Format_Grayscale8);
    const MadeThumbnail fromGray = MakeThumbnail(write("g.jpg", jpegOf(gray)), 160, 90);
    EXPECT_EQ(fromGray.size, QSize(160, 160));
    EXPECT_TRUE(isBaselineThreeComponent(fromGray.jpeg));
}

TEST_F(MakeThumbnailTest, ManyThreadsGiveTheSameBytesAsOne)
{
    QStringList paths;
    // Eight JPEGs of different widths plus a GIF and a TIFF, so every reader runs concurrently
    // with the others.
    for (int i = 0; i < 8; ++i)
        paths << write(QStringLiteral("t%1.jpg").arg(i), jpegOf(gradientImage(900 + 40 * i, 700)));
    paths << write("t.gif", gifOf(300, 100, [](int x, int y) { return (x + y) % 3; }));
    paths << write("t.tif", grayTiffOf(500, 300));
    QList<QByteArray> sequential;
    for (const QString& p : paths)
        sequential << MakeThumbnail(p, 160, 80).jpeg;
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    // blockingMapped returns results in input order, so the two lists are compared item by item
    // against the single-threaded run.
    const QList<QByteArray> parallel = QtConcurrent::blockingMapped(
        &pool, paths, [](const QString& p) { return MakeThumbnail(p, 160, 80).jpeg; });
    EXPECT_EQ(parallel, sequential);
}

TEST(ImageTexts, DimensionsTextsOfAnImageWithoutExif)
{
    EXPECT_EQ(imageDimensionsFileInfo(100, 50, QStringLiteral("GIF image")),
              QStringLiteral("Dimensions: 100 x 50 Type: GIF image"));
    // A fixed US English locale makes the date come out as 3/1/05; the system default is put back
    // at the end, and EXPECT failures do not stop the test before that.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // 2047 bytes show as "1kb": 2047 / 1024 = 1.999, and the fraction is dropped.
    EXPECT_EQ(imageDimensionsExtraInfo(QStringLiteral("/photos/2005/small.gif"), 2047,
                                       QDateTime(QDate(2005, 3, 1), QTime(10, 20, 30)), 100, 50),
              QStringLiteral("File Name: small.gif\r\nFile Size: 1kb\r\nFile Date: 3/1/05\r\n"
                             "Dimensions: 100 x 50"));
    // 5 << 32 = 21,474,836,480 bytes, which is 20,971,520 kb; the size goes beyond 32 bits without
    // wrapping.
    EXPECT_TRUE(imageDimensionsExtraInfo(QStringLiteral("a.gif"), 5LL << 32, QDateTime(), 1, 1)
                    .contains(QStringLiteral("File Size: 20971520kb")));
    QLocale::setDefault(QLocale::system());
}

// Real camera files, and the broken ones beside them: each gives a thumbnail or a
// MediaError, never a crash.
TEST(CameraFiles, EveryJpegGivesAThumbnailOrAnError)
{
    SKIP_WITHOUT_TESTDATA();
    const QDir root(testing_support::testdataDir() + QStringLiteral("/camera/jpg"));
    QStringList files = {root.filePath("corrupted.jpg")};
    for (const QString& name : QDir(root.filePath("invalid")).entryList({"*.jpg"}))
        files << root.filePath("invalid/" + name);
    for (const QString& name : QDir(root.filePath("tests")).entryList({"*.jpg", "*.jpeg"}))
        files << root.filePath("tests/" + name);
    int made = 0;
    for (const QString& file : files) {
        try {
            const MadeThumbnail t = MakeThumbnail(file, 160, 70);
            // Either one side reached the 160 setting, or a picture already inside it kept its
            // source size.
            EXPECT_TRUE(t.size.width() == 160 || t.size.height() == 160 || t.size == t.imageSize)
                << file.toStdString();
            EXPECT_EQ(ReadThumbnailBlob(t.jpeg).size(), t.size);
            ++made;
        } catch (const MediaError& e) {
            // A refused file is printed for reading and not counted as a failure; only a crash or
            // another kind of exception fails the test.
            std::cout << QFileInfo(file).fileName().toStdString() << ": " << e.what() << "\n";
        }
    }
    // At least one of the camera files must give a thumbnail.
    EXPECT_GT(made, 0);
}

TEST(CameraFiles, TiffPhotosGiveThumbnails)
{
    SKIP_WITHOUT_TESTDATA();
    const QDir dir(testing_support::testdataDir() + QStringLiteral("/camera/tiff"));
    // Each file's size as its header gives it, and the thumbnail that fits it into 160.
    struct Case {
        const char* name;
        QSize image;
        QSize thumbnail;
    };
    // E.g. 196 × 257: 196 × 160 / 257 = 122.02, so 122 × 160; 174 × 38: 38 × 160 / 174 = 34.94, so
    // 160 × 35.
    const Case cases[] = {
        {"Arbitro.tiff", {174, 38}, {160, 35}},
        {"BSG1.tiff", {635, 348}, {160, 88}},
        {"DudleyLeavittUtah.tiff", {196, 257}, {122, 160}},
        {"Jobagent.tiff", {264, 84}, {160, 51}},
        {"Picoawards.tiff", {436, 547}, {128, 160}},
        {"Rudless.tiff", {734, 328}, {160, 71}},
        {"Tless0.tiff", {643, 448}, {160, 111}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MadeThumbnail t = MakeThumbnail(dir.filePath(c.name), 160, 70);
        EXPECT_EQ(t.imageSize, c.image);
        EXPECT_EQ(t.size, c.thumbnail);
        EXPECT_EQ(ReadThumbnailBlob(t.jpeg).size(), c.thumbnail);
    }
}

} // namespace

namespace
{

// A file that another program grows or cuts right after its size was first asked for.
class ChangingFile : public SourceFile
{
public:
    ChangingFile(const QString& path, qint64 change) : m_path(path), m_change(change) {}
    // On the first call it grows the file by m_change bytes or shrinks it by -m_change, but
    // returns the size measured before the change, so the reader plans for the original length;
    // for example 100000 bytes with -5000 reports 100000 while the file holds 95000.
    qint64 size() const override
    {
        const qint64 size = SourceFile::size();
        if (!m_changed) {
            // Set before the change so later calls only report the size, and the change happens
            // once.
            m_changed = true;
            QFile other(m_path);
            if (m_change > 0 && other.open(QIODevice::Append))
                other.write(QByteArray(m_change, 'x'));
            else if (m_change < 0)
                other.resize(size + m_change);
        }
        return size;
    }

private:
    QString m_path;
    qint64 m_change;
    // Mutable because size() is const but must remember that the change was made.
    mutable bool m_changed = false;
};

} // namespace

TEST(ReadWholeFile, AFileThatChangesWhileReadIsReadAsItBeganOrSaysItChanged)
{
    QTemporaryDir dir;
    const QByteArray original(100000, 'j');
    const struct {
        const char* name;
        qint64 change;
        const char* error; // "" when the original bytes are read
    } cases[] = {
        {"grows", 5000, ""},
        {"becomes shorter", -5000, "It became shorter while it was read."},
    };
    // One buffer for every read, as a reader thread keeps it; it held a longer file before.
    QByteArray bytes(250000, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeTo(dir.path(), QStringLiteral("%1.jpg").arg(c.name), original);
        ChangingFile file(path, c.change);
        ASSERT_TRUE(file.openForReading(path));
        try {
            // The buffer still holds 250000 bytes from before, so the result must be cut to what
            // was read and not keep the older tail.
            readWholeFile(file, path, bytes);
            // The grown file reads as its first 100000 bytes; the 5000 appended bytes are left
            // out.
            EXPECT_EQ(bytes, original);
            EXPECT_STREQ(c.error, "");
        } catch (const MediaError& e) {
            EXPECT_TRUE(e.message().contains(c.error)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            // Each case must take exactly one branch: the growing file reads without error, and
            // the shortened one throws a message naming the change and the path.
            EXPECT_STRNE(c.error, "");
        }
    }
}
