#pragma once

#include "app/Job.h"
#include "cataloguing/FileRowWriter.h"
#include "model/HeldDigests.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DBConnection;
class TBaseFile;
class TFolder;
class TOwnFiles;
class Transaction;

// One row the walk has found: a folder to store, or a file to save, with where it lies.
// A file record is the item's own: once its row is stored only its count and size stay, in
// the files of its folder (`holder`), which reads the records from the catalogue when they
// are wanted, as a loaded volume does. A plain file's row encoded by the walk may come
// without its record (`file` null): rows queued behind pictures still being read then cost
// only their encoded texts.
struct ScanItem {
    TFolder* folder = nullptr;
    TBaseFile* file = nullptr;
    std::unique_ptr<TBaseFile> ownedFile;    // the file's record
    TOwnFiles* holder = nullptr;             // the files of the file's folder or volume
    TFolder* parent = nullptr;               // none for the volume's root
    std::optional<QFuture<void>> read;       // the file's reading on a pool, if it went there
    std::optional<PreparedFileRow> prepared; // a plain row encoded by the walk

    void waitForRead()
    {
        if (read)
            read->waitForFinished();
    }
};

// Stores a walk's rows on a thread of its own, strictly in the order they were pushed, so
// that walking and writing use both cores. Rows go in one transaction per batch; consecutive
// plain file rows share one statement. A write that fails stops the writing: the error is
// logged once, kept, and failed() turns true so that the walk can stop too; what was written
// before it stays. The last commit of a walk that ended normally also clears the volume's
// mark of an unfinished scan. The files' digests are held and stored in runs (HeldDigests),
// the last with that commit: the volume is new, and a walk that does not end normally leaves
// it to be removed.
//
// Threads: the writer is a job (see Job) whose owner is the walking thread, which owns the
// connection and makes, feeds (push) and ends (finish) it; from construction until finish() returns
// only the writer's own thread uses the connection, and the walk must not. A pushed item belongs to
// the writer: the keys and the folders' file counts are set on the writer's thread, and the walking
// thread reads them only after finish(). failed() and error() may be asked from any thread.
class ScanWriter : public Job
{
public:
    ScanWriter(DBConnection& connection, qint64 volumnID, int batchSize,
               std::atomic<int>& errorCount, size_t digestRunRows = HeldDigests::kRunRows);
    ~ScanWriter();
    ScanWriter(const ScanWriter&) = delete;
    ScanWriter& operator=(const ScanWriter&) = delete;

    // Queues a row; waits while the queue is full, so memory stays bounded.
    void push(ScanItem item);
    // Writes everything queued and commits, or with `abandon` drops the queue and rolls the
    // open batch back; then ends the thread. Waits for every queued file's reading.
    void finish(bool abandon);

    bool failed() const { return m_failed.load(); }
    QString error() const;

private:
    void run() override;
    void write(ScanItem& item);
    void writeFolder(ScanItem& item);
    void writeFile(ScanItem& item);
    void flushRows();
    void stored(std::unique_ptr<TBaseFile> file, TOwnFiles* holder);
    void begin();
    void commit();
    void fail(const QString& message);
    void setTemporaryStoreInMemory(bool inMemory);

    DBConnection& m_connection;
    const qint64 m_volumnID;
    const int m_batchSize;
    std::atomic<int>& m_errorCount;
    FileRowWriter m_rowWriter;
    HeldDigests m_heldDigests;
    std::unique_ptr<Transaction> m_transaction;
    int m_rowsInTransaction = 0;
    std::vector<FileRowWriter::Row> m_rows; // plain rows waiting for their statement
    struct RowOwner {
        std::unique_ptr<TBaseFile> file;
        TOwnFiles* holder = nullptr;
    };
    std::vector<RowOwner> m_rowOwners; // their records, in the same order

    mutable std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::deque<ScanItem> m_queue;
    bool m_closing = false;
    bool m_abandon = false;
    std::atomic<bool> m_failed{false};
    QString m_error;
};
