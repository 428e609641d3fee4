#include "cataloguing/Manage_Volumn.h"

#include "app/DataProvider.h"
#include "app/Log.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/ScanWriter.h"
#include "metadata/SourceFile.h"
#include "model/Manage_Objects.h"

#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <typeinfo>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{

QString shortened(const QString& path, int limit, int tail)
{
    if (path.size() <= limit)
        return path;
    return path.left(17) + QStringLiteral("...") + path.right(tail);
}

// Modification times are kept at two-second resolution: seconds are always even.
QDateTime lastWriteTime(time_t mtime)
{
    const qint64 secs = qint64(mtime);
    const qint64 even = secs - (((secs % 2) + 2) % 2);
    return QDateTime::fromSecsSinceEpoch(even, Qt::LocalTime);
}

} // namespace

QString shortVolumnPathText(const QString& path)
{
    return shortened(path, 52, 32);
}

QString shortStatusPathText(const QString& path)
{
    return shortened(path, 70, 50);
}

struct TVolumnPopulator::DirEntry {
    QByteArray name;
    struct stat st;
};

TVolumnPopulator::TVolumnPopulator(const QString& rootPath, DBConnection& connection)
    : Connection(connection), RootPath(rootPath)
{
}

TVolumnPopulator::~TVolumnPopulator() = default;

bool TVolumnPopulator::stopped()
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
    m_writer = std::make_unique<ScanWriter>(Connection, BatchSize, ErrorCount);
    m_lastProgress = std::chrono::steady_clock::now() - ProgressInterval;

    QByteArray root = encodeFileName(RootPath);
    if (!root.endsWith('/'))
        root.append('/');
    scanFolder(root, nullptr);
    stopped(); // take in a cancel that came after the last entry

    m_writer->finish(Cancelled.load());
    FatalError = m_writer->error();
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

namespace
{

// Reads a directory's entries with their status, then closes it: the walk holds no
// descriptor while it descends. Statting through the open directory spares the kernel a
// walk of the whole path for every entry.
struct ListedEntry {
    QByteArray name;
    struct stat st;
    bool statted = false;
};

bool listDirectory(const QByteArray& dirPath, std::vector<ListedEntry>& entries)
{
    DIR* dir = opendir(dirPath.constData());
    if (!dir)
        return false;
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        ListedEntry listed;
        listed.name = QByteArray(entry->d_name);
        listed.statted = fstatat(fd, entry->d_name, &listed.st, AT_SYMLINK_NOFOLLOW) == 0;
        entries.push_back(std::move(listed));
    }
    closedir(dir);
    return true;
}

} // namespace

void TVolumnPopulator::scanFolder(const QByteArray& dirPath, TFolder* parent)
{
    std::vector<ListedEntry> listed;
    if (!listDirectory(dirPath, listed))
        return; // the folder stays recorded, with nothing inside
    for (ListedEntry& item : listed) {
        if (stopped())
            return;
        reportProgress(dirPath, item.name, false);
        if (!item.statted) {
            ++ErrorCount; // gone since the listing
            continue;
        }
        DirEntry entry;
        entry.name = std::move(item.name);
        entry.st = item.st;
        if (S_ISLNK(entry.st.st_mode)) {
            // A link is catalogued as what it names, unless that is a directory.
            if (stat((dirPath + entry.name).constData(), &entry.st) != 0) {
                ++ErrorCount;
                continue;
            }
            if (S_ISDIR(entry.st.st_mode))
                continue;
        }
        if (S_ISDIR(entry.st.st_mode))
            handleFolder(dirPath, entry, parent);
        else
            handleFile(dirPath, entry, parent);
    }
}

void TVolumnPopulator::handleFolder(const QByteArray& dirPath, const DirEntry& entry,
                                    TFolder* parent)
{
    auto folder = std::make_unique<TFolder>(Connection);
    folder->VolumnID = Volumn->ID;
    folder->Name = fileNameText(entry.name);
    // Every folder records the walk's root path, not its own location.
    folder->Path = RootPath;
    folder->DateModified = lastWriteTime(entry.st.st_mtime);
    ++FolderCount;
    TFolder& stored =
        parent ? parent->addSubFolder(std::move(folder)) : Volumn->addFolder(std::move(folder));
    ScanItem item;
    item.folder = &stored;
    item.parent = parent;
    m_writer->push(std::move(item));
    scanFolder(dirPath + entry.name + '/', &stored);
}

void TVolumnPopulator::handleFile(const QByteArray& dirPath, const DirEntry& entry, TFolder* parent)
{
    try {
        // Names are stored as text, bytes that are not UTF-8 written as \xHH; the readers
        // open the file by its exact bytes.
        const QString name = fileNameText(entry.name);
        // FIFOs, sockets and devices get a plain record: reading one could block forever.
        const bool regular = S_ISREG(entry.st.st_mode);
        std::unique_ptr<TBaseFile> file =
            regular ? CreateFileObject(name, Connection) : std::make_unique<TFile>(Connection);
        file->Name = name;
        file->SetSize(regular ? qint64(entry.st.st_size) : 0);
        file->DateModified = lastWriteTime(entry.st.st_mtime);
        file->VolumnID = Volumn->ID;
        file->FullPath = decodeFileName(dirPath + entry.name);
        if (auto* image = dynamic_cast<TEXIFFile*>(file.get())) {
            image->ThumbnailSize = ThumbnailSize;
            image->CompressionQuality = CompressionQuality;
        }
        TBaseFile& stored =
            parent ? parent->addFile(std::move(file)) : Volumn->addFile(std::move(file));
        ++FileCount;

        ScanItem item;
        item.file = &stored;
        item.parent = parent;
        // The kinds that open their file read on the pool; a plain record only needs its type
        // text, made here while the writer thread stores the rows before it.
        if (m_readers && regular && typeid(stored) != typeid(TFile)) {
            TBaseFile* target = &stored;
            // A cancel stops the reading of a file at its next read, and the files still
            // queued then are not opened at all.
            const std::atomic<bool>* cancel = CancelRequest ? CancelRequest : &Cancelled;
            item.read = QtConcurrent::run(m_readers.get(), [target, cancel] {
                ReadCancelScope scope(cancel);
                target->readInfoGuarded();
            });
        } else if (typeid(stored) == typeid(TFile)) {
            stored.readInfoGuarded();
            item.prepared = prepareFileRow(stored);
        }
        m_writer->push(std::move(item));
    } catch (const std::exception&) {
        ++ErrorCount; // the record could not be made; the walk goes on
    }
}
