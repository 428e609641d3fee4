/*
 * Puts the catalogue's backup in place of the catalogue after a yes/no confirmation, refusing
 * arguments and catalogues held on a server. restoreBackup is always called, even without consent,
 * so that it can report the outcome and its notices. Restored prints both paths and succeeds,
 * Declined gives the cancelled status, and every other status fails.
 */
#include "app/AppSession.h"
#include "app/Backup.h"
#include "app/Messages.h"
#include "app/ServerLocation.h"
#include "cli/CliCommand.h"

#include <QTextStream>

namespace
{

int runRestore(CliContext& ctx)
{
    if (!ctx.args.isEmpty())
        return cliUsageError(ctx, QStringLiteral("restore"),
                             QStringLiteral("restore takes no arguments"));
    if (isServerLocation(ctx.session.databasePath()))
        return cliFailure(ctx, serverBackupReason());
    // Asked on the terminal, or answered by --yes (see CliMessageSink).
    const RestoreQuestion question = restoreQuestion(ctx.session.databasePath());
    // An empty question text skips ConfirmYesNo entirely, so nothing is asked and confirmed stays
    // false.
    const bool confirmed =
        !question.text.isEmpty() && ConfirmYesNo(question.text, question.caption);
    const RestoreOutcome outcome = restoreBackup(ctx.session, confirmed);
    showNotices(outcome.notices);
    switch (outcome.status) {
    case RestoreStatus::Restored:
        ctx.out << "Restored " << ctx.session.databasePath() << " from "
                << backupPathFor(ctx.session.databasePath()) << '\n';
        return CliOk;
    case RestoreStatus::Declined:
        return CliCancelled;
    case RestoreStatus::NoBackup:
    case RestoreStatus::InvalidBackup:
    case RestoreStatus::Failed:
        break;
    }
    return CliFailed;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("restore"),
                    QStringLiteral("restore                   put the backup in place of the "
                                   "catalogue (asks first)"),
                    91, false, runRestore, {}, true);
