#include "UpdateFixture.h"

#include "model/DigestStore.h"
#include "model/HeldDigests.h"

using namespace testing_support;

namespace
{

// Bytes of `size` that differ from those of every other `seed`.
QByteArray distinctContent(int seed, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((seed * 131 + i * 7 + i / 256) % 251);
    return bytes;
}

} // namespace

// The files of a volume are digested on different threads (small plain files by the walk,
// pictures and larger files by the readers, or all by the writer without readers) and their
// digests are stored many per statement: each digest must land on its own file's row.
TEST_F(UpdateTest, EveryFileGetsTheDigestOfItsOwnContentWhicheverThreadReadIt)
{
    QStringList files;
    // More small files than one statement takes, in two folders, each content its own.
    for (int i = 0; i < 150; ++i) {
        files << QString("%1/f%2.txt").arg(i % 2 ? "odd" : "even").arg(i);
        file(files.back(), distinctContent(i, 1 + i * 37));
    }
    const qint64 edges = 2 * kDigestEdgeBytes;
    const struct {
        const char* name;
        QByteArray content;
    } others[] = {
        {"edges.bin", distinctContent(1000, edges)},      // the largest read in one go
        {"larger.bin", distinctContent(1001, edges + 1)}, // read at its two edges
        {"picture.jpg", jpeg(Qt::blue)},                  // read by the picture's reader
        // Digested through the reader's open file: one larger than both edges, and one
        // whose reader fails half-way.
        {"large picture.jpg", jpeg(Qt::red) + distinctContent(1002, 3 * kDigestEdgeBytes)},
        {"broken.jpg", jpeg(Qt::green).left(300)},
        {"tune.mp3", distinctContent(1003, 4000)},
    };
    for (const auto& other : others) {
        files << other.name;
        file(other.name, other.content);
    }
    file("empty.txt", QByteArray());

    // The add holds its digests and stores them a run at a time: also runs smaller than the
    // volume and than a batch of rows, and batches smaller than a run.
    const struct {
        int readers;
        bool full;
        size_t runRows;
        int batchSize;
    } cases[] = {{0, false, HeldDigests::kRunRows, 2000},
                 {2, false, HeldDigests::kRunRows, 2000},
                 {2, true, HeldDigests::kRunRows, 2000},
                 {2, false, 7, 2000},
                 {0, true, 50, 9}};
    for (const auto& [readers, full, runRows, batchSize] : cases) {
        SCOPED_TRACE(readers);
        SCOPED_TRACE(full);
        SCOPED_TRACE(runRows);
        TVolumn volumn(db);
        readVolumeMedium(volumn, root);
        volumn.CategoryID = 1;
        ScanSettings settings;
        settings.readerThreads = readers;
        settings.fullDigests = full;
        settings.digestRunRows = runRows;
        settings.batchSize = batchSize;
        AddVolumeJob job(db, volumn, settings);
        ASSERT_TRUE(job.start());
        ASSERT_TRUE(job.finish().error.isEmpty());

        DigestStore store(db);
        for (const QString& path : files) {
            SCOPED_TRACE(path.toStdString());
            const qint64 size = QFileInfo(root + "/" + path).size();
            const std::optional<ContentDigest> stored = store.read(keyOf(volumn.ID, path));
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(*stored, readContentDigest(root + "/" + path, size,
                                                 full ? DigestReading::Full : DigestReading::Fast));
            // Read whole, a small file's full digest comes with its fast one.
            EXPECT_EQ(stored->full.isEmpty(), !full && size > edges);
        }
        const qint64 empty = keyOf(volumn.ID, "empty.txt");
        ASSERT_NE(empty, 0);
        EXPECT_EQ(store.read(empty), std::nullopt); // an empty file has no digest
        EXPECT_EQ(value("SELECT count(*) FROM FileDigests d JOIN Files f ON f.FileID = d.FileID "
                        "WHERE f.VolumnID = ?",
                        {volumn.ID})
                      .toInt(),
                  files.size());
    }
}

// An add that ends early is removed with every digest it had stored, also those of runs
// committed before the end.
TEST_F(UpdateTest, AnAddThatFailsLeavesNoDigests)
{
    for (int i = 0; i < 100; ++i)
        file(QString("d%1/f%2.txt").arg(i % 3).arg(i), distinctContent(i, 10 + i));
    // The write fails once two runs of digests are stored.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Files WHEN (SELECT count(*) FROM "
            "FileDigests) >= 10 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    TVolumn volumn(db);
    readVolumeMedium(volumn, root);
    volumn.CategoryID = 1;
    ScanSettings settings;
    settings.digestRunRows = 5;
    settings.batchSize = 3;
    AddVolumeJob job(db, volumn, settings);
    ASSERT_TRUE(job.start());
    const AddVolumeResult result = job.finish();
    EXPECT_TRUE(result.error.contains("the disk is full"));
    EXPECT_TRUE(result.discarded);
    EXPECT_EQ(value("SELECT count(*) FROM Files").toInt(), 0);
    EXPECT_EQ(value("SELECT count(*) FROM FileDigests").toInt(), 0);
}
