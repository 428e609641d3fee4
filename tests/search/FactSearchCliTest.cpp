// pixlore-cli search by what files are, over a volume of photos, a song and a video made by
// the tools such files come from.
#include "MediaTools.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testing_support::CliRun;
using testing_support::runCli;

namespace
{

// The volume "Trip" holds, in its folder 2024:
//   eiffel.jpg   CAMCO / CAMCO Z10, taken 2024-07-14 10:22:33 at 48.8584 N 2.2945 E,
//                rated 4, keywords Paris and Tower, title Eiffel
//   harbour.jpg  NIKON CORPORATION / NIKON D70, taken 2008-05-02 23:59:59, rated 2,
//                keyword paris, no position
//   song.mp3     3 s, The Beatles / Abbey Road / Something
//   clip.mp4     2 s, made 2024-07-14 at 48.8584 N 2.2945 E
//   notes.txt
bool makeSamples(const QString& dir)
{
    // The tags exiftool writes into eiffel.jpg, which convert has already made.
    // -overwrite_original edits the file in place without leaving a backup copy beside it, so the
    // folder holds only the five files listed above. The two -XMP-dc:Subject options give the file
    // two keywords.
    const QStringList eiffel = {"-q",
                                "-overwrite_original",
                                "-Make=CAMCO",
                                "-Model=CAMCO Z10",
                                "-DateTimeOriginal=2024:07:14 10:22:33",
                                "-GPSLatitude=48.8584",
                                "-GPSLatitudeRef=N",
                                "-GPSLongitude=2.2945",
                                "-GPSLongitudeRef=E",
                                "-XMP-xmp:Rating=4",
                                "-XMP-dc:Subject=Paris",
                                "-XMP-dc:Subject=Tower",
                                "-XMP-dc:Title=Eiffel",
                                "eiffel.jpg"};
    // harbour.jpg gets no GPS tags, so it is the image that --has-position must leave out. Its
    // lowercase keyword "paris", against eiffel's "Paris", lets a keyword search show that letter
    // case is ignored.
    const QStringList harbour = {"-q",
                                 "-overwrite_original",
                                 "-Make=NIKON CORPORATION",
                                 "-Model=NIKON D70",
                                 "-DateTimeOriginal=2008:05:02 23:59:59",
                                 "-XMP-xmp:Rating=2",
                                 "-XMP-dc:Subject=paris",
                                 "harbour.jpg"};
    // The QFile closes when it goes out of scope at the return, after its write of six bytes has
    // been checked.
    QFile notes(dir + "/notes.txt");
    // The steps are joined by &&, so each runs only if every earlier one succeeded, and the first
    // failure makes makeSamples return false. Each convert must come before its exiftool, because
    // exiftool tags the image convert made. The song is 3 s and the clip 2 s, so a duration bound
    // of 2.5 falls between them. The clip's creation_time and location give it eiffel's day and
    // position.
    return media_tools::run(dir, "convert",
                            {"-size", "64x48", "gradient:red-blue", "eiffel.jpg"}) &&
           media_tools::run(dir, "exiftool", eiffel) &&
           media_tools::run(dir, "convert",
                            {"-size", "64x48", "gradient:green-white", "harbour.jpg"}) &&
           media_tools::run(dir, "exiftool", harbour) &&
           media_tools::ffmpeg(media_tools::toneInput(3) +
                               media_tools::tagOptions("Something", "The Beatles", "Abbey Road",
                                                       "1969", "Rock", 2, "") +
                               QStringList{dir + "/song.mp3"}) &&
           media_tools::ffmpeg(media_tools::pictureInput(2, 160, 120, 25) +
                               QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                           "yuv420p", "-metadata",
                                           "creation_time=2024-07-14T12:00:00Z", "-metadata",
                                           "location=+48.8584+002.2945/", dir + "/clip.mp4"}) &&
           notes.open(QIODevice::WriteOnly) && notes.write("notes\n") == 6;
}

