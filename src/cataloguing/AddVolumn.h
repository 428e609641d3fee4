#pragma once

#include "cataloguing/VolumnJob.h"

#include <QString>

class DBConnection;
class TVolumn;

// Reads the medium behind `path` into a new volume: its name is the volume label, or the
// last component of the path when there is none; its serial number and drive type; its
// path with a trailing separator. The description is cleared.
void ReadVolumnMedium(TVolumn& volumn, const QString& path);

// How adding a volume ended.
struct AddVolumnResult {
    bool cancelled = false; // the volume's row is gone and the object must be released
    QString error;          // a catalogue write failed and ended the walk early
    ScanProgress counts;    // the final counters
};

// Adding one volume: its row is stored on the caller's connection, then its path is walked
// on a worker thread (see VolumnJob). The desktop's progress dialog and pixlore-cli both run
// it.
//
//   AddVolumnJob job(session.connection(), volumn);
//   if (job.start()) { ... poll job.progress(), job.cancel() ...; job.wait(); }
//   AddVolumnResult r = job.finish();
class AddVolumnJob : public VolumnJob
{
    Q_OBJECT
public:
    AddVolumnJob(DBConnection& connection, TVolumn& volumn, QObject* parent = nullptr);
    ~AddVolumnJob() override;

    // Rows per transaction of the walk.
    int batchSize = 2000;

    // Stores the volume's row and starts the walk. False when the row could not be stored
    // (the database layer has reported it); nothing runs then.
    bool start() override;
    // Called once the walk has ended, on the caller's thread: hands the filled volume back
    // to the caller's connection, or deletes the volume's row after a cancel.
    AddVolumnResult finish();

private:
    void walk() override;

    DBConnection& m_connection;
    TVolumn& m_volumn;
    QString m_databasePath;
    QString m_error;
    bool m_cancelled = false;
};
