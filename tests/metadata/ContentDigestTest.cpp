#include "TestSupport.h"

#include "metadata/ContentDigest.h"
#include "metadata/SourceFile.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{

QByteArray content(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 251) % 256);
    return bytes;
}

class ContentDigestTest : public ::testing::Test
{
protected:
    ContentDigest digestOf(const QByteArray& bytes, DigestReading how = DigestReading::Fast)
    {
        const QString path = dir.filePath(QString("f%1").arg(++m_files));
        writeFile(path, bytes);
        return readContentDigest(path, bytes.size(), how);
    }

    QTemporaryDir dir;

private:
    int m_files = 0;
};

} // namespace

TEST_F(ContentDigestTest, TheFastDigestSeesTheSizeAndBothEndsOnly)
{
    const qint64 large = 5 * kDigestEdgeBytes;
    const QByteArray base = content(large);
    const ContentDigest digest = digestOf(base);
    ASSERT_EQ(digest.fast.size(), 16);
    EXPECT_TRUE(digest.full.isEmpty()); // a large file is read whole only when asked

    QByteArray middle = base;
    middle[large / 2] = char(~middle[large / 2]);
    QByteArray firstEdge = base;
    firstEdge[kDigestEdgeBytes - 1] = char(~firstEdge[kDigestEdgeBytes - 1]);
    QByteArray lastEdge = base;
    lastEdge[large - kDigestEdgeBytes] = char(~lastEdge[large - kDigestEdgeBytes]);
    const struct {
        const char* what;
        QByteArray bytes;
        bool sameFast;
    } cases[] = {
        {"the same bytes", base, true},
        {"a byte in the middle", middle, true},
        {"the last byte of the first edge", firstEdge, false},
        {"the first byte of the last edge", lastEdge, false},
        {"one byte more", base + 'x', false},
        {"one byte less", base.left(large - 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ContentDigest other = digestOf(c.bytes);
        EXPECT_EQ(other.fast == digest.fast, c.sameFast);
        // Read whole, only the same bytes give the same digest.
        const ContentDigest full = digestOf(c.bytes, DigestReading::Full);
        EXPECT_EQ(full.fast, other.fast);
        EXPECT_EQ(full.full == digestOf(base, DigestReading::Full).full, c.bytes == base);
    }
}

TEST_F(ContentDigestTest, ASmallFileIsReadWholeAndGetsItsFullDigest)
{
    for (const qint64 size :
         {qint64(1), qint64(1000), kDigestEdgeBytes, kDigestEdgeBytes + 1, 2 * kDigestEdgeBytes}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = content(size);
        const ContentDigest fast = digestOf(bytes);
        EXPECT_EQ(fast.full.size(), 16);
        EXPECT_EQ(fast, digestOf(bytes, DigestReading::Full));
        QByteArray changed = bytes;
        changed[size / 2] = char(~changed[size / 2]);
        EXPECT_NE(digestOf(changed).full, fast.full);
    }
    // Equal bytes of different sizes differ by the size the digest starts with.
    EXPECT_NE(digestOf(QByteArray(10, 'a')).fast, digestOf(QByteArray(11, 'a')).fast);
}

TEST_F(ContentDigestTest, TheFullDigestIsTheWholeContentsXxh128)
{
    const QString xxhsum = QStandardPaths::findExecutable("xxhsum");
    if (xxhsum.isEmpty())
        GTEST_SKIP() << "xxhsum (package xxhash) is not installed";
    const QString path = dir.filePath("big");
    const QByteArray bytes = content(3 * 1024 * 1024 + 17);
    writeFile(path, bytes);
    const CliRun run = runProgram(xxhsum, {"-H2", path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ContentDigest digest = readContentDigest(path, bytes.size(), DigestReading::Full);
    EXPECT_EQ(QString::fromLatin1(digest.full.toHex()), run.out.section(' ', 0, 0));
}

TEST_F(ContentDigestTest, AFileThatCannotBeReadAsWalkedHasNoDigest)
{
    const QString path = dir.filePath("f");
    writeFile(path, content(3 * kDigestEdgeBytes));
    EXPECT_TRUE(readContentDigest(path, 3 * kDigestEdgeBytes + 1, DigestReading::Fast).isEmpty());
    EXPECT_TRUE(readContentDigest(dir.filePath("gone"), 10, DigestReading::Fast).isEmpty());
    EXPECT_TRUE(readContentDigest(path, 3 * kDigestEdgeBytes, DigestReading::None).isEmpty());
    EXPECT_TRUE(readContentDigest(dir.path(), 4096, DigestReading::Full).isEmpty());
    // A small file is read whole in one go: one that grew or shrank since the walk has no
    // digest either, and a FIFO in a file's place is neither waited on nor digested.
    const QString small = dir.filePath("small");
    writeFile(small, content(100));
    for (const qint64 walked : {qint64(99), qint64(101), 2 * kDigestEdgeBytes})
        EXPECT_TRUE(readContentDigest(small, walked, DigestReading::Fast).isEmpty()) << walked;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(readContentDigest(fifo, 100, DigestReading::Fast).isEmpty());
    const int folder = open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(readContentDigestAt(folder, "small", 100, DigestReading::Full),
              readContentDigest(small, 100, DigestReading::Full));
    EXPECT_TRUE(readContentDigestAt(folder, "fifo", 100, DigestReading::Full).isEmpty());
    close(folder);

    // A cancelled reading stops and gives nothing.
    std::atomic<bool> cancel{true};
    ReadCancelScope scope(&cancel);
    EXPECT_TRUE(readContentDigest(path, 3 * kDigestEdgeBytes, DigestReading::Full).isEmpty());
}

// A reader's own opening of the file gives the digest: the same as reading it by path, taken
// before the reader reads, whatever the reader then does with its file.
TEST_F(ContentDigestTest, AReaderOpeningTheFileDigestsItThroughItsOwnDescriptor)
{
    const struct {
        const char* what;
        qint64 size;
        DigestReading how;
        qint64 seekTo; // where the reader goes before it reads
    } cases[] = {
        {"small, read from the start", 1000, DigestReading::Fast, 0},
        {"small, read from its middle", 1000, DigestReading::Full, 500},
        {"two edges and more, fast", 3 * kDigestEdgeBytes + 5, DigestReading::Fast, 0},
        {"two edges and more, whole, read near its end", 3 * kDigestEdgeBytes + 5,
         DigestReading::Full, 3 * kDigestEdgeBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("media");
        const QByteArray bytes = content(c.size);
        writeFile(path, bytes);
        const DigestOnOpen wanted(QFile::encodeName(path), c.size, c.how);
        SourceFile reader;
        ASSERT_TRUE(reader.openForReading(path));
        ASSERT_TRUE(wanted.taken().has_value());
        EXPECT_EQ(*wanted.taken(), readContentDigest(path, c.size, c.how));
        // The digest's reads left the reader's place alone.
        EXPECT_EQ(reader.pos(), 0);
        ASSERT_TRUE(reader.seek(c.seekTo));
        EXPECT_EQ(reader.read(16), bytes.mid(c.seekTo, 16));
    }
}

TEST_F(ContentDigestTest, OnlyTheFirstOpeningOfTheWalkedFileAsWalkedGivesADigest)
{
    const QString path = dir.filePath("media");
    const QString other = dir.filePath("sidecar");
    writeFile(path, content(300));
    writeFile(other, content(200));
    const QByteArray name = QFile::encodeName(path);
    {
        // Another file opened first is not taken for it; a reading that never opens the
        // file leaves the digest to be read by path.
        const DigestOnOpen wanted(name, 300, DigestReading::Fast);
        SourceFile sidecar;
        ASSERT_TRUE(sidecar.openForReading(other));
        EXPECT_EQ(wanted.taken(), std::nullopt);
    }
    {
        // The file changed since the walk: taken, but empty, never another size's digest.
        const DigestOnOpen wanted(name, 299, DigestReading::Fast);
        SourceFile reader;
        ASSERT_TRUE(reader.openForReading(path));
        ASSERT_TRUE(wanted.taken().has_value());
        EXPECT_TRUE(wanted.taken()->isEmpty());
    }
    {
        // Only the innermost scope is served, and only at the file's first opening.
        const ContentDigest first = readContentDigest(path, 300, DigestReading::Fast);
        const DigestOnOpen outer(name, 300, DigestReading::Fast);
        {
            const DigestOnOpen inner(QFile::encodeName(other), 200, DigestReading::Fast);
            SourceFile reader;
            ASSERT_TRUE(reader.openForReading(path));
            EXPECT_EQ(inner.taken(), std::nullopt);
        }
        EXPECT_EQ(outer.taken(), std::nullopt);
        SourceFile reader;
        ASSERT_TRUE(reader.openForReading(path));
        EXPECT_EQ(outer.taken(), first);
        writeFile(path, content(301));
        ASSERT_TRUE(reader.openForReading(path));
        EXPECT_EQ(outer.taken(), first);
    }
}
