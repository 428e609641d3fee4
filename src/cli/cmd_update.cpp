/*
 * Brings a catalogued volume in line with its disc. The first argument names the volume by key or
 * name, and an optional second gives the folder to walk. resolveVolumeArgument turns the first
 * argument into a key; the flag --full-digests is passed through to runVolumeUpdate, which does
 * the work and returns the status. When no path is given, an empty one is passed.
 */
#include "app/AppSession.h"
#include "cli/CliCommand.h"
#include "cli/CliScanJob.h"
#include "cli/CliVolume.h"
#include "metadata/SourceFile.h"

#include <QTextStream>

namespace
{

int runUpdate(CliContext& ctx)
{
    if (ctx.args.isEmpty() || ctx.args.size() > 2)
        return cliUsageError(ctx, QStringLiteral("update"),
                             QStringLiteral("update needs a VOLUME (a key or a name) and at most "
                                            "one PATH"));
    QString error;
    const qint64 key = resolveVolumeArgument(ctx.session.connection(), ctx.args[0], error);
    // A key of 0 means no volume was found, and error then holds the reason.
    if (key == 0)
        return cliFailure(ctx, error);
    QString path;
    if (ctx.args.size() == 2) {
        // Made absolute before the check. An empty result is refused with the same message as a
        // path that is not a folder.
        path = absoluteFileName(ctx.args[1]);
        if (path.isEmpty() || pathKindOf(path) != PathKind::Folder)
            return cliFailure(ctx, QStringLiteral("%1 is not a folder that can be read.")
                                       .arg(fileNameText(ctx.args[1])));
    }
    return runVolumeUpdate(ctx, key, path, ctx.isSet(QStringLiteral("full-digests")));
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("update"),
                    QStringLiteral("update VOLUME [PATH] [--full-digests]\n"
                                   "                            bring a catalogued volume in line "
                                   "with its disc, walked at PATH\n"
                                   "                            if given, else at its stored "
                                   "path; keeps descriptions;\n"
                                   "                            --full-digests digests the whole "
                                   "content of the\n"
                                   "                            files it reads (add takes it too), "
                                   "so that\n"
                                   "                            duplicates are certain"),
                    35, true, runUpdate, {cliFlag(QStringLiteral("full-digests"))});
