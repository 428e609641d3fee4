#pragma once

#include "cataloguing/Manage_Volumn.h"
#include "cli/CliCommand.h"

#include <QTextStream>

#include <unistd.h>

// Ctrl+C while a volume is walked cancels the walk, as the progress dialog's Cancel button
// does; the previous handler comes back when this goes.
class CliInterrupt
{
public:
    CliInterrupt();
    ~CliInterrupt();
    CliInterrupt(const CliInterrupt&) = delete;
    CliInterrupt& operator=(const CliInterrupt&) = delete;
    bool interrupted() const;

private:
    void (*m_previous)(int);
};

// One line of counters and the shortened entry path, rewritten in place on stderr.
void showScanProgress(CliContext& ctx, const ScanProgress& progress, bool final);

// Waits for a started volume job (adding or updating), showing its progress when stderr is
// a terminal and cancelling it on Ctrl+C. `finish` ends the job and returns its result.
template <typename Job, typename Finish>
auto waitForScanJob(CliContext& ctx, const CliInterrupt& interrupt, Job& job, Finish finish)
{
    const bool terminal = isatty(STDERR_FILENO);
    while (!job.wait(100)) {
        if (interrupt.interrupted())
            job.cancel();
        if (terminal)
            showScanProgress(ctx, job.progress(), false);
    }
    auto result = finish();
    if (terminal)
        showScanProgress(ctx, job.progress(), true);
    return result;
}

// Updates a catalogued volume, walked at `path` (empty: its stored path); prints the
// summary "N added, M changed, K removed, U unchanged". Returns the exit status.
int runVolumeUpdate(CliContext& ctx, qint64 volumnID, const QString& path, bool fullDigests);
