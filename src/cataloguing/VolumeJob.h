#pragma once

#include "app/Job.h"
#include "cataloguing/Manage_Volumn.h"

#include <QMutex>
#include <QString>
#include <QThread>

class TPixlorePreferences;

// How a scan runs, fixed when its job is made: the walk reads it on its own thread, so
// nothing in it changes once the job exists.
struct ScanSettings {
    // Threads reading files (one per core).
    int readerThreads = QThread::idealThreadCount();
    // Thumbnails made from an image's pixels: longest side and JPEG quality.
    int thumbnailSize = 160;
    int compressionQuality = 70;
    // Digest every file's whole content, not only its size and two ends (the scan's "full
    // digests" option): duplicates are then known for certain, at the cost of reading all.
    bool fullDigests = false;
    // Rows per transaction while a volume is added (an update writes in one).
    int batchSize = 2000;
    // Digests an add holds before it stores them, a run at a time (HeldDigests).
    size_t digestRunRows = HeldDigests::kRunRows;
    // For tests: above 0, the walk stops once it has counted this many files and waits there
    // until it is cancelled, so that a cancel always comes while it runs. Set from the
    // environment's PIXLORE_HOLD_SCAN_AT_FILE for the programs run by the tests.
    int holdAtFile = 0;

    // The preferences' ThumbnailSize, CompressionQuality and FullDigests, the hold of the
    // environment; the rest as above.
    static ScanSettings fromPreferences(const TPixlorePreferences& preferences);
};

// A walk of a volume (adding or updating it) as a job (see Job) with a connection of its own,
// while the owner's thread shows progress and takes a cancel. The scan progress dialog and
// pixlore-cli run every kind alike:
//
//   if (job.start()) { ... poll job.progress(), job.cancel() ...; ended() or job.wait() }
//   auto result = job.finish();   // the kind's own result, on the owner's thread
//
// Threads: as Job. walk() runs on the job's thread with its own connection, and reads only
// what was fixed before it started (the settings and the kind's own input); progress() and
// settings() may be called from any thread. Results cross back under m_mutex and are taken
// by finish() on the owner's thread once the walk has ended. The walk asks nothing: what
// went wrong is in the kind's result.
class VolumeJob : public Job
{
    Q_OBJECT
public:
    // Stores what the walk needs and starts it. False when it cannot start; nothing runs
    // then, and startError() says why unless the database's error box has.
    virtual bool start() = 0;
    QString startError() const { return m_startError; }
    // The latest counters and entry; safe from any thread.
    ScanProgress progress() const;
    const ScanSettings& settings() const { return m_settings; }

protected:
    VolumeJob(const ScanSettings& settings, QObject* parent);
    // Runs walk() on a thread named `name`.
    void startWalk(const QString& name);
    virtual void walk() = 0;
    // From the walk, at the entries it reports: every entry while the settings hold the walk
    // at a file, so that it holds there.
    void setProgress(const ScanProgress& progress);

    // Guards what the walk hands back to the caller's thread.
    mutable QMutex m_mutex;
    // Why start() failed; the owner's.
    QString m_startError;

private:
    void run() final { walk(); }

    const ScanSettings m_settings;
    ScanProgress m_progress;
};
