#include "cataloguing/VolumeJob.h"

#include "app/Preferences.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

ScanSettings ScanSettings::fromPreferences(const TPixlorePreferences& preferences)
{
    ScanSettings settings;
    settings.thumbnailSize = preferences.ThumbnailSize;
    settings.compressionQuality = preferences.CompressionQuality;
    return settings;
}

VolumeJob::VolumeJob(const ScanSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
}

VolumeJob::~VolumeJob()
{
    stopWalk();
}

void VolumeJob::startWalk(const QString& name)
{
    m_thread.reset(QThread::create([this] { walk(); }));
    m_thread->setObjectName(name);
    // Deep trees recurse deeply; give the walk room.
    m_thread->setStackSize(16 * 1024 * 1024);
    connect(m_thread.get(), &QThread::finished, this, &VolumeJob::walkEnded);
    m_thread->start();
}

void VolumeJob::stopWalk()
{
    if (!m_thread)
        return;
    // The job is going away: its end is no longer announced to anyone.
    disconnect(m_thread.get(), &QThread::finished, this, &VolumeJob::walkEnded);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    cancel();
    wait();
}

bool VolumeJob::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void VolumeJob::cancel()
{
    m_cancel.store(true);
}

bool VolumeJob::wait(int ms)
{
    if (!m_thread)
        return true;
    const QDeadlineTimer deadline =
        ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    if (QThread::currentThread() != thread() || !QCoreApplication::instance())
        return m_thread->wait(deadline);
    // The walk may ask this thread something and wait for the answer (the desktop's message
    // sink shows its boxes on the GUI thread): blocking here would hang both threads. So this
    // thread serves its events while it waits, and looks at the walk every few milliseconds
    // in case the walk ended before the loop started listening.
    QEventLoop loop;
    connect(m_thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_thread->isFinished() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(10);
    if (!m_thread->isFinished() && !deadline.hasExpired())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_thread->wait(m_thread->isFinished() ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                 : QDeadlineTimer(0));
}

ScanProgress VolumeJob::progress() const
{
    QMutexLocker lock(&m_mutex);
    return m_progress;
}

void VolumeJob::setProgress(const ScanProgress& progress)
{
    QMutexLocker lock(&m_mutex);
    m_progress = progress;
}
