#include "cataloguing/VolumeJob.h"

#include <QThread>

VolumeJob::VolumeJob(QObject* parent) : QObject(parent) {}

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
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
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
    return ms < 0 ? m_thread->wait() : m_thread->wait(QDeadlineTimer(ms));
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
