#pragma once

#include "cataloguing/Manage_Volumn.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

class DBConnection;
class QThread;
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
// on a worker thread with a connection of its own, while the caller's thread stays free to
// show progress and take a cancel. The desktop's progress dialog and pixlore-cli both run it.
//
//   AddVolumnJob job(session.connection(), volumn);
//   if (job.start()) { ... poll job.progress(), job.cancel() ...; job.wait(); }
//   AddVolumnResult r = job.finish();
class AddVolumnJob : public QObject
{
    Q_OBJECT
public:
    AddVolumnJob(DBConnection& connection, TVolumn& volumn, QObject* parent = nullptr);
    ~AddVolumnJob() override;

    // Reader threads and batch size of the walk (defaults suit two cores).
    int readerThreads = 2;
    int batchSize = 2000;
    // Thumbnails made from an image's pixels (the settings' ThumbnailSize and
    // CompressionQuality).
    int thumbnailSize = 160;
    int compressionQuality = 70;

    // Stores the volume's row and starts the walk. False when the row could not be stored
    // (the database layer has reported it); nothing runs then.
    bool start();
    bool isRunning() const;
    // Asks the walk to stop at its next entry.
    void cancel();
    // Waits for the walk; false when `ms` passed first (a negative value waits for good).
    bool wait(int ms = -1);
    // Called once the walk has ended, on the caller's thread: hands the filled volume back
    // to the caller's connection, or deletes the volume's row after a cancel.
    AddVolumnResult finish();

    // The latest counters and entry; safe from any thread.
    ScanProgress progress() const;

Q_SIGNALS:
    // Emitted on the caller's thread when the walk has ended; call finish() then.
    void walkEnded();

private:
    void walk();

    DBConnection& m_connection;
    TVolumn& m_volumn;
    QString m_databasePath;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    mutable QMutex m_mutex;
    ScanProgress m_progress;
    QString m_error;
    bool m_cancelled = false;
};
