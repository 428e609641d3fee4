/*
 * Reports where the session keeps its files: the home folder, the settings file, the catalogue and
 * the help index, one labelled line each, after refusing any argument. When
 * AppDataDir::helpIndex() returns an empty path, the help line reads "not found" instead.
 */
#include "app/AppDataDir.h"
#include "app/AppHome.h"
#include "app/AppSession.h"
#include "cli/CliCommand.h"

#include <QTextStream>

namespace
{

int runInit(CliContext& ctx)
{
    if (!ctx.args.isEmpty())
        return cliUsageError(ctx, QStringLiteral("init"),
                             QStringLiteral("init takes no arguments"));
    ctx.out << "Home: " << ctx.session.homeDir() << '\n'
            << "Settings: " << AppHome::iniPath() << '\n'
            << "Catalogue: " << ctx.session.databasePath() << '\n';
    const QString help = AppDataDir::helpIndex();
    ctx.out << "Help: " << (help.isEmpty() ? QStringLiteral("not found") : help) << '\n';
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("init"),
                    QStringLiteral("init                      create the home and an empty "
                                   "catalogue if missing; print paths"),
                    10, false, runInit);
