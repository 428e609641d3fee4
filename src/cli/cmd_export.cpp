// pixlore-cli export: the desktop's HTML export of one volume, without opening a browser.
#include "app/AppSession.h"
#include "app/Messages.h"
#include "cli/CliCommand.h"
#include "export/Manage_HTMLExport.h"

#include <QRegularExpression>
#include <QTextStream>

namespace
{

const char* const kCommand = "export";

// The volume named on the command line: its key when the text is one, else the one volume
// of that name. Returns 0 and fills `error` when there is none or the name is ambiguous.
qint64 findVolume(DBConnection& connection, const QString& text, QString& error)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    if (digits.match(text).hasMatch()) {
        const QVariant found = QueryValue(
            connection, QStringLiteral("SELECT VolumnID FROM Volumns WHERE VolumnID = ?"),
            {text.toLongLong()});
        if (found.isValid())
            return found.toLongLong();
    }
    SqlQuery rows(connection, QStringLiteral("SELECT VolumnID FROM Volumns WHERE VolumnName = ?"),
                  {text});
    QList<qint64> keys;
    while (rows.next())
        keys << rows.int64(0);
    if (keys.size() == 1)
        return keys.first();
    if (keys.isEmpty()) {
        error = QStringLiteral("There is no volume '%1'.").arg(text);
    } else {
        QStringList list;
        for (qint64 key : keys)
            list << QString::number(key);
        error = QStringLiteral("Several volumes are named '%1' (keys %2); give the key.")
                    .arg(text, list.join(QStringLiteral(", ")));
    }
    return 0;
}

int runExport(CliContext& ctx)
{
    if (ctx.args.size() != 2)
        return cliUsageError(ctx, QLatin1String(kCommand),
                             QStringLiteral("export needs a volume and a folder"));
    DBConnection& connection = ctx.session.connection();
    try {
        QString error;
        const qint64 volume = findVolume(connection, ctx.args.at(0), error);
        if (volume == 0) {
            ShowError(error);
            return CliFailed;
        }
        THTMLExport exporter(connection, ctx.args.at(1), volume);
        exporter.setDefaultFileName(ctx.session.preferences().DefaultFileName);
        exporter.setOpener(nullptr); // the command line never starts a browser
        if (!exporter.Execute()) {
            ctx.err << "Nothing exported.\n";
            return CliCancelled;
        }
        ctx.err << "Exported " << exporter.pageCount() << " pages and " << exporter.pictureCount()
                << " pictures.\n";
        ctx.out << exporter.topPagePath() << '\n';
        return CliOk;
    } catch (const ExportError& e) {
        ShowError(e.message());
    } catch (const SqlError& e) {
        ShowError(e.message());
    }
    return CliFailed;
}

} // namespace

PIXLORE_CLI_COMMAND(QLatin1String(kCommand),
                    QStringLiteral("export VOLUME DIR         the desktop's HTML export (VOLUME "
                                   "is a key or a name); it never\n"
                                   "                            opens a browser; prints the top "
                                   "page's path"),
                    50, false, runExport);
