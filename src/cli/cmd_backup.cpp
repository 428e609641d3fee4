/*
 * Registers the backup command. It refuses arguments and catalogues at a server location, closes
 * the session's connection and runs BackupDatabase on the catalogue file. It then prints whether a
 * backup was written or was already up to date, together with the backup path. A BackupError
 * becomes a failure that carries its message.
 */
#include "app/AppSession.h"
#include "app/Backup.h"
#include "app/ServerLocation.h"
#include "cli/CliCommand.h"

#include <QTextStream>

namespace
{

int runBackup(CliContext& ctx)
{
    if (!ctx.args.isEmpty())
        return cliUsageError(ctx, QStringLiteral("backup"),
                             QStringLiteral("backup takes no arguments"));
    if (isServerLocation(ctx.session.databasePath()))
        return cliFailure(ctx, serverBackupReason());
    // The backup reads and replaces the catalogue file, which must be closed for it.
    ctx.session.connection().close();
    const QString catalogue = ctx.session.databasePath();
    try {
        // The outcome picks only the wording; both outcomes print backupPathFor the catalogue and
        // return CliOk.
        const BackupOutcome outcome = BackupDatabase(catalogue);
        ctx.out << (outcome == BackupOutcome::Written ? "Backup written: " : "Backup up to date: ")
                << backupPathFor(catalogue) << '\n';
        return CliOk;
    } catch (const BackupError& e) {
        return cliFailure(ctx, e.message());
    }
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("backup"),
                    QStringLiteral("backup                    write the compacted backup, as "
                                   "every exit of the desktop does"),
                    90, false, runBackup, {}, true);
