// pixlore-cli info and thumbnail show what a scan stores, for the same settings.
#include "RecordsFixture.h"

#include "MediaTools.h"
#include "PhotoSamples.h"

using namespace media_fixtures;
using testing_support::CliRun;
using testing_support::runCli;

namespace
{

class RecordCliTest : public RecordsTest
{
protected:
    // Both keys match the scan(64, 40) calls below, so the thumbnails the command line makes can
    // be compared byte for byte with the ones the scan stored.
    void SetUp() override
    {
        RecordsTest::SetUp();
        writeTo(cliHome.path(), "Pixlore.ini",
                "[Thumbnail]\nThumbnailSize=64\nCompressionQuality=40\n");
    }
    // Every run gets --home, so the command line reads the Pixlore.ini written in SetUp and puts
    // any Log.txt in that same folder, which the first test then checks.
    CliRun cli(const QStringList& args)
    {
        return runCli(QStringList{QStringLiteral("--home"), cliHome.path()} + args);
    }

    // The block `info` prints for a stored row, up to its thumbnail line.
    static QString infoBlock(const QString& path, const StoredFile& f)
    {
        // Rebuilds the expected text from the stored row, so the test checks that info prints
        // exactly what the scan kept rather than a list of literals.
        QString block = "File: " + path + "\nType: " + f.fileType + "\nFileInfo: " + f.fileInfo +
                        "\nExtraInfo:\n";
        // QString::split on an empty string returns one empty element, so without this check a
        // file with no ExtraInfo would be expected to print a stray "    " line.
        if (!f.extraInfo.isEmpty()) {
            // ExtraInfo is stored with CRLF between lines; info prints each line indented by four
            // spaces.
            for (const QString& line : f.extraInfo.split("\r\n"))
                block += "    " + line + "\n";
        }
        // Stops at "Thumbnail: " so each caller appends that file's own thumbnail text, which
        // differs from file to file.
        return block + "Thumbnail: ";
    }

    QTemporaryDir cliHome;
};

} // namespace

TEST_F(RecordCliTest, InfoAndThumbnailGiveWhatTheScanStores)
{
    SKIP_WITHOUT_TESTDATA();
    const QStringList paths = {
        copyTestdata("jpg/gps/DSCN0010.jpg"),
        copyTestdata("jpg/Nikon_D70.jpg"),
        put("banner.gif", gifOf(100, 50, [](int x, int) { return x % 4; })),
        put("notes.jpg", "not a picture"),
        put("clip.wma", asfHeader({filePropertiesObject(64000)})),
        put("song.mp3", QByteArray(50, 'x')),
    };
    // Uses the same size and quality as the Pixlore.ini in the CLI home, so both sides describe
    // the same settings.
    scan(64, 40);
    const CliRun info = cli(QStringList{"info"} + paths);
    ASSERT_EQ(info.status, 0) << info.err.toStdString();

    // Matched to paths by index. A 100 x 50 GIF scaled to a width of 64 becomes 64 x 32.
    // DSCN0010's embedded 160 x 120 picture is expected as it is, not rescaled to 64. Only
    // notes.jpg, which failed to load, is followed by a Logged line.
    const char* const thumbnails[] = {"embedded, 160 x 120, ", "made, 64 x 42, ", "made, 64 x 32, ",
                                      "none\nLogged: ",        "none\n",          "none\n"};
    for (int i = 0; i < paths.size(); ++i) {
        const QString name = QFileInfo(paths[i]).fileName();
        SCOPED_TRACE(name.toStdString());
        const StoredFile f = stored(name);
        EXPECT_TRUE(info.out.contains(infoBlock(paths[i], f) + thumbnails[i]))
            << info.out.toStdString();
        // Files with no thumbnail have no byte count or thumbnail output to compare.
        if (!f.hasThumbnail)
            continue;
        EXPECT_TRUE(info.out.contains(QStringLiteral(", %1 bytes\n").arg(f.thumbnail.size())));
        const QString out = tree.filePath(name + ".thumb.jpg");
        // The file written by the thumbnail command must equal the stored blob exactly.
        const CliRun thumb = cli({"thumbnail", paths[i], out});
        ASSERT_EQ(thumb.status, 0) << thumb.err.toStdString();
        EXPECT_EQ(testing_support::readFile(out), f.thumbnail);
    }
    // info only looks: nothing logged in its home, though notes.jpg failed to load.
    EXPECT_FALSE(QFile::exists(cliHome.filePath("Log.txt")));
}

