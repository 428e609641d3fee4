// pixlore-cli export: the desktop's HTML export of one volume, without opening a browser.
#include "app/AppSession.h"
#include "app/Messages.h"
#include "cli/CliCommand.h"
#include "cli/CliVolume.h"
#include "export/Manage_HTMLExport.h"
#include "metadata/SourceFile.h"

#include <QTextStream>

namespace
{

const char* const kCommand = "export";

int runExport(CliContext& ctx)
{
    if (ctx.args.size() != 2)
        return cliUsageError(ctx, QLatin1String(kCommand),
                             QStringLiteral("export needs a volume and a folder"));
    DBConnection& connection = ctx.session.connection();
    try {
        QString error;
        const qint64 volume = resolveVolumeArgument(connection, ctx.args.at(0), error);
        if (volume == 0)
            return cliFailure(ctx, error);
        // The pages are written through Qt, whose file names are UTF-8: a folder whose
        // path is not would be written under another name.
        const QString folder = absoluteFileName(ctx.args.at(1));
        if (folder.isEmpty() || hasUndecodedBytes(folder))
            return cliFailure(ctx, QStringLiteral("Cannot export to %1: DIR must be a UTF-8 name.")
                                       .arg(fileNameText(ctx.args.at(1))));
        THTMLExport exporter(connection, folder, volume);
        exporter.setDefaultFileName(ctx.session.preferences().DefaultFileName);
        exporter.setOpener(nullptr); // the command line never starts a browser
        // An existing folder is replaced by the --yes rule (asked on a terminal, else No).
        exporter.setConfirm([](const JobQuestion& question) {
            return ConfirmYesNo(question.text, question.caption);
        });
        if (!exporter.Execute()) {
            ctx.err << "Nothing exported.\n";
            return CliCancelled;
        }
        ctx.err << "Exported " << exporter.pageCount() << " pages and " << exporter.pictureCount()
                << " pictures.\n";
        ctx.out << exporter.topPagePath() << '\n';
        return CliOk;
    } catch (const ExportError& e) {
        return cliFailure(ctx, e.message());
    } catch (const SqlError& e) {
        return cliFailure(ctx, e.message());
    }
}

} // namespace

PIXLORE_CLI_COMMAND(QLatin1String(kCommand),
                    QStringLiteral("export VOLUME DIR         the desktop's HTML export (VOLUME "
                                   "is a key or a name); it never\n"
                                   "                            opens a browser; prints the top "
                                   "page's path"),
                    50, false, runExport);
