#include "app/DBUtils.h"

#include "app/DataProvider.h"
#include "app/FileNames.h"
#include "app/Log.h"
#include "app/Messages.h"

#include <QStringList>

namespace
{

// The files by name, letter case of A to Z aside: the search's name patterns with a fixed
// beginning read a slice of it.
const char* const kFileNameIndex = "FilesByNameNoCase";

void createFileNameIndex(DBConnection& connection)
{
    connection.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON Files (FileName COLLATE NOCASE)")
            .arg(QLatin1String(kFileNameIndex)));
}

// Keys are AUTOINCREMENT so that a new key is always larger than any earlier one. The
// parent columns hold 0 for "top level", so they carry no enforced relation; deleting a
// volume removes its folders and files, deleting a file its thumbnail.
const char* const kCategoriesTable = "CREATE TABLE Categories ("
                                     " CategoryID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                     " ParentCategoryID INTEGER NOT NULL DEFAULT 0,"
                                     " [Name] TEXT NOT NULL DEFAULT '',"
                                     " ImageIndex INTEGER NOT NULL DEFAULT 3);";
const char* const kVolumnsTable = "CREATE TABLE Volumns ("
                                  " VolumnID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                  " CategoryID INTEGER NOT NULL DEFAULT 0,"
                                  " VolumnName TEXT,"
                                  " [Type] TEXT,"
                                  " SerialNumber TEXT,"
                                  " Path TEXT,"
                                  " Description TEXT);";
const char* const kFoldersTable =
    "CREATE TABLE Folders ("
    " FolderID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " VolumnID INTEGER NOT NULL REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " ParentFolderID INTEGER NOT NULL DEFAULT 0,"
    " FolderName TEXT,"
    " Path TEXT,"
    " DateModified TEXT,"
    " Description TEXT);";
const char* const kFilesTableHead =
    "CREATE TABLE Files ("
    " FileID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " VolumnID INTEGER NOT NULL REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " FolderID INTEGER NOT NULL DEFAULT 0,"
    " [Size] INTEGER NOT NULL DEFAULT 0,"
    " FileName TEXT,"
    " DateModified TEXT,"
    " Description TEXT,"
    " FileType TEXT,"
    " FileInfo TEXT";
const char* const kThumbnailsTable =
    "CREATE TABLE Thumbnails ("
    " FileID INTEGER NOT NULL REFERENCES Files(FileID) ON DELETE CASCADE,"
    " Thumbnail BLOB,"
    " ExifInfo TEXT);";

void createTables(DBConnection& connection, bool withExtraInfo)
{
    const QString files =
        QLatin1String(kFilesTableHead) +
        (withExtraInfo ? QStringLiteral(", ExtraInfo TEXT);") : QStringLiteral(");"));
    Transaction transaction(connection);
    connection.exec(QLatin1String(kCategoriesTable) + QLatin1String(kVolumnsTable) +
                    QLatin1String(kFoldersTable) + files + QLatin1String(kThumbnailsTable));
    ensureCatalogueIndexes(connection);
    transaction.commit();
}

bool hasTable(DBConnection& connection, const QString& table)
{
    return QueryValue(connection,
                      QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                     "AND name = ? COLLATE NOCASE"),
                      {table})
               .toLongLong() > 0;
}

bool hasColumn(DBConnection& connection, const QString& table, const QString& column)
{
    return QueryValue(connection,
                      QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ? "
                                     "COLLATE NOCASE"),
                      {table, column})
               .toLongLong() > 0;
}

// The catalogue's user_version from which stored names and paths are in today's form
// (FileNames.h); the tables' layout stays 1.2 either way.
constexpr int kNameFormVersion = 1;

void setNameFormVersion(DBConnection& connection)
{
    connection.exec(QStringLiteral("PRAGMA user_version = %1").arg(kNameFormVersion));
}

