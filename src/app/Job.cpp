/*
 * Runs a kind's run() on its own thread and couples worker and owner through one mutex and
 * condition variable, which guard the end flag, the pending question and its answer. startThread
 * clears the end flag first, the worker sets it after run() returns, and stopThread cancels before
 * it joins.
 */
#include "app/Job.h"

#include <QThread>

#include <chrono>

Job::Job(QObject* parent) : QObject(parent) {}

Job::~Job()
{
    stopThread();
}

void Job::startThread(const QString& name, unsigned stackSize)
{
    {
        const std::lock_guard lock(m_stateMutex);
        // Cleared before the thread exists: with m_ended still true, a wait() right after the
        // start would return at once.
        m_ended = false;
    }
    m_thread.reset(QThread::create([this] {
        run();
        // Set only after run() returns, and under the lock, so a wait() checking its predicate
        // cannot miss the notify.
        const std::lock_guard lock(m_stateMutex);
        m_ended = true;
        m_stateChanged.notify_all();
    }));
    m_thread->setObjectName(name);
    if (stackSize > 0)
        m_thread->setStackSize(stackSize);
    // The thread object lives on the owner's thread: its end arrives there, queued.
    connect(m_thread.get(), &QThread::finished, this, &Job::ended);
    m_thread->start();
}

void Job::stopThread()
{
    if (!m_thread)
        return;
    // The job is going away: its end is no longer announced to anyone.
    disconnect(m_thread.get(), &QThread::finished, this, &Job::ended);
    // Cancel before joining: a worker in ask() or holdUntilCancelled() wakes only on an answer or
    // a cancel, so the join would otherwise never return.
    cancel();
    m_thread->wait();
    m_thread.reset();
}

bool Job::isRunning() const
{
    const std::lock_guard lock(m_stateMutex);
    return !m_ended;
}

void Job::cancel()
{
    m_cancel.store(true);
    // Notifying under the lock means a waiter that has just seen the flag false is already asleep
    // and gets this wake-up.
    const std::lock_guard lock(m_stateMutex);
    m_stateChanged.notify_all();
}

bool Job::wait(int ms)
{
    const auto stops = [this] { return m_ended || questionWaits(); };
    std::unique_lock lock(m_stateMutex);
    if (ms < 0)
        m_stateChanged.wait(lock, stops);
    else
        m_stateChanged.wait_for(lock, std::chrono::milliseconds(ms), stops);
    if (!m_ended)
        return false;
    lock.unlock();
    // run() has returned; the thread is only leaving.
    if (m_thread)
        m_thread->wait();
    return true;
}

std::optional<JobQuestion> Job::pendingQuestion() const
{
    const std::lock_guard lock(m_stateMutex);
    return questionWaits() ? m_question : std::nullopt;
}

bool Job::questionWaits() const
{
    return m_question && !m_answer && !m_cancel.load();
}

void Job::answer(bool yes)
{
    const std::lock_guard lock(m_stateMutex);
    if (!questionWaits())
        return;
    m_answer = yes;
    m_stateChanged.notify_all();
}

bool Job::ask(const JobQuestion& question)
{
    std::unique_lock lock(m_stateMutex);
    if (m_cancel.load())
        return false;
    m_question = question;
    m_answer.reset();
    m_stateChanged.notify_all(); // an owner in wait() returns to answer it
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT questionAsked(); }, Qt::QueuedConnection);
    m_stateChanged.wait(lock, [this] { return m_answer || m_cancel.load(); });
    // A cancel beats an answer: answer(true) followed by cancel() before the worker wakes gives
    // false.
    const bool yes = m_answer.value_or(false) && !m_cancel.load();
    m_question.reset();
    m_answer.reset();
    return yes;
}

void Job::holdUntilCancelled()
{
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_cancel.load(); });
}
