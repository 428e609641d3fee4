#include "cataloguing/Manage_Volumn.h"

#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/SystemError.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/ScanWriter.h"
#include "cataloguing/VolumeWalk.h"
#include "metadata/SourceFile.h"
#include "model/Manage_Objects.h"

#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <vector>

namespace
{

QString shortened(const QString& path, int limit, int tail)
{
    if (path.size() <= limit)
        return path;
    return path.left(17) + QStringLiteral("...") + path.right(tail);
}

} // namespace

QString shortVolumePathText(const QString& path)
{
    return shortened(path, 52, 32);
}

QString shortStatusPathText(const QString& path)
{
    return shortened(path, 70, 50);
}

TVolumnPopulator::TVolumnPopulator(const QString& rootPath, DBConnection& connection)
    : Connection(connection), RootPath(rootPath)
{
}

TVolumnPopulator::~TVolumnPopulator() = default;

bool TVolumnPopulator::stopRequested()
{
    if (CancelRequest && CancelRequest->load(std::memory_order_relaxed))
        Cancelled.store(true);
    return Cancelled.load(std::memory_order_relaxed) || (m_writer && m_writer->failed());
}

void TVolumnPopulator::Execute()
{
    if (!Volumn)
        return;
    if (ReaderThreads > 0) {
        m_readers = std::make_unique<QThreadPool>();
        m_readers->setMaxThreadCount(ReaderThreads);
    }
    m_writer =
        std::make_unique<ScanWriter>(Connection, Volumn->ID, BatchSize, ErrorCount, DigestRunRows);
    m_lastProgress = std::chrono::steady_clock::now() - ProgressInterval;

    QByteArray root = encodeFileName(RootPath);
    if (!root.endsWith('/'))
        root.append('/');
    m_parents.assign(1, nullptr);
    const bool rootRead = walkDirectoryTree(root, *this);
    stopRequested(); // take in a cancel that came after the last entry

    m_writer->finish(Cancelled.load() || !rootRead);
    FatalError = m_writer->error();
    // A root that cannot be opened holds nothing the walk could see: an empty volume would
    // pass for the disc's contents.
    if (!rootRead && FatalError.isEmpty())
        FatalError = QStringLiteral("%1 cannot be read: %2")
                         .arg(fileNameText(root), systemErrorText(m_lastFolderError));
    m_writer.reset();
    if (m_readers)
        m_readers->waitForDone();
    reportProgress(root, QByteArray(), true);
}

void TVolumnPopulator::reportProgress(const QByteArray& dirPath, const QByteArray& name, bool force)
{
    if (!OnProgress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastProgress < ProgressInterval)
        return;
    m_lastProgress = now;
    OnProgress(ScanProgress{fileNameText(dirPath + name), FolderCount.load(), FileCount.load(),
                            ErrorCount.load()});
}

void TVolumnPopulator::waitForReadSlot()
{
    std::unique_lock<std::mutex> lock(m_readsMutex);
    m_readFinished.wait(lock, [this] { return m_pendingReads < MaxPendingReads; });
    ++m_pendingReads;
}

void TVolumnPopulator::readDone()
{
    {
        std::lock_guard<std::mutex> lock(m_readsMutex);
        --m_pendingReads;
    }
    m_readFinished.notify_one();
}

void TVolumnPopulator::examining(const QByteArray& dirPath, const QByteArray& name)
{
    reportProgress(dirPath, name, false);
}

void TVolumnPopulator::entryGone(const QByteArray& dirPath, const WalkEntry& entry)
{
    ++ErrorCount;
    logEntryError(dirPath, entry);
}

void TVolumnPopulator::folderError(const QByteArray& path, int error)
{
    ++ErrorCount;
    m_lastFolderError = error;
    logFolderError(path, error);
}

bool TVolumnPopulator::enterFolder(const QByteArray&, const WalkEntry& entry)
{
    TFolder* parent = m_parents.back();
    auto folder = std::make_unique<TFolder>(Connection);
    folder->VolumnID = Volumn->ID;
    folder->Name = fileNameText(entry.name);
    // Every folder records the walk's root path, not its own location.
    folder->Path = RootPath;
    folder->DateModified = storedFileTime(qint64(entry.st.st_mtime));
    ++FolderCount;
    TFolder& stored =
        parent ? parent->addSubFolder(std::move(folder)) : Volumn->addFolder(std::move(folder));
    ScanItem item;
    item.folder = &stored;
    item.parent = parent;
    m_writer->push(std::move(item));
    m_parents.push_back(&stored);
    return true;
}

void TVolumnPopulator::leaveFolder()
{
    m_parents.pop_back();
}

void TVolumnPopulator::file(const QByteArray& dirPath, const WalkEntry& entry)
{
    TFolder* parent = m_parents.back();
    try {
        std::unique_ptr<TBaseFile> file =
            createWalkedFileRecord(dirPath, entry, Connection, ThumbnailSize, CompressionQuality);
        file->VolumnID = Volumn->ID;
        file->digestReading = digestReadingFor(entry, FullDigests);
        const bool onPool = m_readers && readsOnPool(*file, entry);
        ++FileCount;

        ScanItem item;
        TBaseFile& stored = *file;
        item.file = &stored;
        item.ownedFile = std::move(file);
        item.holder = parent ? &parent->ownFiles() : &Volumn->ownFiles();
        item.parent = parent;
        // The media records and large files read on the pool; a plain record needs only its
        // type text and, for a small file, its digest of one read, made here while the
        // writer thread stores the rows before it.
        if (onPool) {
            waitForReadSlot();
            item.read =
                readOnPool(m_readers.get(), &stored, CancelRequest ? CancelRequest : &Cancelled,
                           [this] { readDone(); });
        } else if (stored.kind() == FileKind::Plain) {
            readWalkedFile(stored, entry);
            item.prepared = prepareFileRow(stored);
            // The encoded row is all the writer needs, unless the reading has something to
            // log (written with the row, in scan order) or facts to store beside it.
            if (stored.readLog().isEmpty() && stored.facts.isEmpty() &&
                FileRowWriter::canBatch(stored)) {
                item.file = nullptr;
                item.ownedFile.reset();
            }
        }
        m_writer->push(std::move(item));
    } catch (const std::exception&) {
        ++ErrorCount; // the record could not be made; the walk goes on
    }
}
