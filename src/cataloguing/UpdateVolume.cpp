#include "cataloguing/UpdateVolume.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/PixloreError.h"
#include "app/StoredDate.h"
#include "app/VolumeMark.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/VolumeWalk.h"
#include "metadata/SourceFile.h"
#include "model/DigestStore.h"
#include "model/FactsStore.h"
#include "model/Manage_Objects.h"
#include "model/ModelSql.h"
#include "model/UpdateStore.h"
#include "model/VolumeMedium.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QThreadPool>

#include <ctime>
#include <deque>
#include <optional>
#include <vector>

namespace
{

// Changed and new files whose reading may still run on the pool; beyond this the walk
// writes the oldest before it goes on, so memory stays bounded.
constexpr size_t kMaxPending = 256;

// A modification time as the catalogue stores it (local time, storedFileSeconds), made
// without a date object: every file of an unchanged volume is compared by it.
QLatin1String storedTimeText(time_t mtime, char (&out)[20])
{
    const time_t even = time_t(storedFileSeconds(qint64(mtime)));
    struct tm local {
    };
    if (!localtime_r(&even, &local))
        return QLatin1String();
    return storedDateText(local, out);
}

qint64 storedSizeOf(const WalkEntry& entry)
{
    return S_ISREG(entry.st.st_mode) ? qint64(entry.st.st_size) : 0;
}

struct StoredRow : StoredEntry {
    bool taken = false;
};

// The stored rows of one folder's files or subfolders, found by name; of two rows with one
// name (which a walk never stores) the first is matched and the other removed.
struct StoredRows {
    std::vector<StoredRow> rows;
    QHash<QString, int> byName;

    void add(StoredEntry entry)
    {
        if (!byName.contains(entry.name))
            byName.insert(entry.name, int(rows.size()));
        rows.push_back(StoredRow{std::move(entry)});
    }
    StoredRow* take(const QString& name)
    {
        const auto it = byName.constFind(name);
        if (it == byName.constEnd() || rows[size_t(*it)].taken)
            return nullptr;
        StoredRow& row = rows[size_t(*it)];
        row.taken = true;
        return &row;
    }
};

} // namespace

QString updateSummaryText(const UpdateCounts& counts)
{
    QString text = QStringLiteral("%1 added, %2 changed, %3 removed, %4 unchanged")
                       .arg(counts.added)
                       .arg(counts.changed)
                       .arg(counts.removed)
                       .arg(counts.unchanged);
    if (counts.unread > 0)
        text += QStringLiteral(", %1 could not be read and were kept").arg(counts.unread);
    return text;
}

// One run of the update: the walk, its reader pool and the rows waiting to be written.
struct TVolumeUpdater::Walk : WalkVisitor {
    struct Pending {
        std::unique_ptr<TBaseFile> file;
        bool isNew = false;
        bool factsOnly = false;  // an unchanged file read for its facts (and digest) alone
        bool digestOnly = false; // an unchanged file read for its digest alone
        std::optional<QFuture<void>> read;
    };

    Walk(TVolumeUpdater& owner, DBConnection& db, qint64 volumnID, const QString& folderPath)
        : owner(owner), db(db), store(db, volumnID), facts(db), digests(db), volumnID(volumnID),
          folderPath(folderPath)
    {
        if (owner.ReaderThreads > 0) {
            readers = std::make_unique<QThreadPool>();
            readers->setMaxThreadCount(owner.ReaderThreads);
        }
        lastProgress = std::chrono::steady_clock::now() - owner.ProgressInterval;
    }

    ~Walk() { abandonPending(); }

    void checkCancel()
    {
        if (owner.CancelRequest && owner.CancelRequest->load(std::memory_order_relaxed))
            throw CancelledError(); // unwinds the walk to run()
    }

