#include "cataloguing/ScanWriter.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Log.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/VolumeWalk.h"
#include "model/Manage_Objects.h"

#include <utility>

namespace
{

// Rows queued at most: the walk waits for the writer beyond this. Rows wait here behind
// files still being read (the walk bounds those itself), so that walking goes on meanwhile;
// a plain row costs a few hundred bytes.
constexpr size_t kMaxQueued = 65536;
// The writer is woken for this many rows at a time, not for every row: handing rows over one
// by one would cost more in thread switches than writing them.
constexpr size_t kWakeAt = 64;

} // namespace

ScanWriter::ScanWriter(DBConnection& connection, qint64 volumnID, int batchSize,
                       std::atomic<int>& errorCount, size_t digestRunRows)
    : m_connection(connection), m_volumnID(volumnID), m_batchSize(batchSize),
      m_errorCount(errorCount), m_rowWriter(connection), m_heldDigests(connection, digestRunRows)
{
    m_rowWriter.holdDigestsIn(&m_heldDigests);
    startThread(QStringLiteral("scan writer"));
}

ScanWriter::~ScanWriter()
{
    finish(true);
}

QString ScanWriter::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void ScanWriter::push(ScanItem item)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_notFull.wait(lock, [this] { return m_queue.size() < kMaxQueued; });
    m_queue.push_back(std::move(item));
    if (m_queue.size() == kWakeAt)
        m_notEmpty.notify_one();
}

void ScanWriter::finish(bool abandon)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_abandon = m_abandon || abandon;
    }
    m_notEmpty.notify_one();
    // The writer asks nothing: this waits for its end.
    wait();
}

void ScanWriter::run()
{
    // A statement inserting several rows keeps, until it ends, the pages it changes in a
    // statement journal so that it can be undone alone. Left to the default that journal
    // spills into a temporary file, written page by page for every statement; held in memory
    // (a few dozen pages per statement) it costs no system calls at all.
    setTemporaryStoreInMemory(true);
    std::deque<ScanItem> taken;
    for (;;) {
        bool writeThem = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_notEmpty.wait(lock, [this] { return m_queue.size() >= kWakeAt || m_closing; });
            if (m_queue.empty())
                break;
            taken.swap(m_queue);
            writeThem = !m_abandon && !failed();
        }
        m_notFull.notify_all();
        for (ScanItem& item : taken) {
            // A row that is not written still waits for its reading: the reader uses the
            // record.
            item.waitForRead();
            if (writeThem && !failed())
                write(item);
        }
        taken.clear();
    }
    bool abandon;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        abandon = m_abandon;
    }
    if (!abandon && !failed()) {
        try {
            begin();
            flushRows();
            m_heldDigests.store();
            markScanFinished(m_connection, m_volumnID);
            commit();
        } catch (const SqlError& e) {
            fail(e.message() + QLatin1Char('\n') + e.sql());
        }
    }
    m_rows.clear();
    m_transaction.reset(); // rolls back whatever was not committed
    setTemporaryStoreInMemory(false);
}

void ScanWriter::setTemporaryStoreInMemory(bool inMemory)
{
    // Outside a transaction only. Other statements of the connection (a large delete's own
    // journal, a sort that does not fit the cache) keep their temporary files.
    try {
        m_connection.setTemporaryStoreInMemory(inMemory);
    } catch (const SqlError& e) {
        WriteLog(e.message()); // slower, but the rows are written all the same
    }
}

void ScanWriter::write(ScanItem& item)
{
    try {
        begin();
        if (item.folder)
            writeFolder(item);
        else
            writeFile(item);
        if (++m_rowsInTransaction >= m_batchSize)
            commit();
    } catch (const SqlError& e) {
        fail(e.message() + QLatin1Char('\n') + e.sql());
        // On a catalogue file the failed statement undid only itself: the rows before it
        // stay, as the model has them. A server has given up the whole batch instead, and its
        // commit fails; the walk ends either way and the volume is discarded. Rows after it
        // are not written.
        m_rows.clear();
        m_rowOwners.clear();
        try {
            commit();
        } catch (const SqlError&) {
            m_transaction.reset(); // could not commit either: the batch rolls back
        }
    }
}

void ScanWriter::writeFolder(ScanItem& item)
{
    flushRows();
    item.folder->ParentFolderID = item.parent ? item.parent->ID : 0;
    item.folder->Store(WriteErrors::Throw);
}

void ScanWriter::writeFile(ScanItem& item)
{
    // A file that could not be opened (gone since the walk, a path beyond the system's
    // limit) is stored with what the walk knows of it, and counted.
    if (item.file) {
        if (!item.file->infoRead())
            readWalkedFile(*item.file);
        if (item.file->readFailedOnIo())
            ++m_errorCount;
    }
    const qint64 folderID = item.parent ? item.parent->ID : 0;
    if (!item.file || FileRowWriter::canBatch(*item.file)) {
        if (item.file)
            item.file->FolderID = folderID;
        else
            item.prepared->folderID = folderID;
        m_rows.push_back({item.file, std::move(item.prepared)});
        m_rowOwners.push_back({std::move(item.ownedFile), item.holder});
        if (m_rows.size() >= m_rowWriter.rowsPerStatement())
            flushRows();
        return;
    }
    TBaseFile& file = *item.file;
    file.FolderID = folderID;
    flushRows();
    // Held with the others: the record's own save would store it with its row.
    const ContentDigest digest = std::exchange(file.digest, ContentDigest());
    try {
        file.Save(WriteErrors::Throw);
    } catch (const SqlError&) {
        throw;
    } catch (const std::exception&) {
        ++m_errorCount;
    }
    if (!file.IsNew() && !digest.isEmpty())
        m_heldDigests.add(file.ID, file.Size, digest);
    file.releaseReaderData();
    stored(std::move(item.ownedFile), item.holder);
}

void ScanWriter::stored(std::unique_ptr<TBaseFile> file, TOwnFiles* holder)
{
    // A record that was not stored is not counted; either way it is let go.
    if (file && holder && !file->IsNew())
        holder->addStored(1, file->Size);
}

void ScanWriter::flushRows()
{
    if (m_rows.empty())
        return;
    std::vector<FileRowWriter::Row> rows;
    rows.swap(m_rows);
    std::vector<RowOwner> owners;
    owners.swap(m_rowOwners);
    m_rowWriter.insert(rows);
    // Every row went in: each counts in its folder, and its record (if it came with one) goes.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (owners[i].holder)
            owners[i].holder->addStored(1, rows[i].prepared->size);
    }
}

void ScanWriter::begin()
{
    if (!m_transaction)
        m_transaction = std::make_unique<Transaction>(m_connection);
}

void ScanWriter::commit()
{
    flushRows();
    if (m_transaction) {
        m_transaction->commit();
        m_transaction.reset();
    }
    m_rowsInTransaction = 0;
}

void ScanWriter::fail(const QString& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = message;
    }
    m_failed.store(true);
    WriteLog(message);
}