// The columns that hold names and paths in their stored form.
const struct {
    const char* table;
    const char* column;
} kNameColumns[] = {{"Folders", "FolderName"},
                    {"Folders", "Path"},
                    {"Files", "FileName"},
                    {"Volumns", "Path"},
                    {"VolumeMedia", "PathInMedium"}};

// Rewrites the texts of one column whose reading changed: only a text with a doubled
// backslash before an escape is read otherwise today.
void rewriteEarlierNameForm(DBConnection& connection, const QString& table, const QString& column)
{
    QList<std::pair<qint64, QString>> changed;
    {
        SqlQuery row(connection, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 GLOB "
                                                "'*\\\\x[89ABCDEF][0123456789ABCDEF]*'")
                                     .arg(column, table));
        while (row.next())
            changed.append({row.int64(0), fileNameTextFromEarlierForm(row.text(1))});
    }
    for (const auto& [rowid, text] : std::as_const(changed))
        connection.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, column),
                        {text, rowid});
}

void upgradeNameForm(DBConnection& connection)
{
    if (QueryValue(connection, QStringLiteral("PRAGMA user_version")).toInt() >= kNameFormVersion ||
        connection.isReadOnly())
        return;
    Transaction transaction(connection);
    for (const auto& c : kNameColumns) {
        if (hasTable(connection, QLatin1String(c.table)))
            rewriteEarlierNameForm(connection, QLatin1String(c.table), QLatin1String(c.column));
    }
    setNameFormVersion(connection);
    transaction.commit();
}

} // namespace

void createCatalogue(DBConnection& connection)
{
    Transaction transaction(connection);
    createTables(connection, true);
    connection.exec(QStringLiteral("CREATE TABLE Version (Major INTEGER, Minor INTEGER)"));
    connection.exec(QStringLiteral("INSERT INTO Version (Major, Minor) VALUES (1, 2)"));
    setNameFormVersion(connection);
    transaction.commit();
}

void createOlderLayoutCatalogue(DBConnection& connection)
{
    createTables(connection, false);
}

void ensureCatalogueIndexes(DBConnection& connection)
{
    // The loads read folders and files by volume and parent; deleting a file looks up its
    // thumbnail. Without these every cascade or load would scan whole tables. The files'
    // index by folder also carries volume and size, so the per-folder counts and totals of
    // a load come from the index alone, not from a million scattered rows.
    connection.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS FoldersByVolumn ON Folders (VolumnID, ParentFolderID);"
        "CREATE INDEX IF NOT EXISTS FilesTotalsByFolder ON Files (FolderID, VolumnID, [Size]);"
        "DROP INDEX IF EXISTS FilesByFolder;"
        "CREATE INDEX IF NOT EXISTS FilesByVolumn ON Files (VolumnID);"
        "CREATE INDEX IF NOT EXISTS ThumbnailsByFile ON Thumbnails (FileID);"
        "CREATE INDEX IF NOT EXISTS VolumnsByCategory ON Volumns (CategoryID);"));
    createFileNameIndex(connection);
}

void ensureFileNameIndex(DBConnection& connection)
{
    const QVariant present = QueryValue(
        connection,
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
        {QLatin1String(kFileNameIndex)});
    if (present.toLongLong() > 0)
        return;
    try {
        createFileNameIndex(connection);
    } catch (const SqlError&) {
        // A catalogue that cannot take the index (read-only, busy) is searched without it:
        // the same rows, found more slowly.
    }
}

QString missingCatalogueTables(DBConnection& connection)
{
    static const char* const kTables[] = {"Categories", "Volumns", "Folders", "Files",
                                          "Thumbnails"};
    QStringList missing;
    for (const char* table : kTables) {
        if (!hasTable(connection, QString::fromLatin1(table)))
            missing << QString::fromLatin1(table);
    }
    return missing.join(QStringLiteral(", "));
}

