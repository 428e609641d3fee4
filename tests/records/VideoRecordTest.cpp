// Video files of every container we read: their texts, typed facts and frame, made at test
// time with ffmpeg.
#include "RecordsFixture.h"

#include "MediaTools.h"

#include "app/Manage_Utilities.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/VideoProbe.h"
#include "metadata/SourceFile.h"

#include <gtest/gtest.h>

namespace
{

using media_fixtures::gradientImage;
using media_tools::ffmpeg;
using media_tools::pictureInput;
using media_tools::toneInput;

// A fixed yuv420p pixel format makes the h264 output predictable across ffmpeg builds.
const QStringList kH264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
// The creation time is given in UTC (the trailing Z), and the location is in ISO 6709 form. Only
// containers that keep both are marked with datePlace.
const QStringList kPlace{"-metadata", "creation_time=2024-07-14T08:22:33Z", "-metadata",
                         "location=+48.8584+002.2945/"};

struct VideoCase {
    const char* name;
    QStringList codecs;
    const char* videoLine;
    const char* audioLine; // null: no audio stream
    bool datePlace;        // the container keeps the creation time and the location
};

// The mean brightness of a picture, 0 to 255.
int meanGray(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    // The sum is divided by the pixel count as a 64-bit value; an all-black picture gives 0.
    return int(sum / (qint64(image.width()) * image.height()));
}

QString expectedLocalDate()
{
    // The stored date is expected in local time. In UTC this gives "2024-07-14 08:22:33", while
    // elsewhere the hour, and possibly the day, differ.
    return QDateTime(QDate(2024, 7, 14), QTime(8, 22, 33), Qt::UTC)
        .toLocalTime()
        .toString("yyyy-MM-dd hh:mm:ss");
}

} // namespace

