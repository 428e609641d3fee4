/*
 * Runs a volume walk on its own thread and shares the walk's progress with other threads.
 * startWalk creates and starts the thread that runs walk(). cancel() only sets a flag, and
 * stopWalk(), which the destructor also calls, sets that flag and then waits for the thread to
 * end. Progress is copied in and out under a mutex.
 */
#include "cataloguing/VolumnJob.h"

#include <QThread>

VolumnJob::VolumnJob(QObject* parent) : QObject(parent) {}

VolumnJob::~VolumnJob()
{
    stopWalk();
}

void VolumnJob::startWalk(const QString& name)
{
    m_thread.reset(QThread::create([this] { walk(); }));
    m_thread->setObjectName(name);
    // Deep trees recurse deeply; give the walk room.
    m_thread->setStackSize(16 * 1024 * 1024);
    connect(m_thread.get(), &QThread::finished, this, &VolumnJob::walkEnded);
    m_thread->start();
}

void VolumnJob::stopWalk()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

bool VolumnJob::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void VolumnJob::cancel()
{
    m_cancel.store(true);
}

bool VolumnJob::wait(int ms)
{
    if (!m_thread)
        return true;
    return ms < 0 ? m_thread->wait() : m_thread->wait(QDeadlineTimer(ms));
}

ScanProgress VolumnJob::progress() const
{
    QMutexLocker lock(&m_mutex);
    return m_progress;
}

void VolumnJob::setProgress(const ScanProgress& progress)
{
    QMutexLocker lock(&m_mutex);
    m_progress = progress;
}