TEST_F(RecordCliTest, InfoAndThumbnailGiveAMusicFilesCoverAndAVideosFrame)
{
    const QString cover = tree.filePath("cover.jpg");
    ASSERT_TRUE(gradientImage(300, 200).save(cover, "JPEG"));
    const QString song = root + "/song.flac";
    const QString clip = root + "/clip.mp4";
    // Maps the tone and the cover into one FLAC, copying the JPEG unchanged as an attached
    // picture, so the thumbnail comes from the cover.
    ASSERT_TRUE(media_tools::ffmpeg(media_tools::toneInput(1) +
                                    QStringList{"-i", cover, "-map", "0", "-map", "1", "-c:v",
                                                "copy", "-disposition:v", "attached_pic", song}));
    ASSERT_TRUE(media_tools::ffmpeg(media_tools::pictureInput(2, 320, 240, 25) +
                                    QStringList{"-c:v", "libx264", "-preset", "ultrafast", clip}));
    scan(64, 40);
    const CliRun info = cli({"info", song, clip});
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    const struct {
        QString path;
        const char* thumbnail;
    } cases[] = {{song, "made, 64 x 43, "}, {clip, "made, 64 x 48, "}};
    for (const auto& c : cases) {
        const QString name = QFileInfo(c.path).fileName();
        SCOPED_TRACE(name.toStdString());
        const StoredFile f = stored(name);
        ASSERT_TRUE(f.hasThumbnail);
        // Here the byte count must follow the size text directly within the same block, not just
        // appear somewhere in the output.
        EXPECT_TRUE(info.out.contains(infoBlock(c.path, f) + c.thumbnail +
                                      QStringLiteral("%1 bytes\n").arg(f.thumbnail.size())))
            << info.out.toStdString();
        const QString out = tree.filePath(name + ".thumb.jpg");
        const CliRun thumb = cli({"thumbnail", c.path, out});
        ASSERT_EQ(thumb.status, 0) << thumb.err.toStdString();
        EXPECT_EQ(testing_support::readFile(out), f.thumbnail);
    }
}

TEST_F(RecordCliTest, InfoPrintsTheTypedFactsKeptForSearchingAfterTheTexts)
{
    const QString samples = photo_samples::sampleDir();
    ASSERT_FALSE(samples.isEmpty());
    const QString photo = root + "/photo.heic";
    ASSERT_TRUE(QFile::copy(samples + "/photo.heic", photo));
    const QString song = root + "/song.flac";
    ASSERT_TRUE(media_tools::ffmpeg(
        media_tools::toneInput(1) +
        media_tools::tagOptions("Song", "Band", "Album", "1999", "Rock", 7, "") +
        QStringList{song}));
    const QString clip = root + "/clip.mp4";
    ASSERT_TRUE(media_tools::ffmpeg(
        media_tools::pictureInput(2, 320, 240, 25) +
        QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-metadata", "title=Walk", clip}));
    const QString note = put("note.txt", "no facts here");
    const CliRun info = cli({"info", photo, song, clip, note});
    ASSERT_EQ(info.status, 0) << info.err.toStdString();

    const auto blockOf = [&](const QString& path) {
        const qsizetype start = info.out.indexOf("File: " + path + "\n");
        const qsizetype end = info.out.indexOf("\n\nFile: ", start);
        // The last block has no "\n\nFile: " after it; mid with -1 then takes the rest of the
        // output.
        return info.out.mid(start, end < 0 ? -1 : end - start);
    };
    struct Case {
        QString path;
        QStringList facts; // the block's lines, "Duration" by its start only
    };
    const Case cases[] = {
        {photo,
         {"Date Taken: 2024-07-14 10:22:33", "Camera Make: CAMCO", "Camera Model: CAMCO Z10",
          "Pixel Size: 640 x 480", "Rating: 4", "Keywords: Paris, Tower",
          "Position: 48.858400, 2.294500", "Title: Eiffel"}},
        {song,
         {"Duration: ", "Title: Song", "Artist: Band", "Album: Album", "Genre: Rock", "Year: 1999",
          "Track: 7"}},
        {clip, {"Pixel Size: 320 x 240", "Duration: ", "Title: Walk"}},
        {note, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString block = blockOf(c.path);
        const qsizetype facts = block.indexOf("\nFacts:\n");
        // A file with no typed facts, like note.txt, must print no Facts section at all.
        if (c.facts.isEmpty()) {
            EXPECT_LT(facts, 0) << block.toStdString();
            continue;
        }
        // After the texts and the thumbnail, as the window shows them first.
        ASSERT_GT(facts, block.indexOf("\nThumbnail: ")) << block.toStdString();
        // Skips the 8 characters of "\nFacts:\n"; each line that follows is one fact.
        QStringList lines = block.mid(facts + 8).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.facts.size()) << block.toStdString();
        // Facts are indented by four spaces. Comparing by prefix lets "Duration: " match whatever
        // length the encoder produced.
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith("    " + c.facts[i])) << lines[i].toStdString();
    }
}