// The catalogue and samples live in static members shared by all tests. SetUpTestSuite builds them
// once, SetUp stops every test if that failed, and cli and search run the program against the
// shared home.
class FactSearchCliTest : public ::testing::Test
{
protected:
    // The samples and their catalogue are made once for every test here.
    static void SetUpTestSuite()
    {
        // s_home is the --home of every run, so the catalogue written by add is the one every
        // search reads. The samples sit in folder 2024 under s_tree, which is why JSON rows report
        // folder "2024".
        s_home = std::make_unique<QTemporaryDir>();
        s_tree = std::make_unique<QTemporaryDir>();
        const QString folder = s_tree->filePath("2024");
        // On this early return s_ready stays false and no failure is recorded here; each test then
        // fails in SetUp instead.
        if (!QDir().mkpath(folder) || !makeSamples(folder))
            return;
        // Adds the whole tree as one volume named Trip in category Travel, and every search below
        // reads this one catalogue.
        const CliRun add = cli({"add", s_tree->path(), "--category", "Travel", "--name", "Trip"});
        s_ready = add.status == 0;
        if (!s_ready)
            ADD_FAILURE() << add.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Resetting the pointers deletes the temporary folders together with their contents.
        s_home.reset();
        s_tree.reset();
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test searches a catalogue
        // that does not exist.
        if (!s_ready)
            FAIL() << "the sample volume could not be made";
    }

    static CliRun cli(const QStringList& args)
    {
        return runCli(QStringList{"--home", s_home->path()} + args);
    }
    static CliRun search(const QStringList& options)
    {
        return cli(QStringList{"search"} + options);
    }

    // Takes the first tab-separated field of each non-empty output line as a file name and sorts
    // the names, so cases compare regardless of print order. For example, the line
    // "eiffel.jpg\t..." gives "eiffel.jpg". Empty output gives an empty list, which is how the
    // cases expecting {} pass.
    static QStringList foundNames(const CliRun& run)
    {
        QStringList found;
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
            found << line.section('\t', 0, 0);
        found.sort();
        return found;
    }

    static inline std::unique_ptr<QTemporaryDir> s_home;
    static inline std::unique_ptr<QTemporaryDir> s_tree;
    // Becomes true only when add exits with status 0.
    static inline bool s_ready = false;
};

TEST_F(FactSearchCliTest, EachOptionFindsTheFilesThatSayIt)
{
    // With no options every file is found, notes.txt included. Kind names match in any letter case
    // and in the --kind=music form. A camera pattern matches the make or the model, and text
    // without * must match a whole value. --taken-to 2008-05-02 still finds harbour.jpg, taken at
    // 23:59:59 that day, so the bound covers the whole day. "tow" finds nothing because a keyword
    // is matched whole. The last case finds nothing because music has no camera.
    const struct {
        QStringList options;
        QStringList found;
    } cases[] = {
        {{}, {"clip.mp4", "eiffel.jpg", "harbour.jpg", "notes.txt", "song.mp3"}},
        {{"--kind", "image"}, {"eiffel.jpg", "harbour.jpg"}},
        {{"--kind=music"}, {"song.mp3"}},
        {{"--kind", "VIDEO"}, {"clip.mp4"}},
        {{"--kind", "other"}, {"notes.txt"}},
        {{"--camera", "camco*"}, {"eiffel.jpg"}},
        {{"--camera", "*d70"}, {"harbour.jpg"}},
        {{"--camera", "nikon corporation"}, {"harbour.jpg"}},
        {{"--taken-from", "2024-07-14"}, {"clip.mp4", "eiffel.jpg"}},
        {{"--taken-to", "2008-05-02"}, {"harbour.jpg"}},
        {{"--taken-from", "2008-05-03", "--taken-to", "2024-07-13"}, {}},
        {{"--artist", "the beatles"}, {"song.mp3"}},
        {{"--album", "abbey*"}, {"song.mp3"}},
        {{"--title", "EIFFEL"}, {"eiffel.jpg"}},
        {{"--title", "some*"}, {"song.mp3"}},
        {{"--rating-at-least", "3"}, {"eiffel.jpg"}},
        {{"--rating-at-least", "2"}, {"eiffel.jpg", "harbour.jpg"}},
        {{"--keyword", "PARIS"}, {"eiffel.jpg", "harbour.jpg"}},
        {{"--keyword", "tower"}, {"eiffel.jpg"}},
        {{"--keyword", "tow"}, {}},
        {{"--has-position"}, {"clip.mp4", "eiffel.jpg"}},
        {{"--duration-at-least", "2.5"}, {"song.mp3"}},
        {{"--duration-at-most", "2.5"}, {"clip.mp4"}},
        {{"--kind", "image", "--keyword", "paris", "--has-position"}, {"eiffel.jpg"}},
        {{"--name", "*.jpg", "--rating-at-least", "3"}, {"eiffel.jpg"}},
        {{"--kind", "music", "--camera", "*"}, {}},
    };
    for (const auto& c : cases) {
        const CliRun run = search(c.options);
        // ASSERT ends the loop at the first failing run, and the message names that run's options.
        ASSERT_EQ(run.status, 0) << c.options.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(foundNames(run), c.found) << c.options.join(' ').toStdString();
    }
}

