// export-catalogue and import-catalogue: a catalogue moved to a server and back, through a
// catalogue file.
#include "app/AppSession.h"
#include "app/Backup.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Messages.h"
#include "app/ServerLocation.h"
#include "cli/CliCommand.h"
#include "cli/OutputText.h"
#include "model/CatalogueCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace
{

// The rows copied per table; on a terminal each table is named as it is done.
struct CopyTally {
    // Row count per table name, as last reported by the copy; a table reported twice keeps the
    // later count.
    QHash<QString, qint64> rows;

    CopyProgress progress(CliContext& ctx)
    {
        // Whether stderr is a terminal is read once, when the callback is made, not for each
        // table.
        const bool terminal = isatty(STDERR_FILENO) != 0;
        // The callback captures this and ctx by reference, so the tally and the context must
        // outlive every call the copy makes to it.
        return [this, &ctx, terminal](const QString& table, qint64 count) {
            rows.insert(table, count);
            if (terminal) {
                ctx.err << table << ": " << count << " rows\n";
                ctx.err.flush();
            }
        };
    }
    // A table never reported counts as 0 through QHash::value, so an empty catalogue reads "0
    // categories, 0 volumes, 0 folders, 0 files"; the volumes count comes from the table named
    // Volumns.
    QString summary() const
    {
        return QStringLiteral("%1 categories, %2 volumes, %3 folders, %4 files")
            .arg(rows.value(QStringLiteral("Categories")))
            .arg(rows.value(QStringLiteral("Volumns")))
            .arg(rows.value(QStringLiteral("Folders")))
            .arg(rows.value(QStringLiteral("Files")));
    }
};

// Two names are the same file only when both are local and resolve to one canonical path.
// canonicalFilePath is empty for a file that does not exist, so a target not yet written never
// matches.
bool sameFile(const QString& a, const QString& b)
{
    if (isServerLocation(a) || isServerLocation(b))
        return false;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

void removeCatalogueFile(const QString& path)
{
    // Removes the catalogue file and the -wal, -shm and -journal files beside it; a file that is
    // missing is simply passed over.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The file's bytes reach the disc before it takes the place of another.
bool synced(const QString& path)
{
    // fsync runs through a read-only descriptor. A failed open or fsync returns false, and a
    // descriptor that was opened is always closed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the catalogue into a new file beside `target`, which takes its place once whole.
void writeCatalogueFile(CliContext& ctx, const QString& target, CopyTally& tally)
{
    // The copy is built under target plus ".exporting", e.g. out.mdb.exporting, so the target
    // stays untouched until the rename.
    const QString part = target + QStringLiteral(".exporting");
    // Leftovers of an earlier, interrupted export are cleared so that open creates a fresh file.
    removeCatalogueFile(part);
    try {
        // Any exception from opening, creating, copying or closing removes the partial file and is
        // rethrown to runExportCatalogue's caller.
        DBConnection copy;
        copy.open(part, DBConnection::OpenMode::CreateIfMissing);
        createCatalogue(copy);
        copyCatalogueRows(ctx.session.connection(), copy, tally.progress(ctx));
        copy.close();
    } catch (...) {
        removeCatalogueFile(part);
        throw;
    }
    // What an earlier catalogue of that name left beside it belongs to no catalogue now.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(target + QLatin1String(suffix));
    // The part is synced before std::rename replaces the target with it. If either step fails, the
    // part is removed and a SqlError naming the target is thrown.
    if (!synced(part) || std::rename(QFile::encodeName(part).constData(),
                                     QFile::encodeName(target).constData()) != 0) {
        removeCatalogueFile(part);
        throw SqlError(QStringLiteral("Cannot write %1.").arg(target), QString());
    }
}

// Takes exactly one FILE and refuses the open catalogue itself. Anything at that path that is not
// a regular file is refused too, and an existing file is replaced only after a yes. Errors from
// writeCatalogueFile leave this function as exceptions.
int runExportCatalogue(CliContext& ctx)
{
    if (ctx.args.size() != 1)
        return cliUsageError(ctx, QStringLiteral("export-catalogue"),
                             QStringLiteral("export-catalogue takes one FILE"));
    const QString target = QFileInfo(ctx.args.first()).absoluteFilePath();
    if (sameFile(target, ctx.session.databasePath()))
        return cliFileFailure(ctx,
                              QStringLiteral("%1 is the catalogue being exported.").arg(target));
    const QFileInfo existing(target);
    // isSymLink is checked as well, because exists follows links: a dangling link reports that
    // nothing exists, yet the link is there, and isFile then refuses it.
    if (existing.exists() || existing.isSymLink()) {
        if (!existing.isFile())
            return cliFileFailure(
                ctx,
                QStringLiteral("Cannot write %1: it exists and is not a regular file").arg(target));
        if (!ConfirmYesNo(QStringLiteral("The file %1 exists. Replace it?").arg(target),
                          QStringLiteral("Confirm")))
            return CliCancelled;
    }
    CopyTally tally;
    writeCatalogueFile(ctx, target, tally);
    ctx.out << "Exported " << tally.summary() << " to " << terminalText(target) << '\n';
    return CliOk;
}

// A catalogue of an older layout is read in today's, as opening it would make it: from a
// copy in `folder`, upgraded there, which `file` is opened on instead.
void openUpgradedCopy(DBConnection& file, const QString& source, const QTemporaryDir& folder)
{
    // A temporary folder that could not be made is reported as a SqlError carrying the folder's
    // own error text.
    if (!folder.isValid())
        throw SqlError(
            QStringLiteral("Cannot upgrade a copy of %1: %2").arg(source, folder.errorString()),
            QString());
    const QString copy = folder.filePath(QStringLiteral("upgrading.mdb"));
    // The read-only connection is closed and then reopened on the copy, so UpgradeDatabase changes
    // only the copy and never source.
    file.close();
    copyCatalogueFileUnchanged(source, copy);
    file.open(copy);
    UpgradeDatabase(file);
}

// The session's catalogue must be empty and must not be the source file. The source must hold
// every catalogue table, and a source of an older layout is upgraded in a temporary copy before
// its rows are copied in.
int runImportCatalogue(CliContext& ctx)
{
    if (ctx.args.size() != 1)
        return cliUsageError(ctx, QStringLiteral("import-catalogue"),
                             QStringLiteral("import-catalogue takes one FILE"));
    const QString source = QFileInfo(ctx.args.first()).absoluteFilePath();
    if (!QFileInfo(source).isFile())
        return cliFileFailure(ctx, QStringLiteral("Cannot read %1: no such file").arg(source));
    DBConnection& catalogue = ctx.session.connection();
    const QString holding = firstTableWithRows(catalogue);
    // When the source is the catalogue itself but no table holds rows, the message names
    // Categories as the table.
    if (!holding.isEmpty() || sameFile(source, ctx.session.databasePath()))
        return cliFailure(ctx,
                          QStringLiteral("The catalogue %1 is not empty (%2 holds rows): a "
                                         "catalogue is imported only into an empty one.")
                              .arg(ctx.session.databasePath(),
                                   holding.isEmpty() ? QStringLiteral("Categories") : holding));
    // The file is only read: copying a catalogue leaves it as it was, byte for byte.
    DBConnection file;
    file.open(source, DBConnection::OpenMode::ReadOnly);
    const QString missing = missingCatalogueTables(file);
    if (!missing.isEmpty())
        return cliFailure(ctx, QStringLiteral("%1 is not a Pixlore catalogue: the tables %2 are "
                                              "missing.")
                                   .arg(source, missing));
    // The optional is declared at function scope so that the temporary folder, and the copy that
    // file is opened on, last until the rows are copied; emplace creates the folder only when an
    // upgrade is needed.
    std::optional<QTemporaryDir> upgrading;
    if (catalogueNeedsUpgrade(file))
        openUpgradedCopy(file, source, upgrading.emplace());
    CopyTally tally;
    // Rows are read from file, which is either the source or its upgraded copy, and written into
    // the session's connection.
    copyCatalogueRows(file, catalogue, tally.progress(ctx));
    ctx.out << "Imported " << tally.summary() << " from " << terminalText(source) << '\n';
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("export-catalogue"),
                    QStringLiteral("export-catalogue FILE     write the catalogue (a file or on a "
                                   "server) as the new catalogue\n"
                                   "                            file FILE, keys and all (asks "
                                   "before replacing a file)"),
                    92, false, runExportCatalogue);
PIXLORE_CLI_COMMAND(QStringLiteral("import-catalogue"),
                    QStringLiteral("import-catalogue FILE     load the catalogue file FILE, keys "
                                   "and all, into this catalogue\n"
                                   "                            (on a server, or a file), which "
                                   "must be empty"),
                    93, true, runImportCatalogue);
