/*
 * Registers delete-volume, which resolves one argument, a key or a name, to a volume, asks for
 * confirmation and deletes the volume through TVolumn. Declining keeps the volume and returns
 * CliCancelled. A failed Delete, a volume still present afterwards, or a PixloreError returns
 * CliFailed; success prints the key and the name.
 */
#include "app/AppSession.h"
#include "app/DataProvider.h"
#include "app/Messages.h"
#include "cli/CliCommand.h"
#include "cli/CliVolume.h"
#include "cli/OutputText.h"
#include "model/CatalogueStore.h"
#include "model/Manage_Objects.h"

#include <QTextStream>

namespace
{

int runDeleteVolume(CliContext& ctx)
{
    if (ctx.args.size() != 1)
        return cliUsageError(ctx, QStringLiteral("delete-volume"),
                             QStringLiteral("delete-volume needs one VOLUME (a key or a name)"));
    DBConnection& db = ctx.session.connection();
    QString error;
    const qint64 key = resolveVolumeArgument(db, ctx.args[0], error);
    if (key == 0)
        return cliFailure(ctx, error);
    CatalogueStore store(db);
    // A volume without a name reads as an empty string, both in the question and in the output.
    const QString name = store.volumeName(key).value_or(QString());
    if (!ConfirmYesNo(QStringLiteral("Delete volumn - %1?").arg(name),
                      QStringLiteral("Confirm Deletion"))) {
        ctx.err << "Cancelled: the volume was kept.\n";
        return CliCancelled;
    }
    TVolumn volumn(db);
    volumn.ID = key;
    volumn.Name = name;
    try {
        // The volume's presence is checked again after Delete, so a Delete that reports success
        // but leaves the volume behind still counts as a failure.
        if (!volumn.Delete() || store.hasVolume(key))
            return CliFailed; // the database layer has reported why
    } catch (const PixloreError& e) {
        ShowError(e.message()); // another desktop works on the volume; logged
        return CliFailed;
    }
    ctx.out << QStringLiteral("Deleted volume %1: %2").arg(key).arg(terminalText(name)) << '\n';
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("delete-volume"),
                    QStringLiteral("delete-volume VOLUME      delete a volume and everything "
                                   "stored for it (asks first)"),
                    80, true, runDeleteVolume);
