#pragma once

#include "cataloguing/VolumeJob.h"

#include <QString>

#include <memory>

class DBConnection;
class TVolumn;
class VolumeMark;

// Reads the medium behind `path` into a new volume: its name is the volume label, or the
// last component of the path when there is none; its serial number and drive type; its
// path with a trailing separator. The description is cleared.
void readVolumeMedium(TVolumn& volumn, const QString& path);

// How adding a volume ended.
struct AddVolumeResult {
    bool cancelled = false; // the user cancelled
    QString error; // a catalogue write failed and ended the walk early, or the root was unreadable
    // The scan did not finish (cancelled or ended by an error): the volume's row has been
    // deleted, or will be at the next start when it could not be now, and the object must be
    // released. Nothing that could pass for the whole volume stays.
    bool discarded = false;
    ScanProgress counts; // the final counters
};

// Adding one volume: its row is stored on the caller's connection, then its path is walked
// on a worker thread (see VolumeJob). The desktop's progress dialog and pixlore-cli both run
// it.
//
//   AddVolumeJob job(session.connection(), volumn, ScanSettings::fromPreferences(prefs));
//   if (job.start()) { ... poll job.progress(), job.cancel() ...; ended() or job.wait() }
//   AddVolumeResult r = job.finish();
//
// Threads: as VolumeJob; the connection and the volume are the owner's. From start() until
// the walk has ended the walk fills the volume with its folders, and the owner leaves the
// volume alone (it may poll progress() meanwhile). The folders are built on the walk's own
// connection and go over to the owner's connection as the walk ends, before the walk's
// connection closes: nothing the walk built ever refers to a connection that is gone.
class AddVolumeJob : public VolumeJob
{
    Q_OBJECT
public:
    AddVolumeJob(DBConnection& connection, TVolumn& volumn,
                 const ScanSettings& settings = ScanSettings(), QObject* parent = nullptr);
    ~AddVolumeJob() override;

    // Stores the volume's row, marked as a scan that has not finished and as being worked on
    // here (VolumeMark, held on the caller's connection until finish()), and starts the walk.
    // False when the row could not be stored; nothing runs then, and startError() says why.
    bool start() override;
    // Called once the walk has ended, on the caller's thread: says how it ended, deletes the
    // volume's row when the scan did not finish, and lets go of the volume's mark.
    AddVolumeResult finish();

private:
    void walk() override;

    DBConnection& m_connection;
    TVolumn& m_volumn;
    std::unique_ptr<VolumeMark> m_mark;
    QString m_databasePath;
    QString m_error;
    bool m_cancelled = false;
};
