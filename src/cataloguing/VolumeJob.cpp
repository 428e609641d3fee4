/*
 * Builds scan settings from the preferences and runs a volume walk on its own thread, keeping its
 * latest progress under a mutex for other threads and, when a test sets a file count, holding the
 * walk there until it is cancelled.
 */
#include "cataloguing/VolumeJob.h"

#include "app/Preferences.h"

ScanSettings ScanSettings::fromPreferences(const TPixlorePreferences& preferences)
{
    ScanSettings settings;
    settings.thumbnailSize = preferences.ThumbnailSize;
    settings.compressionQuality = preferences.CompressionQuality;
    settings.fullDigests = preferences.FullDigests;
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, and 0 turns
    // the hold off.
    settings.holdAtFile = qEnvironmentVariableIntValue("PIXLORE_HOLD_SCAN_AT_FILE");
    return settings;
}

VolumeJob::VolumeJob(const ScanSettings& settings, QObject* parent)
    : Job(parent), m_settings(settings)
{
}

void VolumeJob::startWalk(const QString& name)
{
    // Deep trees recurse deeply; give the walk room.
    startThread(name, 16 * 1024 * 1024);
}

ScanProgress VolumeJob::progress() const
{
    QMutexLocker lock(&m_mutex);
    return m_progress;
}

// The lock is released before the hold so that progress() on other threads can still read this
// entry while the walk waits for its cancel.
void VolumeJob::setProgress(const ScanProgress& progress)
{
    {
        QMutexLocker lock(&m_mutex);
        m_progress = progress;
    }
    // With holdAtFile 500 the walk holds at the first entry whose count reaches 500, and again at
    // every later entry it reports.
    if (m_settings.holdAtFile > 0 && progress.files >= m_settings.holdAtFile)
        holdUntilCancelled();
}
