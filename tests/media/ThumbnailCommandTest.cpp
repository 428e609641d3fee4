/*
 * Runs the command-line "thumbnail" subcommand through runCli, with one temporary folder as the
 * program's home and a second for input and output files. SetUp writes a Pixlore.ini into the home
 * before each test, and thumbnail() passes that home with --home so every run uses
 * ThumbnailSize=100 and CompressionQuality=60. The tests check the exit status (0 on success, 1 on
 * failure, 2 when the output argument is absent), the message on stderr, the Log.txt in the home,
 * the written JPEG, and that a failed run or an output path that is not a regular file leaves no
 * thumbnail behind.
 */
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace media_fixtures;
using testing_support::runCli;

namespace
{

class ThumbnailCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The thumbnail follows the settings of the home it runs in.
        writeTo(m_home.path(), "Pixlore.ini",
                "[Thumbnail]\nThumbnailSize=100\nCompressionQuality=60\n");
    }
    testing_support::CliRun thumbnail(const QString& file, const QString& out)
    {
        return runCli({"--home", m_home.path(), "thumbnail", file, out});
    }
    QTemporaryDir m_home;
    QTemporaryDir m_files;
};

TEST_F(ThumbnailCommand, WritesTheThumbnailMadeWithTheSettings)
{
    const QString photo = writeTo(m_files.path(), "photo.jpg", jpegOf(gradientImage(900, 600)));
    const QString out = m_files.filePath("thumb.jpg");
    const auto run = thumbnail(photo, out);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QByteArray jpeg = testing_support::readFile(out);
    // The longest side becomes the setting's 100: 600 × 100 / 900 = 66.67, rounded to 67.
    EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), QSize(100, 67));
    EXPECT_TRUE(isBaselineThreeComponent(jpeg));
}

TEST_F(ThumbnailCommand, FailsWithAMessageAndWritesNothing)
{
    const QString out = m_files.filePath("thumb.jpg");
    // The name ends in .jpg but the content is plain text, so the extension alone must not make
    // the run succeed.
    const QString notes = writeTo(m_files.path(), "notes.jpg", "plain text\n");
    auto run = thumbnail(notes, out);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("notes.jpg"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    // The failure is logged in the home folder as well as reported on stderr.
    EXPECT_TRUE(testing_support::readFile(m_home.filePath("Log.txt")).contains("notes.jpg"));

    const QString song = writeTo(m_files.path(), "song.mp3", QByteArray(200, 'x'));
    EXPECT_EQ(thumbnail(song, out).status, 1);
    EXPECT_EQ(thumbnail(m_files.filePath("missing.jpg"), out).status, 1);
    EXPECT_FALSE(QFile::exists(out));

    // Leaving out the output argument exits with 2, kept apart from the 1 of a file that cannot be
    // read.
    EXPECT_EQ(runCli({"--home", m_home.path(), "thumbnail", notes}).status, 2);
}

} // namespace

TEST_F(ThumbnailCommand, RefusesAnOutThatIsNotARegularFile)
{
    const QString photo = writeTo(m_files.path(), "photo.jpg", jpegOf(gradientImage(300, 200)));
    const QString fifo = m_files.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = m_files.filePath("link to pipe");
    // The link is refused as well, since it leads to the pipe; a folder is the third kind of path
    // tried.
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString folder = m_files.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));

    for (const QString& out : {fifo, linkToFifo, folder}) {
        SCOPED_TRACE(out.toStdString());
        const auto run = thumbnail(photo, out);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("is not a regular file")) << run.err.toStdString();
    }
    struct stat st {
    };
    // After the three refused runs each path keeps its kind, so none of them was replaced by a
    // file.
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(linkToFifo).isSymLink());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // An existing regular file is replaced.
    const QString old = writeTo(m_files.path(), "old.jpg", "an older thumbnail");
    // A regular file already at the output path is overwritten with a decodable JPEG.
    EXPECT_EQ(thumbnail(photo, old).status, 0);
    EXPECT_FALSE(QImage::fromData(testing_support::readFile(old), "JPEG").isNull());
}
