// Files that try to make a reader hang or read without end, names that are not UTF-8, and a
// cancel that must reach the readers.
#include "RecordsFixture.h"

#include "cataloguing/Manage_Volumn.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"

#include <QProcess>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace media_fixtures;

namespace
{

constexpr qint64 kTenTerabytes = qint64(10) << 40;

// Bytes this process has read through system calls so far.
qint64 bytesReadByProcess()
{
    const QList<QByteArray> lines = testing_support::readFile("/proc/self/io").split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// `head` followed by zeros up to `size` bytes, without using the disk for them.
void writeSparse(const QString& path, const QByteArray& head, qint64 size)
{
    testing_support::writeFile(path, head);
    ASSERT_EQ(truncate(QFile::encodeName(path).constData(), size), 0) << path.toStdString();
}

// Creates a file by its raw bytes path (the name need not be UTF-8).
void writeAtBytesPath(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

QByteArray mp3WithTitle(const QByteArray& title)
{
    QByteArray tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    return QByteArray(400, '\xFF') + tag;
}

int pixelIndex(int x, int y)
{
    return (x + y) % 4;
}

// A volume stored for the folder, and its walk on the test's connection reporting every
// entry, for tests that act between the walk and the reading.
class HostileFilesTest : public RecordsTest
{
protected:
    std::unique_ptr<TVolumnPopulator> walkOfTheFolder()
    {
        volumn = std::make_unique<TVolumn>(db);
        readVolumeMedium(*volumn, root);
        volumn->CategoryID = 1;
        EXPECT_TRUE(volumn->Store());
        auto populator = std::make_unique<TVolumnPopulator>(volumn->Path, db);
        populator->Volumn = volumn.get();
        populator->ProgressInterval = std::chrono::milliseconds(0);
        return populator;
    }
};

} // namespace

TEST_F(HostileFilesTest, ImageReadersStopAtWhatTheFirstPictureNeedsInTenTerabyteFiles)
{
    // The screen of 65535 x 65535 pixels that an empty file of ten terabytes declares; a
    // sane screen followed by no GIF block at all; and a good first picture followed by ten
    // terabytes of nothing, which makes a thumbnail.
    const QByteArray frame = gifOf(6, 4, pixelIndex).chopped(1); // without its trailer
    QByteArray commented = frame;
    commented.insert(25, QByteArray("\x21\xFE\x05hello\x00", 9)); // a comment before it
    const struct {
        const char* name;
        QByteArray head;
        const char* error; // null: a thumbnail is made
    } cases[] = {
        {"screen.gif", QByteArray("GIF89a\xff\xff\xff\xff\0\0\0", 13), "too large"},
        {"no-blocks.gif", QByteArray("GIF89a\x64\x00\x64\x00\0\0\0", 13), "damaged GIF block"},
        {"first-frame.gif", frame, nullptr},
        {"commented.gif", commented, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = put(c.name, QByteArray());
        writeSparse(path, c.head, kTenTerabytes);
        const qint64 before = bytesReadByProcess();
        try {
            const MadeThumbnail made = MakeThumbnail(path, 160, 70);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(made.imageSize, QSize(6, 4));
        } catch (const MediaError& e) {
            ASSERT_NE(c.error, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.error)) << e.message().toStdString();
        }
        EXPECT_LT(bytesReadByProcess() - before, 1 << 20);
    }
}

TEST_F(HostileFilesTest, AFileSwappedForAFifoAfterTheWalkLookedIsRefusedNotWaitedOn)
{
    const QByteArray wma =
        asfHeader({filePropertiesObject(128000), streamPropertiesObject(2, 44100, 16000)});
    const QStringList names = {"photo.jpg", "pic.gif", "raw.nef", "song.mp3", "clip.wma"};
    for (const QString& name : names)
        put(name, name.endsWith("wma") ? wma : jpegOf(gradientImage(32, 24)));

    std::unique_ptr<TVolumnPopulator> walk = walkOfTheFolder();
    TVolumnPopulator& populator = *walk;
    // Each file is listed as a regular file, then becomes a FIFO before it is read. A
    // writer waits on each FIFO, so that a reader that opens one anyway does not hang.
    std::vector<std::thread> writers;
    populator.OnProgress = [&](const ScanProgress& p) {
        const QString name = p.path.section('/', -1);
        if (!names.contains(name))
            return;
        const QByteArray path = QFile::encodeName(root + "/" + name);
        ASSERT_EQ(unlink(path.constData()), 0);
        ASSERT_EQ(mkfifo(path.constData(), 0644), 0);
        writers.emplace_back([path] {
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        });
    };
    populator.Execute();
    // Release the writers that no reader met.
    std::vector<int> readers;
    for (const QString& name : names)
        readers.push_back(
            ::open(QFile::encodeName(root + "/" + name).constData(), O_RDONLY | O_NONBLOCK));
    for (std::thread& writer : writers)
        writer.join();
    for (int fd : readers)
        ::close(fd);

    ASSERT_EQ(writers.size(), size_t(names.size()));
    EXPECT_EQ(populator.FileCount, names.size());
    const QString log = logText();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_GT(stored(name).id, 0);
        EXPECT_TRUE(log.contains(QStringLiteral("\"%1/%2\". Not a regular file").arg(root, name)))
            << log.toStdString();
    }
}

TEST_F(HostileFilesTest, ACancelReachesTheReadersSoQueuedFilesAreNotRead)
{
    // Images a reader loads whole: a fair amount of reading each.
    const QByteArray jpegStart("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    for (int i = 0; i < 8; ++i)
        writeSparse(put(QStringLiteral("big-%1.jpg").arg(i), QByteArray()), jpegStart,
                    qint64(128) << 20);

    std::unique_ptr<TVolumnPopulator> walk = walkOfTheFolder();
    TVolumnPopulator& populator = *walk;
    // Cancelled as the first file is found: its reading is queued after the cancel.
    populator.OnProgress = [&](const ScanProgress&) { populator.Cancelled = true; };
    const qint64 before = bytesReadByProcess();
    populator.Execute();
    EXPECT_TRUE(populator.Cancelled);
    EXPECT_EQ(populator.FileCount, 1);
    EXPECT_LT(bytesReadByProcess() - before, qint64(16) << 20);
}

TEST_F(HostileFilesTest, NamesThatAreNotUtf8StayDistinctAndTheirFilesAreRead)
{
    const QByteArray base = QFile::encodeName(root);
    // The temporary folder's own clean-up cannot name these files.
    struct RemoveTree {
        QString path;
        ~RemoveTree() { QProcess::execute("rm", {"-rf", path}); }
    } removeTree{root};
    writeAtBytesPath(base + "/a\xe4.txt", "one");
    writeAtBytesPath(base + "/a\xe5.txt", "two");
    writeAtBytesPath(base + "/na\xc3\xafve.txt", "valid UTF-8 stays as it is");
    ASSERT_EQ(mkdir((base + "/caf\xe9").constData(), 0755), 0);
    writeAtBytesPath(base + "/caf\xe9/ph\xf6to.jpg", jpegOf(gradientImage(64, 48)));
    writeAtBytesPath(base + "/caf\xe9/song.mp3", mp3WithTitle("Intro"));
    writeAtBytesPath(
        base + "/caf\xe9/clip.wma",
        asfHeader({filePropertiesObject(128000), streamPropertiesObject(2, 44100, 16000)}));

    const AddVolumeResult r = scan();
    EXPECT_EQ(r.counts.files, 6);
    EXPECT_EQ(r.counts.errors, 0);
    const QString log = logText();
    EXPECT_FALSE(log.contains("caf")) << log.toStdString();
    EXPECT_FALSE(log.contains("No such file")) << log.toStdString();

    EXPECT_EQ(stored("a\\xE4.txt").extraInfo, QString());
    EXPECT_NE(stored("a\\xE4.txt").id, stored("a\\xE5.txt").id);
    EXPECT_GT(stored(QString::fromUtf8("na\xc3\xafve.txt")).id, 0);
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Folders WHERE FolderName = 'caf\\xE9'").toInt(),
              1);

    const StoredFile photo = stored("ph\\xF6to.jpg");
    EXPECT_TRUE(photo.hasThumbnail);
    EXPECT_TRUE(photo.fileInfo.startsWith("Dimensions: 64 x 48")) << photo.fileInfo.toStdString();
    EXPECT_TRUE(photo.extraInfo.startsWith("File Name: ph\\xF6to.jpg\r\n"))
        << photo.extraInfo.toStdString();
    EXPECT_TRUE(stored("song.mp3").extraInfo.startsWith("Title: Intro\r\n"));
    EXPECT_TRUE(stored("clip.wma").extraInfo.contains("Channel Mode: Stereo"));
}