    void report(const QByteArray& dirPath, const QByteArray& name, bool force)
    {
        if (!owner.OnProgress)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - lastProgress < owner.ProgressInterval)
            return;
        lastProgress = now;
        progress.path = fileNameText(dirPath + name);
        owner.OnProgress(progress);
    }

    void loadStored(qint64 folderID, StoredRows& files, StoredRows& folders)
    {
        for (StoredEntry& entry : store.files(folderID))
            files.add(std::move(entry));
        for (StoredEntry& entry : store.folders(folderID))
            folders.add(std::move(entry));
    }

    // What the walk knows of a folder it is in: its key (0: the volume's root), its stored
    // files and subfolders, and whether every entry of it could be read.
    struct Level {
        qint64 folderID = 0;
        QByteArray path;
        StoredRows files, folders;
        bool complete = true;
    };

    void enterLevel(const QByteArray& path, qint64 folderID, bool isNew)
    {
        levels.emplace_back();
        Level& level = levels.back();
        level.folderID = folderID;
        level.path = path;
        if (!isNew)
            loadStored(folderID, level.files, level.folders);
    }

    // Removes the rows of what the folder no longer holds; when not every entry of it could
    // be read nothing is known of what is missing, and what is stored stays.
    void leaveLevel()
    {
        const Level& level = levels.back();
        for (const StoredRow& row : level.files.rows) {
            if (row.taken)
                continue;
            if (!level.complete) {
                ++counts.unread;
                continue;
            }
            store.dropFile(row.id);
            ++counts.removed;
        }
        for (const StoredRow& row : level.folders.rows) {
            if (row.taken)
                continue;
            if (level.complete)
                dropFolder(row.id);
            else
                counts.unread += storedRowsFrom(row.id);
        }
        levels.pop_back();
    }

    // What the walk meets.
    bool stopRequested() override
    {
        checkCancel();
        return false;
    }
    void examining(const QByteArray& dirPath, const QByteArray& name) override
    {
        report(dirPath, name, false);
    }
    bool enterFolder(const QByteArray& dirPath, const WalkEntry& entry) override
    {
        ++progress.folders;
        const QString name = fileNameText(entry.name);
        const QByteArray path = dirPath + entry.name + '/';
        char buffer[20];
        const QLatin1String date = storedTimeText(entry.st.st_mtime, buffer);
        if (StoredRow* row = levels.back().folders.take(name)) {
            ++counts.unchanged;
            if (row->date != date)
                store.setFolderDate(row->id, QString(date));
            enterLevel(path, row->id, false);
            return true;
        }
        TFolder folder(db);
        folder.VolumnID = volumnID;
        folder.Name = name;
        // As when the volume was added: every folder records the volume's path.
        folder.Path = folderPath;
        folder.DateModified = storedFileTime(qint64(entry.st.st_mtime));
        folder.ParentFolderID = levels.back().folderID;
        folder.Store(WriteErrors::Throw);
        ++counts.added;
        enterLevel(path, folder.ID, true);
        return true;
    }
    void leaveFolder() override { leaveLevel(); }
    void file(const QByteArray& dirPath, const WalkEntry& entry) override
    {
        ++progress.files;
        updateFile(dirPath, entry, levels.back().folderID, levels.back().files);
    }
    // What is stored under the name stays as it is: a file, or a folder with everything
    // below it.
    void entryGone(const QByteArray& dirPath, const WalkEntry& entry) override
    {
        ++progress.errors;
        logEntryError(dirPath, entry);
        const QString name = fileNameText(entry.name);
        Level& level = levels.back();
        if (level.files.take(name))
            ++counts.unread;
        if (const StoredRow* folder = level.folders.take(name))
            counts.unread += storedRowsFrom(folder->id);
    }
    void folderError(const QByteArray& path, int error) override
    {
        ++progress.errors;
        logFolderError(path, error);
        for (Level& level : levels) {
            if (level.path == path)
                level.complete = false;
        }
    }

    void updateFile(const QByteArray& dirPath, const WalkEntry& entry, qint64 folderID,
                    StoredRows& files)
    {
        const QString name = fileNameText(entry.name);
        StoredRow* row = files.take(name);
        if (row) {
            char buffer[20];
            if (row->size == storedSizeOf(entry) &&
                row->date == storedTimeText(entry.st.st_mtime, buffer)) {
                ++counts.unchanged;
                readUnchanged(dirPath, entry, *row);
                return;
            }
        }
        Pending pending;
        pending.file = createWalkedFileRecord(dirPath, entry, db, owner.ThumbnailSize,
                                              owner.CompressionQuality);
        pending.file->VolumnID = volumnID;
        pending.file->FolderID = folderID;
        pending.file->digestReading = digestReadingFor(entry, owner.FullDigests);
        pending.isNew = row == nullptr;
        if (row)
            pending.file->ID = row->id;
        ++(row ? counts.changed : counts.added);
        queue(std::move(pending), entry);
    }

    // An unchanged file whose facts were never read (catalogued before they were kept, or by
    // readings that found fewer) is read once more for them, and one without the digest
    // asked for (catalogued before digests were kept, or without full digests) for that; its
    // row, texts and thumbnail stay. A record that would not open its file has no facts to
    // find.
    void readUnchanged(const QByteArray& dirPath, const WalkEntry& entry, const StoredRow& row)
    {
        Pending pending;
        pending.file = createWalkedFileRecord(dirPath, entry, db, owner.ThumbnailSize,
                                              owner.CompressionQuality);
        const bool wantsFacts = rereadFacts && recordOpensItsFile(*pending.file, entry);
        const DigestReading wanted = digestReadingFor(entry, owner.FullDigests);
        const bool wantsDigest =
            wanted != DigestReading::None &&
            (row.digest == StoredDigest::None ||
             (wanted == DigestReading::Full && row.digest != StoredDigest::Full));
        if (!wantsFacts && !wantsDigest)
            return;
        pending.file->ID = row.id;
        pending.file->factsOnly = wantsFacts;
        pending.factsOnly = wantsFacts;
        pending.file->digestOnly = !wantsFacts;
        pending.digestOnly = !wantsFacts;
        pending.file->digestReading = wantsDigest ? wanted : DigestReading::None;
        queue(std::move(pending), entry);
    }

    void queue(Pending pending, const WalkEntry& entry)
    {
        if (readers && readsOnPool(*pending.file, entry))
            pending.read = readOnPool(readers.get(), pending.file.get(), owner.CancelRequest);
        this->pending.push_back(std::move(pending));
        while (this->pending.size() > kMaxPending)
            writeOldest();
    }

    void writeOldest()
    {
        Pending item = std::move(pending.front());
        pending.pop_front();
        if (item.read)
            item.read->waitForFinished();
        TBaseFile& file = *item.file;
        if (!file.infoRead())
            readWalkedFile(file);
        if (file.readFailedOnIo())
            ++progress.errors;
        if (item.isNew) {
            file.Save(WriteErrors::Throw);
            return;
        }
        for (const QString& message : file.readLog())
            WriteLog(message);
        const qint64 id = file.ID;
        if (item.factsOnly || item.digestOnly) {
            if (item.factsOnly) {
                facts.replace(id, file.facts);
                ++factsRead;
            }
            // A digest that could not be made now leaves the stored one.
            if (!file.digest.isEmpty())
                digests.replace(id, file.Size, file.digest);
            return;
        }
        facts.replace(id, file.facts);
        digests.replace(id, file.Size, file.digest);
        store.rewriteFile(RereadFileRow{id, file.Size, dateParam(file.DateModified), file.FileType,
                                        file.FileInfo, file.ExtraInfo});
        store.dropThumbnail(id);
        // As for a new row: a thumbnail that cannot be stored costs only the picture.
        try {
            Savepoint alone(db);
            if (auto* image = imageRecord(file))
                image->SaveThumbnail();
            else if (auto* media = mediaRecord(file))
                media->SaveThumbnail();
            alone.release();
        } catch (const std::exception& e) {
            WriteLog(QString::fromUtf8(e.what()));
        }
    }

    void writePending()
    {
        while (!pending.empty())
            writeOldest();
    }

    // Waits for the readings still running (they use their records) and drops the rows.
    void abandonPending()
    {
        for (Pending& item : pending) {
            if (item.read)
                item.read->waitForFinished();
        }
        pending.clear();
        if (readers)
            readers->waitForDone();
    }

    // The rows of a folder and of everything below it.
    int storedRowsFrom(qint64 folderID)
    {
        int rows = 0;
        for (const qint64 id : store.subtree(folderID))
            rows += 1 + int(store.fileCount(id));
        return rows;
    }

    // Removes a folder's row with every folder and file below it.
    void dropFolder(qint64 folderID)
    {
        for (const qint64 id : store.subtree(folderID)) {
            counts.removed += 1 + int(store.fileCount(id));
            store.dropFolder(id);
        }
    }

    TVolumeUpdater& owner;
    DBConnection& db;
    UpdateStore store;
    FactsStore facts;
    DigestStore digests;
    bool rereadFacts = false; // the volume's facts are older than today's readings
    int factsRead = 0;
    const qint64 volumnID;
    const QString folderPath;
    std::unique_ptr<QThreadPool> readers;
    std::deque<Pending> pending;
    std::vector<Level> levels; // the folders the walk is in, the volume's root first
    std::chrono::steady_clock::time_point lastProgress;
    ScanProgress progress;
    UpdateCounts counts;
};

