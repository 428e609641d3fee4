#pragma once

#include "app/MountTable.h"
#include "cataloguing/VolumeJob.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class DBConnection;
class TVolumn;
class VolumeMark;

// What an update did, in files and folders: rows added; file rows read again because the
// file's size or modification time changed; rows removed (with everything below a removed
// folder); rows kept as they were. A folder that stays a folder is kept, even when its own
// date moved (it moves with every entry added or removed inside, which are counted there).
// Rows of entries that could not be examined (their status or their folder could not be
// read) are kept, counted with everything stored below them.
struct UpdateCounts {
    int added = 0;
    int changed = 0;
    int removed = 0;
    int unchanged = 0;
    int unread = 0;
};

// "N added, M changed, K removed, U unchanged", and ", R could not be read and were kept"
// when some could not.
QString updateSummaryText(const UpdateCounts& counts);

// Brings the stored rows of one catalogued volume in line with what its disc holds now, on
// the given connection and the calling thread.
//
// The walk takes the same entries as adding a volume (see VolumeWalk.h). Entries are
// matched to stored rows by their path below the root: a file whose size and modification
// time are unchanged keeps its row, key, texts, description and thumbnail and is not opened;
// a changed file is read again (texts and thumbnail) and keeps its key and description; new
// folders and files are added, rows of vanished ones removed with their thumbnails; folders
// keep their descriptions. The typed facts of new and changed files are stored with their
// rows; when the volume's facts are older than today's readings (kFactsVersion), unchanged
// files that are read for their contents are read once more for their facts alone, and the
// volume then records today's version, so that this happens once. Content digests go the
// same way: new and changed files get new ones (FullDigests: of their whole content), and an
// unchanged file without the digest asked for (catalogued before digests were kept, or
// without full digests when they are asked for now) is read for it alone. An entry that changed
// kind (a folder now a file of that name) is removed and added. What could not be examined
// is never taken for gone: an entry whose status cannot be read keeps its rows, and so does
// whatever a folder that cannot be listed held; each is logged and counted as an error.
//
// Nothing is changed, and the update fails saying why, when the root is not the medium the
// volume was catalogued from (mediumChangeText): an empty mount point where the medium was
// mounted, another medium, another device or filesystem type.
//
// Everything happens in one transaction: a cancelled or failed update, or a process killed
// at any moment, leaves the volume as it was. Only one folder's stored rows per level of the
// walk are held at a time, so memory does not grow with the size of the volume.
//
// Threads: Execute() runs on the calling thread, which must own the connection; changed and
// new files are read on a pool of ReaderThreads that touch only the records they are given,
// never the connection. The fields are set before Execute() and read back after it; only
// *CancelRequest may change meanwhile, from any thread. OnProgress is called on the calling
// thread.
class TVolumeUpdater
{
public:
    TVolumeUpdater(DBConnection& connection, qint64 volumnID);
    ~TVolumeUpdater();
    TVolumeUpdater(const TVolumeUpdater&) = delete;
    TVolumeUpdater& operator=(const TVolumeUpdater&) = delete;

    enum class Outcome { Done, Cancelled, Failed };
    Outcome Execute();

    // Where to walk; empty: the volume's stored path (a disc now mounted elsewhere is walked
    // where it is now).
    QString RootPath;
    // Set to cancel; the walk notices it at its next entry.
    const std::atomic<bool>* CancelRequest = nullptr;
    // Called on the walking thread: folders and files examined, entries that could not be
    // taken; at most every ProgressInterval, and once more at the end.
    ScanProgressCallback OnProgress;
    std::chrono::milliseconds ProgressInterval{40};
    // Threads reading changed and new files; 0 reads them on the walking thread.
    int ReaderThreads = 2;
    int ThumbnailSize = 160;
    int CompressionQuality = 70;
    // Whether the files read are digested whole, not only by their size and two ends.
    bool FullDigests = false;
    // The medium place of a path (the mount table's, unless replaced).
    std::function<MediumPlace(const QString&)> PlaceOf = [](const QString& path) {
        return mediumPlaceOf(path);
    };

    UpdateCounts Counts;   // valid after Done
    ScanProgress Progress; // the last counters
    QString Error;         // why it failed (also logged)
    QString VolumnName;

private:
    struct Walk;
    std::unique_ptr<Walk> m_walk;
    DBConnection& m_connection;
    qint64 m_volumnID;
};

// How an update ended.
struct UpdateVolumeResult {
    bool cancelled = false; // nothing was changed
    QString error;          // the update failed; nothing was changed
    UpdateCounts counts;    // what changed (when neither of the above)
    ScanProgress progress;  // the final counters
};

// Updating one volume on a worker thread (see VolumeJob), as AddVolumeJob adds one; the
// scan progress dialog and pixlore-cli run either.
//
//   UpdateVolumeJob job(session.connection(), volumnID, pathOrEmpty, settings);
//   if (job.start()) { ... poll job.progress(), job.cancel() ...; ended() or job.wait() }
//   UpdateVolumeResult r = job.finish(&volumnObject);
//
// Threads: as VolumeJob. The walk works on the volume's rows through its own connection and
// builds no object the owner keeps; the owner's volume object is read again by finish(), on
// the owner's thread and connection.
class UpdateVolumeJob : public VolumeJob
{
    Q_OBJECT
public:
    UpdateVolumeJob(DBConnection& connection, qint64 volumnID, const QString& rootPath = QString(),
                    const ScanSettings& settings = ScanSettings(), QObject* parent = nullptr);
    ~UpdateVolumeJob() override;

    // Marks the volume as being worked on here (VolumeMark, held on the caller's connection
    // until finish()) and starts the walk. False when there is no such volume, or when another
    // desktop has marked it (startError() says so).
    bool start() override;
    // Called once the walk has ended, on the caller's thread. When a volume object is given
    // and the update went through, its folders and totals are read again on the caller's
    // connection. Lets go of the volume's mark.
    UpdateVolumeResult finish(TVolumn* reload = nullptr);

private:
    void walk() override;

    DBConnection& m_connection;
    qint64 m_volumnID;
    std::unique_ptr<VolumeMark> m_mark;
    QString m_rootPath;
    QString m_databasePath;
    UpdateVolumeResult m_result;
};