namespace
{

void upgradeLayout(DBConnection& connection)
{
    // The layout is told by what the catalogue holds, not by the Version table alone: an
    // upgrade stopped half-way by an older program left the table without the column.
    const bool hasVersion = hasTable(connection, QStringLiteral("Version"));
    const bool hasExtraInfo =
        hasColumn(connection, QStringLiteral("Files"), QStringLiteral("ExtraInfo"));
    if (hasVersion && hasExtraInfo)
        return;
    if (connection.isReadOnly())
        throw SqlError(QStringLiteral("The catalogue %1 is of an older layout and must be "
                                      "upgraded, but it cannot be written.")
                           .arg(connection.path()),
                       QString());
    // One transaction: whatever stops the upgrade, the catalogue stays as it was.
    Transaction transaction(connection);
    if (!hasVersion)
        connection.exec(QStringLiteral("CREATE TABLE Version AS SELECT 1 AS Major, 2 AS Minor"));
    if (!hasExtraInfo)
        connection.exec(QStringLiteral("ALTER TABLE Files ADD ExtraInfo TEXT NULL"));
    // Texts a scan has already written since are kept.
    connection.exec(QStringLiteral("UPDATE Files SET ExtraInfo = Thumbnails.ExifInfo FROM "
                                   "Thumbnails WHERE Files.FileID =  Thumbnails.FileID AND "
                                   "Files.ExtraInfo IS NULL"));
    transaction.commit();
    ShowInfo(QStringLiteral("Your existing database has been upgraded."));
}

} // namespace

void UpgradeDatabase(DBConnection& connection)
{
    upgradeLayout(connection);
    upgradeNameForm(connection);
}

namespace
{

const char* const kUnfinishedScansTable =
    "CREATE TABLE IF NOT EXISTS UnfinishedScans ("
    " VolumnID INTEGER PRIMARY KEY REFERENCES Volumns(VolumnID) ON DELETE CASCADE)";

bool hasUnfinishedScansTable(DBConnection& connection)
{
    return QueryValue(connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                                 "type = 'table' AND name = 'UnfinishedScans'"))
               .toLongLong() > 0;
}

} // namespace

void markScanUnfinished(DBConnection& connection, qint64 volumnID)
{
    Transaction transaction(connection);
    connection.exec(QLatin1String(kUnfinishedScansTable));
    connection.exec(QStringLiteral("INSERT OR IGNORE INTO UnfinishedScans (VolumnID) VALUES (?)"),
                    {volumnID});
    transaction.commit();
}

void markScanFinished(DBConnection& connection, qint64 volumnID)
{
    if (hasUnfinishedScansTable(connection))
        connection.exec(QStringLiteral("DELETE FROM UnfinishedScans WHERE VolumnID = ?"),
                        {volumnID});
}

int removeUnfinishedScans(DBConnection& connection)
{
    try {
        if (!hasUnfinishedScansTable(connection))
            return 0;
        QStringList names;
        {
            SqlQuery marked(connection,
                            QStringLiteral("SELECT u.VolumnID, v.VolumnName FROM UnfinishedScans u "
                                           "LEFT JOIN Volumns v ON v.VolumnID = u.VolumnID "
                                           "ORDER BY u.VolumnID"));
            while (marked.next()) {
                if (!marked.isNull(1))
                    names << QStringLiteral("'%1' (%2)").arg(marked.text(1)).arg(marked.int64(0));
            }
        }
        Transaction transaction(connection);
        connection.exec(QStringLiteral(
            "DELETE FROM Volumns WHERE VolumnID IN (SELECT VolumnID FROM UnfinishedScans)"));
        connection.exec(QStringLiteral("DELETE FROM UnfinishedScans"));
        transaction.commit();
        for (const QString& name : std::as_const(names))
            WriteLog(QStringLiteral("The scan of the volume %1 did not finish; what it had "
                                    "stored has been removed.")
                         .arg(name));
        return int(names.size());
    } catch (const SqlError& e) {
        WriteLog(QStringLiteral("Volumes whose scan did not finish could not be removed: %1")
                     .arg(e.message()));
        return 0;
    }
}