TVolumeUpdater::TVolumeUpdater(DBConnection& connection, qint64 volumnID)
    : m_connection(connection), m_volumnID(volumnID)
{
}

TVolumeUpdater::~TVolumeUpdater() = default;

TVolumeUpdater::Outcome TVolumeUpdater::Execute()
{
    auto fail = [this](const QString& message) {
        Error = message;
        WriteLog(message);
        return Outcome::Failed;
    };
    QString storedPath;
    try {
        const std::optional<StoredVolume> volume = UpdateStore(m_connection, m_volumnID).volume();
        if (!volume)
            return fail(QStringLiteral("There is no volume %1.").arg(m_volumnID));
        VolumnName = volume->name;
        storedPath = volume->path;
    } catch (const SqlError& e) {
        return fail(e.message());
    }
    // A stored path writes the bytes of a name that is not UTF-8 as \xHH (fileNameText).
    const QString root = RootPath.isEmpty() ? fileNameFromText(storedPath) : RootPath;
    if (root.isEmpty() || pathKindOf(root) != PathKind::Folder)
        return fail(QStringLiteral("%1 is not a folder that can be read.").arg(fileNameText(root)));
    // An empty mount point where the disc used to be, or another disc, would look like a
    // volume whose every file was deleted.
    const MediumPlace here = PlaceOf(root);
    try {
        const MediumPlace stored = storedVolumeMedium(m_connection, m_volumnID);
        const QString change = mediumChangeText(stored, here, root, VolumnName);
        if (!change.isEmpty())
            return fail(change);
    } catch (const SqlError& e) {
        return fail(e.message());
    }

    QByteArray rootBytes = encodeFileName(root);
    if (!rootBytes.endsWith('/'))
        rootBytes.append('/');
    m_walk = std::make_unique<Walk>(*this, m_connection, m_volumnID, fileNameFromText(storedPath));
    Outcome outcome = Outcome::Done;
    try {
        Transaction transaction(m_connection);
        ensureFactsTables(m_connection);
        ensureDigestsTable(m_connection);
        m_walk->rereadFacts = m_walk->facts.volumeVersion(m_volumnID) < kFactsVersion;
        m_walk->enterLevel(rootBytes, 0, false);
        if (!walkDirectoryTree(rootBytes, *m_walk))
            throw PixloreError(ErrorKind::Io, QStringLiteral("%1 cannot be read.").arg(root));
        m_walk->leaveLevel();
        m_walk->writePending();
        m_walk->checkCancel(); // a cancel that came after the last entry still counts
        recordVolumeMedium(m_connection, m_volumnID, here);
        m_walk->facts.setVolumeVersion(m_volumnID, kFactsVersion);
        transaction.commit();
    } catch (const CancelledError&) {
        outcome = Outcome::Cancelled;
    } catch (const SqlError& e) {
        outcome = fail(e.message() + QLatin1Char('\n') + e.sql());
    } catch (const std::exception& e) {
        outcome = fail(QString::fromUtf8(e.what()));
    }
    m_walk->abandonPending();
    Progress = m_walk->progress;
    m_walk->report(rootBytes, QByteArray(), true);
    if (outcome == Outcome::Done) {
        Counts = m_walk->counts;
        WriteLog(
            QStringLiteral("Volume %1 updated: %2").arg(VolumnName, updateSummaryText(Counts)));
        if (m_walk->factsRead > 0)
            WriteLog(QStringLiteral("The facts of %1 unchanged files of volume %2 were read "
                                    "for searching.")
                         .arg(m_walk->factsRead)
                         .arg(VolumnName));
    } else if (outcome == Outcome::Cancelled) {
        WriteLog(QStringLiteral("The update of volume %1 was cancelled; it was left as it was.")
                     .arg(VolumnName));
    }
    m_walk.reset();
    return outcome;
}

