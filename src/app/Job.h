#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

// A question a job puts to its user in the middle of its work: Yes or No, No the default.
// The front end asks it in its own way (the window with a box, the command line by its
// --yes rule) and answers the job.
struct JobQuestion {
    QString text;
    QString caption;
};

// Work that runs on a thread of its own (a scan, an update, an export) while the thread that
// made the job, its owner, stays free: the owner never waits on the worker, and the worker
// never waits on the owner's event loop.
//
//   job.start();                        // the kind's own start, which calls startThread
//   ... ended() arrives, or wait(ms) returns true ...
//   job.finish();                       // the kind's own result, on the owner's thread
//
// Where the work needs the user's word (an export folder that exists already), the worker
// stops at that point with a pending question: questionAsked() arrives on the owner's
// thread, and answer() resumes the work, on either answer. cancel() ends the work wherever it
// is, a pending question included; the job is ended by cancel and join, never by serving
// events.
//
// Threads: the job lives on its owner's thread, which starts it and gets ended() and
// questionAsked() there (queued). run() is the worker's; cancel(), wait(), pendingQuestion()
// and answer() may be called from any thread. A kind's destructor calls stopThread() before
// its own members go, since run() uses them.
class Job : public QObject
{
    Q_OBJECT
public:
    ~Job() override;

    bool isRunning() const;
    // Asks the work to stop at its next step; a pending question is dropped. From any thread.
    void cancel();
    bool cancelled() const { return m_cancel.load(); }
    // Waits until the work has ended (true), or it stops at a question, or `ms` passed
    // (false; a negative value waits for good). It never serves events: nothing the worker
    // does needs this thread meanwhile.
    bool wait(int ms = -1);
    // The question the work is waiting on, if any.
    std::optional<JobQuestion> pendingQuestion() const;
    // Answers the pending question (nothing happens without one); the work goes on.
    void answer(bool yes);

Q_SIGNALS:
    // The work has ended; on the owner's thread.
    void ended();
    // The work waits on pendingQuestion(); on the owner's thread. The question may be gone
    // by the time this arrives (the job was cancelled meanwhile).
    void questionAsked();

protected:
    explicit Job(QObject* parent = nullptr);
    // Runs run() on a new thread named `name`; `stackSize` 0 keeps the system's default.
    void startThread(const QString& name, unsigned stackSize = 0);
    // Cancels the work and joins its thread.
    void stopThread();
    virtual void run() = 0;

    // For run(): waits for the user's answer; true for Yes. False for No and when the job
    // is cancelled meanwhile (cancelled() tells which).
    bool ask(const JobQuestion& question);
    // For run(): waits until the job is cancelled (a fixed point for tests to cancel at).
    void holdUntilCancelled();
    const std::atomic<bool>& cancelRequest() const { return m_cancel; }

private:
    // A question is asked and neither answered nor dropped by a cancel; under m_stateMutex.
    bool questionWaits() const;

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    // Guards the question, its answer and the end of the work; stateChanged wakes whoever
    // waits on any of them. The standard library's own: the worker and its owner wait on
    // each other here, and this pair is one the thread checkers can follow.
    mutable std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    std::optional<JobQuestion> m_question;
    std::optional<bool> m_answer;
    bool m_ended = true;
};
