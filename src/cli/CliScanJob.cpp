/*
 * Runs a volume update from the command line until it ends. Ctrl+C is turned into a cancel through
 * a process-wide atomic flag: the SIGINT handler sets it and the wait loop polls it. Progress is
 * drawn as one line that is rewritten in place, and the job's result is mapped to an exit status.
 */
#include "cli/CliScanJob.h"

#include "app/AppSession.h"
#include "cataloguing/UpdateVolume.h"
#include "cli/OutputText.h"

#include <atomic>
#include <csignal>

namespace
{

std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int)
{
    // The handler only stores to an atomic flag, which is about all a signal handler can do.
    g_interrupted.store(true);
}

} // namespace

CliInterrupt::CliInterrupt()
{
    // The flag is cleared before the handler is installed, so a Ctrl+C from an earlier job cannot
    // cancel this one.
    g_interrupted.store(false);
    m_previous = std::signal(SIGINT, onInterrupt);
}

CliInterrupt::~CliInterrupt()
{
    std::signal(SIGINT, m_previous);
}

bool CliInterrupt::interrupted() const
{
    return g_interrupted.load();
}

void showScanProgress(CliContext& ctx, const ScanProgress& p, bool final)
{
    ctx.err << '\r'
            << QStringLiteral("Folders: %1  Files: %2  Errors: %3  ")
                   .arg(p.folders)
                   .arg(p.files)
                   .arg(p.errors)
            << terminalText(shortStatusPathText(p.path)).leftJustified(70).left(70);
    if (final)
        ctx.err << '\n';
    ctx.err.flush();
}

int runVolumeUpdate(CliContext& ctx, qint64 volumnID, const QString& path, bool fullDigests)
{
    ScanSettings settings = ScanSettings::fromPreferences(ctx.session.preferences());
    settings.fullDigests = fullDigests;
    UpdateVolumeJob job(ctx.session.connection(), volumnID, path, settings);
    CliInterrupt interrupt;
    // A failed start with no reason is taken to mean the volume key does not exist.
    if (!job.start())
        return cliFailure(ctx, job.startError().isEmpty()
                                   ? QStringLiteral("there is no volume %1.").arg(volumnID)
                                   : job.startError());
    const UpdateVolumeResult result =
        waitForScanJob(ctx, interrupt, job, [&job] { return job.finish(); });
    // A cancel is checked before an error, and either one leaves the volume unchanged.
    if (result.cancelled) {
        ctx.err << "Cancelled: the volume was left as it was.\n";
        return CliCancelled;
    }
    if (!result.error.isEmpty())
        return cliFailure(ctx, result.error + QStringLiteral("\nThe volume was left as it was."));
    ctx.out << updateSummaryText(result.counts) << '\n';
    return CliOk;
}