TEST_F(FactSearchCliTest, JsonRowsOfAFactSearchNameTheirVolumeAndFolder)
{
    // "paris" finds both images, eiffel through "Paris" and harbour through "paris".
    const CliRun run = search({"--keyword", "paris", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    const QJsonArray rows = document.array();
    ASSERT_EQ(rows.size(), 2) << run.out.toStdString();
    QStringList names;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        names << row.value("name").toString();
        EXPECT_EQ(row.value("volume").toString(), "Trip");
        EXPECT_EQ(row.value("folder").toString(), "2024");
        EXPECT_EQ(row.value("type").toString(), "JPEG image");
        EXPECT_GT(row.value("size").toInteger(), 0);
    }
    names.sort();
    EXPECT_EQ(names, QStringList({"eiffel.jpg", "harbour.jpg"}));
}

// The kind table is kept in the user's cache folder by the first run that needs it, and later
// runs take it from there: a kept table that calls videos images shows which one is used.
TEST_F(FactSearchCliTest, KindSearchesKeepTheirTableInTheCacheFolder)
{
    // XDG_CACHE_HOME points only these two runs at an empty temporary folder, so the first run
    // starts with no kept table.
    QTemporaryDir cache;
    testing_support::RunOptions options;
    options.environment = QStringList{"XDG_CACHE_HOME=" + cache.path()};
    const QStringList args{"--home", s_home->path(), "search", "--kind", "image"};
    const CliRun first = runCli(args, options);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(foundNames(first), QStringList({"eiffel.jpg", "harbour.jpg"}));

    QFile kept(cache.filePath("Pixlore/mime-kinds.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
    // The kept table maps a kind name to an array of type texts. Adding "MPEG-4 video" under
    // "image" makes clip.mp4 an image for any run that reads this file.
    QJsonObject table = QJsonDocument::fromJson(kept.readAll()).object();
    QJsonArray images = table.value("image").toArray();
    images.append("MPEG-4 video");
    table.insert("image", images);
    // The file is emptied before the write so that no tail of the old text remains after the new
    // JSON.
    kept.resize(0);
    kept.write(QJsonDocument(table).toJson());
    kept.close();
    const CliRun second = runCli(args, options);
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    // clip.mp4 now appears as an image, which shows that the second run took the edited kept table
    // instead of building its own.
    EXPECT_EQ(foundNames(second), QStringList({"clip.mp4", "eiffel.jpg", "harbour.jpg"}));
}

TEST_F(FactSearchCliTest, WrongValuesAreUsageErrorsThatNameTheOption)
{
    // Each wrong value must give exit status 2, print nothing on standard output, and name its
    // option on standard error. The cases are an unknown or empty kind, a rating above or below
    // the range or not a number, month 13, a date in another format, a negative duration, a
    // duration with a unit, --camera with no value, and --has-position, which takes none, given
    // one.
    const struct {
        QStringList options;
        const char* named;
    } cases[] = {
        {{"--kind", "photo"}, "--kind"},
        {{"--kind", ""}, "--kind"},
        {{"--rating-at-least", "6"}, "--rating-at-least"},
        {{"--rating-at-least", "-2"}, "--rating-at-least"},
        {{"--rating-at-least", "four"}, "--rating-at-least"},
        {{"--taken-from", "2024-13-01"}, "--taken-from"},
        {{"--taken-to", "14.07.2024"}, "--taken-to"},
        {{"--duration-at-least", "-1"}, "--duration-at-least"},
        {{"--duration-at-most", "1m"}, "--duration-at-most"},
        {{"--duration-at-most", ""}, "--duration-at-most"},
        {{"--camera"}, "--camera"},
        {{"--has-position=yes"}, "--has-position"},
    };
    for (const auto& c : cases) {
        const CliRun run = search(c.options);
        EXPECT_EQ(run.status, 2) << c.options.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.options.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.named)) << run.err.toStdString();
    }
}

} // namespace