TEST_F(RecordsTest, EachVideoContainerGetsItsTextsFactsAndFrame)
{
    // Only clip.mp4 forces two channels with -ac 2, and clip.3gp forces a 22050 Hz rate. The other
    // audio lines expect one channel and the rate each codec's setting produces. The AVI and the
    // two transport streams are expected to keep no date or place.
    const VideoCase cases[] = {
        {"clip.mp4", kH264 + QStringList{"-c:a", "aac", "-ac", "2"}, "Video: h264, 25 fps",
         "Audio: aac, 44.1 kHz, 2 channels", true},
        {"clip.MOV", kH264 + QStringList{"-c:a", "aac"}, "Video: h264, 25 fps",
         "Audio: aac, 44.1 kHz, 1 channel", true},
        {"clip.m4v", kH264 + QStringList{"-an"}, "Video: h264, 25 fps", nullptr, true},
        {"clip.3gp", kH264 + QStringList{"-c:a", "aac", "-ar", "22050"}, "Video: h264, 25 fps",
         "Audio: aac, 22.05 kHz, 1 channel", true},
        {"clip.mkv", kH264 + QStringList{"-c:a", "libopus"}, "Video: h264, 25 fps",
         "Audio: opus, 48 kHz, 1 channel", true},
        {"clip.webm",
         {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libvorbis"},
         "Video: vp8, 25 fps",
         "Audio: vorbis, 44.1 kHz, 1 channel",
         true},
        {"clip.avi",
         {"-c:v", "mpeg4", "-c:a", "libmp3lame"},
         "Video: mpeg4, 25 fps",
         "Audio: mp3, 44.1 kHz, 1 channel",
         false},
        {"clip.mts", kH264 + QStringList{"-c:a", "aac", "-f", "mpegts"}, "Video: h264, 25 fps",
         "Audio: aac, 44.1 kHz, 1 channel", false},
        {"clip.m2ts", kH264 + QStringList{"-c:a", "aac"}, "Video: h264, 25 fps",
         "Audio: aac, 44.1 kHz, 1 channel", false},
    };
    for (const VideoCase& c : cases) {
        // Each clip is five seconds of a 640 x 480 picture at 25 fps plus a tone, giving the
        // "0:05" and "Dimensions" lines below.
        ASSERT_TRUE(ffmpeg(pictureInput(5, 640, 480, 25) + toneInput(5) + c.codecs + kPlace +
                           QStringList{root + "/" + c.name}))
            << c.name;
    }
    const AddVolumeResult r = scan();
    EXPECT_EQ(r.counts.errors, 0);
    const QString log = logText();
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredFile f = stored(c.name);
        EXPECT_EQ(f.fileType, ShellTypeName(c.name));
        const qint64 size = QFileInfo(root + "/" + c.name).size();
        QStringList lines{"Duration: 0:05", "Dimensions: 640 x 480", c.videoLine};
        if (c.audioLine)
            lines << c.audioLine;
        if (c.datePlace)
            lines << "Date: " + expectedLocalDate() << "GPS: 48.858400 N, 2.294500 E";
        EXPECT_EQ(f.extraInfo, lines.join("\r\n"));
        // FileInfo keeps only the day, with colons. For example, "2024-07-14 08:22:33" becomes
        // "2024:07:14". With no date the field is empty and leaves two spaces.
        const QString date = c.datePlace ? expectedLocalDate().left(10).replace('-', ':') : "";
        EXPECT_EQ(
            f.fileInfo,
            QStringLiteral("%1 %2k %3 640w 480h 0:05").arg(c.name).arg(size / 1024).arg(date));
        EXPECT_FALSE(log.contains(c.name)) << log.toStdString();
        EXPECT_EQ(readVideoFile(root + "/" + c.name, {160, 70}).thumbnailError, "");
        ASSERT_TRUE(f.hasThumbnail);
        // 640 x 480 fitted to 160 gives 160 x 120.
        EXPECT_EQ(ReadThumbnailBlob(f.thumbnail).size(), QSize(160, 120));

        std::unique_ptr<TBaseFile> record = createFileRecordFor(root + "/" + c.name, db, 160, 70);
        // The record is read again outside the scan to check the typed facts, which this test does
        // not read from the stored row.
        ASSERT_TRUE(record->readInfoGuarded()) << record->readError().toStdString();
        const MediaFacts& facts = record->facts;
        EXPECT_EQ(facts.width, 640);
        EXPECT_EQ(facts.height, 480);
        ASSERT_TRUE(facts.durationSeconds.has_value());
        EXPECT_NEAR(*facts.durationSeconds, 5.0, 0.1);
        EXPECT_EQ(facts.dateTaken, c.datePlace ? expectedLocalDate() : QString());
        EXPECT_EQ(facts.hasPosition(), c.datePlace);
        if (c.datePlace) {
            // The decimal ISO 6709 form is expected to parse to the exact degrees, hence the tight
            // tolerance.
            EXPECT_NEAR(*facts.latitude, 48.8584, 1e-9);
            EXPECT_NEAR(*facts.longitude, 2.2945, 1e-9);
        }
    }
}

TEST_F(RecordsTest, AVideoThatOpensBlackShowsItsFirstFrameThatIsNot)
{
    // Four black seconds, then six of a bright test picture: a tenth of the way in is black.
    ASSERT_TRUE(
        ffmpeg(QStringList{"-f", "lavfi", "-i", "color=black:size=320x240:rate=25:duration=4", "-f",
                           "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6",
                           "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0"} +
               kH264 + QStringList{"-g", "25", root + "/late.mp4"}));
    scan();
    const StoredFile f = stored("late.mp4");
    ASSERT_TRUE(f.hasThumbnail);
    // Black gives a mean of 0, so a mean above 40 shows a frame from the bright part was used.
    EXPECT_GT(meanGray(ReadThumbnailBlob(f.thumbnail)), 40);
}

TEST_F(RecordsTest, AVideoWithFramesTooLargeKeepsItsTextsAndGetsNoPicture)
{
    // 8000 x 6000 is 48 megapixels: its frame is not decoded.
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=gray:size=8000x6000:rate=1:duration=1", "-c:v",
                        "mjpeg", "-q:v", "31", root + "/huge.mkv"}));
    const AddVolumeResult r = scan();
    EXPECT_TRUE(r.error.isEmpty());
    const StoredFile f = stored("huge.mkv");
    EXPECT_TRUE(f.extraInfo.contains("Dimensions: 8000 x 6000")) << f.extraInfo.toStdString();
    EXPECT_FALSE(f.hasThumbnail);
    EXPECT_TRUE(logText().contains("too large")) << logText().toStdString();
}