UpdateVolumeJob::UpdateVolumeJob(DBConnection& connection, qint64 volumnID, const QString& rootPath,
                                 const ScanSettings& settings, QObject* parent)
    : VolumeJob(settings, parent), m_connection(connection), m_volumnID(volumnID),
      m_rootPath(rootPath), m_databasePath(connection.path())
{
}

UpdateVolumeJob::~UpdateVolumeJob()
{
    stopThread();
}

bool UpdateVolumeJob::start()
{
    try {
        const std::optional<StoredVolume> volume = UpdateStore(m_connection, m_volumnID).volume();
        if (!volume)
            return false;
        m_mark = std::make_unique<VolumeMark>(m_connection, m_volumnID);
        if (!m_mark->held()) {
            m_mark.reset();
            m_startError = volumeBusyText(volume->name);
            WriteLog(m_startError);
            return false;
        }
    } catch (const SqlError& e) {
        m_mark.reset();
        m_startError = e.message();
        WriteLog(m_startError);
        return false;
    }
    startWalk(QStringLiteral("volume update"));
    return true;
}

void UpdateVolumeJob::walk()
{
    UpdateVolumeResult result;
    DBConnection connection;
    try {
        connection.open(m_databasePath);
    } catch (const SqlError& e) {
        result.error = e.message();
        WriteLog(result.error);
        QMutexLocker lock(&m_mutex);
        m_result = result;
        return;
    }
    TVolumeUpdater updater(connection, m_volumnID);
    updater.RootPath = m_rootPath;
    updater.CancelRequest = &cancelRequest();
    updater.ReaderThreads = settings().readerThreads;
    updater.ThumbnailSize = settings().thumbnailSize;
    updater.CompressionQuality = settings().compressionQuality;
    updater.FullDigests = settings().fullDigests;
    updater.OnProgress = [this](const ScanProgress& p) { setProgress(p); };
    if (settings().holdAtFile > 0)
        updater.ProgressInterval = {};
    const TVolumeUpdater::Outcome outcome = updater.Execute();
    result.cancelled = outcome == TVolumeUpdater::Outcome::Cancelled;
    result.error = updater.Error;
    result.counts = updater.Counts;
    result.progress = ScanProgress{progress().path, updater.Progress.folders,
                                   updater.Progress.files, updater.Progress.errors};
    setProgress(result.progress);
    QMutexLocker lock(&m_mutex);
    m_result = result;
}

UpdateVolumeResult UpdateVolumeJob::finish(TVolumn* reload)
{
    wait();
    UpdateVolumeResult result;
    {
        QMutexLocker lock(&m_mutex);
        result = m_result;
    }
    if (reload && !result.cancelled && result.error.isEmpty())
        reload->SetID(reload->ID);
    m_mark.reset();
    return result;
}
