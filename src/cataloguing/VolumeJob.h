#pragma once

#include "cataloguing/Manage_Volumn.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class TPixlorePreferences;

// How a scan runs, fixed when its job is made: the walk reads it on its own thread, so
// nothing in it changes once the job exists.
struct ScanSettings {
    // Threads reading files (one per core).
    int readerThreads = QThread::idealThreadCount();
    // Thumbnails made from an image's pixels: longest side and JPEG quality.
    int thumbnailSize = 160;
    int compressionQuality = 70;
    // Rows per transaction while a volume is added (an update writes in one).
    int batchSize = 2000;

    // The preferences' ThumbnailSize and CompressionQuality; the rest as above.
    static ScanSettings fromPreferences(const TPixlorePreferences& preferences);
};

// A walk of a volume (adding or updating it) on a worker thread with a connection of its
// own, while the caller's thread shows progress and takes a cancel. The scan progress dialog
// and pixlore-cli run every kind alike:
//
//   if (job.start()) { ... poll job.progress(), job.cancel() ...; job.wait(); }
//   auto result = job.finish();   // the kind's own result, on the caller's thread
//
// Threads: the job belongs to the thread that made it (the owner: the GUI thread, or the
// command line's main thread); start, wait, finish and the destructor are called there,
// walkEnded arrives there. walk() runs on the job's own worker thread with its own
// connection, and reads only what was fixed before it started (the settings and the kind's
// own input); cancel(), progress() and settings() may be called from any thread. Results cross back
// under m_mutex and are taken by finish() on the owner's thread once the walk has ended.
// The walk may put a message or a question through the message sink, which on the desktop
// waits for the GUI thread: so wait() and the destructor, called on the owner's thread,
// keep serving that thread's events until the walk has ended, and a question is answered
// while the owner waits.
class VolumeJob : public QObject
{
    Q_OBJECT
public:
    ~VolumeJob() override;

    // Stores what the walk needs and starts it. False when it cannot start (the reason has
    // been reported); nothing runs then.
    virtual bool start() = 0;
    bool isRunning() const;
    // Asks the walk to stop at its next entry; from any thread.
    void cancel();
    // Waits for the walk; false when `ms` passed first (a negative value waits for good).
    // On the owner's thread it serves that thread's events meanwhile (see above).
    bool wait(int ms = -1);
    // The latest counters and entry; safe from any thread.
    ScanProgress progress() const;
    const ScanSettings& settings() const { return m_settings; }

Q_SIGNALS:
    // Emitted on the caller's thread when the walk has ended; call finish() then.
    void walkEnded();

protected:
    VolumeJob(const ScanSettings& settings, QObject* parent);
    // Runs walk() on a thread named `name`.
    void startWalk(const QString& name);
    // Cancels and waits for the walk; a kind's destructor calls it while walk() still exists.
    void stopWalk();
    virtual void walk() = 0;
    void setProgress(const ScanProgress& progress);
    const std::atomic<bool>& cancelRequest() const { return m_cancel; }

    // Guards what the walk hands back to the caller's thread.
    mutable QMutex m_mutex;

private:
    const ScanSettings m_settings;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    ScanProgress m_progress;
};