TEST_F(RecordsTest, TruncatedAndMisnamedVideosGiveAnErrorAndTheBasicTextsOnly)
{
    ASSERT_TRUE(ffmpeg(pictureInput(2, 320, 240, 25) + kH264 + QStringList{root + "/w.mp4"}));
    ASSERT_TRUE(ffmpeg(pictureInput(2, 320, 240, 25) + kH264 + QStringList{root + "/w.mkv"}));
    const QByteArray mp4 = testing_support::readFile(root + "/w.mp4");
    const QByteArray mkv = testing_support::readFile(root + "/w.mkv");
    // Only the cut copies are scanned, not these whole files.
    QFile::remove(root + "/w.mp4");
    QFile::remove(root + "/w.mkv");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut.mp4", mp4.left(100)},
        {"cut.mkv", mkv.left(60)},
        {"photo.mov", media_fixtures::jpegOf(gradientImage(64, 48))},
        {"text.avi", "RIFF\x10\0\0\0AVI LIST and nothing else"},
        {"empty.webm", {}},
        {"song.mp4",
         testing_support::readFile(testing_support::testFile("media/seeds/tagged.mp3"))},
    };
    for (const auto& c : cases)
        put(c.name, c.bytes);
    const AddVolumeResult r = scan();
    EXPECT_TRUE(r.error.isEmpty());
    const QString log = logText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredFile f = stored(c.name);
        EXPECT_TRUE(f.fileInfo.startsWith("Type: ")) << f.fileInfo.toStdString();
        EXPECT_EQ(f.extraInfo, "");
        EXPECT_FALSE(f.hasThumbnail);
        EXPECT_TRUE(log.contains(QLatin1String(c.name))) << log.toStdString();
    }
}

TEST(VideoProbe, ACancelledReadingStopsWithTheCancel)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/c.mp4";
    ASSERT_TRUE(ffmpeg(pictureInput(1, 160, 120, 25) + kH264 + QStringList{path}));
    // The cancel is already set before the read starts, so the read must stop with a Cancelled
    // MediaError. Any other exception type escapes and fails the test.
    const std::atomic<bool> cancel{true};
    ReadCancelScope scope(&cancel);
    try {
        readVideoFile(path, {160, 70});
        // Reached only if readVideoFile returned without throwing.
        ADD_FAILURE() << "read to the end";
    } catch (const MediaError& e) {
        EXPECT_EQ(e.errorKind(), ErrorKind::Cancelled) << e.message().toStdString();
    }
}

TEST(VideoProbe, PositionsInEveryIso6709FormAreRead)
{
    const struct {
        const char* text;
        double latitude;
        double longitude;
    } cases[] = {
        {"+48.8584+002.2945/", 48.8584, 2.2945},
        {"+48.8584+002.2945+035.000/", 48.8584, 2.2945},
        {"-33.8568+151.2153CRSWGS_84/", -33.8568, 151.2153},
        {"+4851.504+00217.670/", 48.8584, 2.29450}, // degrees and minutes
        {"+485130.24-0021742.0/", 48.8584, -2.295}, // degrees, minutes and seconds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto position = parseIso6709(c.text);
        ASSERT_TRUE(position.has_value());
        EXPECT_NEAR(position->first, c.latitude, 1e-3);
        EXPECT_NEAR(position->second, c.longitude, 1e-3);
    }
    // These are expected to be rejected: empty text, comma-separated decimals, latitude 95 above
    // 90, longitude 200 above 180, and "+1+2/" with one-digit degree fields.
    for (const char* bad : {"", "48.8584,2.2945", "+95.0+010.0/", "+48.8+200.0/", "+1+2/"})
        EXPECT_FALSE(parseIso6709(bad).has_value()) << bad;
}
