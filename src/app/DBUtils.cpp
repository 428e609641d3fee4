#include "app/DBUtils.h"

#include "app/DataProvider.h"
#include "app/FileNames.h"
#include "app/Log.h"
#include "app/VolumeMark.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <vector>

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
                                     " \"Name\" TEXT NOT NULL DEFAULT '',"
                                     " ImageIndex INTEGER NOT NULL DEFAULT 3);";
const char* const kVolumnsTable = "CREATE TABLE Volumns ("
                                  " VolumnID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                  " CategoryID INTEGER NOT NULL DEFAULT 0,"
                                  " VolumnName TEXT,"
                                  " \"Type\" TEXT,"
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
    " \"Size\" INTEGER NOT NULL DEFAULT 0,"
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

// The typed facts of files, for searching by what a file is (FactsStore in the model reads and
// writes them). A file's facts and keywords go with its row; what a file does not say is
// Null, and the partial indexes hold only the rows that say it, so that a file without
// a camera, an artist or a position costs those indexes nothing. Keywords are matched
// letter case aside through their folded form. VolumeFacts records which readings a volume's
// facts come from. The six tables of the catalogue keep their layout.
const char* const kFactsTables =
    "CREATE TABLE IF NOT EXISTS FileFacts ("
    " FileID INTEGER PRIMARY KEY REFERENCES Files(FileID) ON DELETE CASCADE,"
    " DateTaken TEXT, CameraMake TEXT, CameraModel TEXT, Width INTEGER, Height INTEGER,"
    " Duration REAL, Rating INTEGER, Latitude REAL, Longitude REAL, Title TEXT, Artist TEXT,"
    " Album TEXT, Genre TEXT, \"Year\" INTEGER, Track INTEGER);"
    "CREATE TABLE IF NOT EXISTS FileKeywords ("
    " FileID INTEGER NOT NULL REFERENCES Files(FileID) ON DELETE CASCADE,"
    " Position INTEGER NOT NULL, Keyword TEXT NOT NULL, Folded TEXT NOT NULL,"
    " PRIMARY KEY (FileID, Position)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS VolumeFacts ("
    " VolumnID INTEGER PRIMARY KEY REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " Version INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS KeywordsByWord ON FileKeywords (Folded);"
    "CREATE INDEX IF NOT EXISTS FactsByCamera ON FileFacts (CameraModel COLLATE NOCASE)"
    " WHERE CameraModel IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByMake ON FileFacts (CameraMake COLLATE NOCASE)"
    " WHERE CameraMake IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByDateTaken ON FileFacts (DateTaken)"
    " WHERE DateTaken IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByArtist ON FileFacts (Artist COLLATE NOCASE)"
    " WHERE Artist IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByAlbum ON FileFacts (Album COLLATE NOCASE)"
    " WHERE Album IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByTitle ON FileFacts (Title COLLATE NOCASE)"
    " WHERE Title IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByRating ON FileFacts (Rating) WHERE Rating IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByDuration ON FileFacts (Duration)"
    " WHERE Duration IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsWithPosition ON FileFacts (Latitude, Longitude)"
    " WHERE Latitude IS NOT NULL AND Longitude IS NOT NULL;";

// The content digests of files, for finding the same file on several volumes (DigestStore in
// the model reads and writes them). A file's digest goes with its row. The size is kept
// beside the digest so that the index by size and fast digest answers the grouping alone,
// and so that a digest left behind by a file whose size changed matches nothing. Full is
// Null when the whole content was not read.
const char* const kDigestsTable =
    "CREATE TABLE IF NOT EXISTS FileDigests ("
    " FileID INTEGER PRIMARY KEY REFERENCES Files(FileID) ON DELETE CASCADE,"
    " \"Size\" INTEGER NOT NULL, Fast BLOB NOT NULL, Full BLOB);"
    "CREATE INDEX IF NOT EXISTS DigestsBySize ON FileDigests (\"Size\", Fast);";

// The same catalogue on a PostgreSQL server: the same tables, columns and indexes, in that
// engine's types. Every whole number is BIGINT, the AUTOINCREMENT keys are identity columns
// (RETURNING gives the new key), BLOBs are BYTEA, and REAL is DOUBLE PRECISION (the server's
// REAL is single precision, too coarse for a position). Dates stay texts in their stored
// form, so both engines read them alike. Where the file's indexes ignore letter case, these
// are plain. NameKey holds the bytes whose order is the catalogue's name order
// (NameOrder.h), which the server cannot compute; the indexes on it serve the lists read in
// name order. The column full is quoted where it is made, as the server reserves the word; the
// statements name it after a table's name or alias (d.Full), where the word is free.
const char* const kServerTables =
    "CREATE TABLE IF NOT EXISTS Categories ("
    " CategoryID BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
    " ParentCategoryID BIGINT NOT NULL DEFAULT 0,"
    " \"Name\" TEXT NOT NULL DEFAULT '',"
    " ImageIndex BIGINT NOT NULL DEFAULT 3,"
    " NameKey BYTEA);"
    "CREATE TABLE IF NOT EXISTS Volumns ("
    " VolumnID BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
    " CategoryID BIGINT NOT NULL DEFAULT 0,"
    " VolumnName TEXT, \"Type\" TEXT, SerialNumber TEXT, Path TEXT, Description TEXT,"
    " NameKey BYTEA);"
    "CREATE TABLE IF NOT EXISTS Folders ("
    " FolderID BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
    " VolumnID BIGINT NOT NULL REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " ParentFolderID BIGINT NOT NULL DEFAULT 0,"
    " FolderName TEXT, Path TEXT, DateModified TEXT, Description TEXT,"
    " NameKey BYTEA);"
    "CREATE TABLE IF NOT EXISTS Files ("
    " FileID BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
    " VolumnID BIGINT NOT NULL REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " FolderID BIGINT NOT NULL DEFAULT 0,"
    " \"Size\" BIGINT NOT NULL DEFAULT 0,"
    " FileName TEXT, DateModified TEXT, Description TEXT, FileType TEXT, FileInfo TEXT,"
    " ExtraInfo TEXT, NameKey BYTEA);"
    "CREATE TABLE IF NOT EXISTS Thumbnails ("
    " FileID BIGINT NOT NULL REFERENCES Files(FileID) ON DELETE CASCADE,"
    " Thumbnail BYTEA, ExifInfo TEXT);"
    "CREATE TABLE IF NOT EXISTS UnfinishedScans ("
    " VolumnID BIGINT PRIMARY KEY REFERENCES Volumns(VolumnID) ON DELETE CASCADE);"
    "CREATE TABLE IF NOT EXISTS VolumeMedia ("
    " VolumnID BIGINT PRIMARY KEY REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " Uuid TEXT, Serial TEXT, PathInMedium TEXT, MountRoot BIGINT, Device TEXT, FsType TEXT,"
    " Label TEXT);";
const char* const kServerIndexes =
    "CREATE INDEX IF NOT EXISTS FoldersByVolumn ON Folders (VolumnID, ParentFolderID);"
    "CREATE INDEX IF NOT EXISTS FilesTotalsByFolder ON Files (FolderID, VolumnID, \"Size\");"
    "CREATE INDEX IF NOT EXISTS FilesByVolumn ON Files (VolumnID);"
    "CREATE INDEX IF NOT EXISTS ThumbnailsByFile ON Thumbnails (FileID);"
    "CREATE INDEX IF NOT EXISTS VolumnsByCategory ON Volumns (CategoryID);"
    "CREATE INDEX IF NOT EXISTS FilesByNameNoCase ON Files (FileName);"
    "CREATE INDEX IF NOT EXISTS CategoriesByNameKey ON Categories (ParentCategoryID, NameKey);"
    "CREATE INDEX IF NOT EXISTS VolumnsByNameKey ON Volumns (CategoryID, NameKey);"
    "CREATE INDEX IF NOT EXISTS FoldersByNameKey ON Folders (VolumnID, ParentFolderID, NameKey);"
    "CREATE INDEX IF NOT EXISTS FilesByNameKey ON Files (FolderID, NameKey);";
const char* const kServerFactsTables =
    "CREATE TABLE IF NOT EXISTS FileFacts ("
    " FileID BIGINT PRIMARY KEY REFERENCES Files(FileID) ON DELETE CASCADE,"
    " DateTaken TEXT, CameraMake TEXT, CameraModel TEXT, Width BIGINT, Height BIGINT,"
    " Duration DOUBLE PRECISION, Rating BIGINT, Latitude DOUBLE PRECISION,"
    " Longitude DOUBLE PRECISION, Title TEXT, Artist TEXT, Album TEXT, Genre TEXT,"
    " \"Year\" BIGINT, Track BIGINT);"
    "CREATE TABLE IF NOT EXISTS FileKeywords ("
    " FileID BIGINT NOT NULL REFERENCES Files(FileID) ON DELETE CASCADE,"
    " Position BIGINT NOT NULL, Keyword TEXT NOT NULL, Folded TEXT NOT NULL,"
    " PRIMARY KEY (FileID, Position));"
    "CREATE TABLE IF NOT EXISTS VolumeFacts ("
    " VolumnID BIGINT PRIMARY KEY REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " Version BIGINT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS KeywordsByWord ON FileKeywords (Folded);"
    "CREATE INDEX IF NOT EXISTS FactsByCamera ON FileFacts (CameraModel)"
    " WHERE CameraModel IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByMake ON FileFacts (CameraMake)"
    " WHERE CameraMake IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByDateTaken ON FileFacts (DateTaken)"
    " WHERE DateTaken IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByArtist ON FileFacts (Artist) WHERE Artist IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByAlbum ON FileFacts (Album) WHERE Album IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByTitle ON FileFacts (Title) WHERE Title IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByRating ON FileFacts (Rating) WHERE Rating IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsByDuration ON FileFacts (Duration)"
    " WHERE Duration IS NOT NULL;"
    "CREATE INDEX IF NOT EXISTS FactsWithPosition ON FileFacts (Latitude, Longitude)"
    " WHERE Latitude IS NOT NULL AND Longitude IS NOT NULL;";
const char* const kServerDigestsTable =
    "CREATE TABLE IF NOT EXISTS FileDigests ("
    " FileID BIGINT PRIMARY KEY REFERENCES Files(FileID) ON DELETE CASCADE,"
    " \"Size\" BIGINT NOT NULL, Fast BYTEA NOT NULL, \"full\" BYTEA);"
    "CREATE INDEX IF NOT EXISTS DigestsBySize ON FileDigests (\"Size\", Fast);";

// On a server, every change to what the catalogue tree shows announces itself on the
// catalogue's channel, whoever makes it (this program, pixlore-cli, an older version, another
// tool): "category <key> <writer>" for a category added, renamed, moved or deleted, and
// "volume <key> <writer>" for a volume added, renamed, moved, deleted, or whose update or scan
// has just finished (VolumeFacts is written at the end of every update; a scan's mark is
// cleared when its last row is in). The writer is the session's application name, which this
// program makes its own (PgEngine.h), so a window can tell its own changes from others'. The
// server sends the notices at commit and drops those of a rolled-back transaction; identical
// ones of one transaction go out once.
const char* const kServerChangeNotices =
    "CREATE OR REPLACE FUNCTION pixlore_category_changed() RETURNS trigger LANGUAGE plpgsql AS $$"
    " BEGIN"
    " PERFORM pg_notify('%1', 'category ' || COALESCE(NEW.CategoryID, OLD.CategoryID) || ' ' ||"
    " current_setting('application_name'));"
    " RETURN NULL;"
    " END $$;"
    "CREATE OR REPLACE FUNCTION pixlore_volume_changed() RETURNS trigger LANGUAGE plpgsql AS $$"
    " BEGIN"
    " PERFORM pg_notify('%1', 'volume ' || COALESCE(NEW.VolumnID, OLD.VolumnID) || ' ' ||"
    " current_setting('application_name'));"
    " RETURN NULL;"
    " END $$;"
    "CREATE OR REPLACE TRIGGER CategoryChanged AFTER UPDATE OR DELETE OR INSERT ON Categories"
    " FOR EACH ROW EXECUTE FUNCTION pixlore_category_changed();"
    "CREATE OR REPLACE TRIGGER VolumeChanged AFTER UPDATE OR DELETE OR INSERT ON Volumns"
    " FOR EACH ROW EXECUTE FUNCTION pixlore_volume_changed();"
    "CREATE OR REPLACE TRIGGER VolumeUpdated AFTER UPDATE OR INSERT ON VolumeFacts"
    " FOR EACH ROW EXECUTE FUNCTION pixlore_volume_changed();"
    "CREATE OR REPLACE TRIGGER VolumeScanned AFTER DELETE ON UnfinishedScans"
    " FOR EACH ROW EXECUTE FUNCTION pixlore_volume_changed();";

bool onServer(const DBConnection& connection)
{
    return connection.engine() == DBConnection::Engine::PostgreSql;
}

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

// The catalogue's schema version from which stored names and paths are in today's form
// (FileNames.h); the tables' layout stays 1.2 either way.
constexpr int kNameFormVersion = 1;

// The schema version from which the catalogue has the tables of files' facts.
constexpr int kFactsTablesVersion = 2;

// The schema version from which the catalogue has the table of files' content digests.
constexpr int kDigestsTableVersion = 3;

// The schema version from which a server's catalogue announces its changes (a file's has
// nothing to add).
constexpr int kChangeNoticesVersion = 4;

// The schema version a new catalogue starts at, and the one every upgrade step has reached.
constexpr int kCurrentSchemaVersion = kChangeNoticesVersion;

void setNameFormVersion(DBConnection& connection)
{
    connection.setSchemaVersion(kNameFormVersion);
}

// The columns that hold names and paths in their stored form, with their rows' keys.
const struct {
    const char* table;
    const char* key;
    const char* column;
} kNameColumns[] = {{"Folders", "FolderID", "FolderName"},
                    {"Folders", "FolderID", "Path"},
                    {"Files", "FileID", "FileName"},
                    {"Volumns", "VolumnID", "Path"},
                    {"VolumeMedia", "VolumnID", "PathInMedium"}};

// Rewrites the texts of one column whose reading changed: only a text with a doubled
// backslash before an escape is read otherwise today. The engine narrows the rows down to
// those with a doubled backslash before an x; the exact form is told here.
void rewriteEarlierNameForm(DBConnection& connection, const char* table, const char* key,
                            const char* column)
{
    static const QRegularExpression earlierEscape(QStringLiteral(R"(\\\\x[89A-F][0-9A-F])"));
    QList<std::pair<qint64, QString>> changed;
    {
        SqlQuery row(connection,
                     QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 LIKE ? ESCAPE '!'")
                         .arg(QLatin1String(key), QLatin1String(column), QLatin1String(table)),
                     {QStringLiteral("%\\\\x%")});
        while (row.next()) {
            const QString text = row.text(1);
            if (text.contains(earlierEscape))
                changed.append({row.int64(0), fileNameTextFromEarlierForm(text)});
        }
    }
    const QString update =
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
            .arg(QLatin1String(table), QLatin1String(column), QLatin1String(key));
    for (const auto& [id, text] : std::as_const(changed))
        connection.exec(update, {text, id});
}

void upgradeNameForm(DBConnection& connection)
{
    if (connection.schemaVersion() >= kNameFormVersion || connection.isReadOnly())
        return;
    Transaction transaction(connection);
    for (const auto& c : kNameColumns) {
        if (connection.hasTable(QLatin1String(c.table)))
            rewriteEarlierNameForm(connection, c.table, c.key, c.column);
    }
    setNameFormVersion(connection);
    transaction.commit();
}

// Adds the facts tables, once; a catalogue that cannot be written is read without them.
void upgradeFactsTables(DBConnection& connection)
{
    if (connection.schemaVersion() >= kFactsTablesVersion || connection.isReadOnly())
        return;
    Transaction transaction(connection);
    ensureFactsTables(connection);
    connection.setSchemaVersion(kFactsTablesVersion);
    transaction.commit();
}

// Adds the digests table, once; a catalogue that cannot be written is read without it.
void upgradeDigestsTable(DBConnection& connection)
{
    if (connection.schemaVersion() >= kDigestsTableVersion || connection.isReadOnly())
        return;
    Transaction transaction(connection);
    ensureDigestsTable(connection);
    connection.setSchemaVersion(kDigestsTableVersion);
    transaction.commit();
}

// Adds the change notices to a server's catalogue, once.
void upgradeChangeNotices(DBConnection& connection)
{
    if (connection.schemaVersion() >= kChangeNoticesVersion || connection.isReadOnly())
        return;
    Transaction transaction(connection);
    ensureChangeNotices(connection);
    connection.setSchemaVersion(kChangeNoticesVersion);
    transaction.commit();
}

} // namespace

const char* const kCatalogueChangesChannel = "pixlore_catalogue";

void ensureChangeNotices(DBConnection& connection)
{
    if (!onServer(connection))
        return;
    // The tables the notices watch are made on first use in a catalogue of an earlier version.
    ensureUnfinishedScansTable(connection);
    ensureFactsTables(connection);
    connection.exec(
        QString::fromLatin1(kServerChangeNotices).arg(QLatin1String(kCatalogueChangesChannel)));
}

void createCatalogue(DBConnection& connection)
{
    Transaction transaction(connection);
    if (onServer(connection)) {
        connection.exec(QLatin1String(kServerTables));
        ensureCatalogueIndexes(connection);
    } else {
        createTables(connection, true);
    }
    connection.exec(
        QStringLiteral("CREATE TABLE Version (Major %1, Minor %1)")
            .arg(onServer(connection) ? QLatin1String("BIGINT") : QLatin1String("INTEGER")));
    connection.exec(QStringLiteral("INSERT INTO Version (Major, Minor) VALUES (1, 2)"));
    ensureFactsTables(connection);
    ensureDigestsTable(connection);
    ensureChangeNotices(connection);
    connection.setSchemaVersion(kCurrentSchemaVersion);
    transaction.commit();
}

void createOlderLayoutCatalogue(DBConnection& connection)
{
    createTables(connection, false);
}

void ensureCatalogueIndexes(DBConnection& connection)
{
    if (onServer(connection)) {
        // Made in one go, the last one there means all are. A CREATE ... IF NOT EXISTS locks
        // its table all the same, so that every start would wait for the scans of the other
        // desktops, or meet them in a deadlock.
        if (!connection.hasIndex(QStringLiteral("FilesByNameKey")))
            connection.exec(QLatin1String(kServerIndexes));
        return;
    }
    // The loads read folders and files by volume and parent; deleting a file looks up its
    // thumbnail. Without these every cascade or load would scan whole tables. The files'
    // index by folder also carries volume and size, so the per-folder counts and totals of
    // a load come from the index alone, not from a million scattered rows.
    connection.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS FoldersByVolumn ON Folders (VolumnID, ParentFolderID);"
        "CREATE INDEX IF NOT EXISTS FilesTotalsByFolder ON Files (FolderID, VolumnID, \"Size\");"
        "DROP INDEX IF EXISTS FilesByFolder;"
        "CREATE INDEX IF NOT EXISTS FilesByVolumn ON Files (VolumnID);"
        "CREATE INDEX IF NOT EXISTS ThumbnailsByFile ON Thumbnails (FileID);"
        "CREATE INDEX IF NOT EXISTS VolumnsByCategory ON Volumns (CategoryID);"));
    createFileNameIndex(connection);
}

void ensureFactsTables(DBConnection& connection)
{
    // As ensureCatalogueIndexes: never the statements' locks on a server that has them all.
    if (onServer(connection) && connection.hasIndex(QStringLiteral("FactsWithPosition")))
        return;
    connection.exec(QLatin1String(onServer(connection) ? kServerFactsTables : kFactsTables));
}

void ensureDigestsTable(DBConnection& connection)
{
    if (onServer(connection) && connection.hasIndex(QStringLiteral("DigestsBySize")))
        return;
    connection.exec(QLatin1String(onServer(connection) ? kServerDigestsTable : kDigestsTable));
}

void ensureFileNameIndex(DBConnection& connection)
{
    if (connection.hasIndex(QLatin1String(kFileNameIndex)))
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
        if (!connection.hasTable(QString::fromLatin1(table)))
            missing << QString::fromLatin1(table);
    }
    return missing.join(QStringLiteral(", "));
}

namespace
{

bool upgradeLayout(DBConnection& connection)
{
    // The layout is told by what the catalogue holds, not by the Version table alone: an
    // upgrade stopped half-way by an older program left the table without the column.
    const bool hasVersion = connection.hasTable(QStringLiteral("Version"));
    const bool hasExtraInfo =
        connection.hasColumn(QStringLiteral("Files"), QStringLiteral("ExtraInfo"));
    if (hasVersion && hasExtraInfo)
        return false;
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
    return true;
}

} // namespace

bool catalogueNeedsUpgrade(DBConnection& connection)
{
    return !connection.hasTable(QStringLiteral("Version")) ||
           !connection.hasColumn(QStringLiteral("Files"), QStringLiteral("ExtraInfo")) ||
           connection.schemaVersion() < kCurrentSchemaVersion;
}

bool UpgradeDatabase(DBConnection& connection)
{
    const bool upgraded = upgradeLayout(connection);
    upgradeNameForm(connection);
    upgradeFactsTables(connection);
    upgradeDigestsTable(connection);
    upgradeChangeNotices(connection);
    return upgraded;
}

namespace
{

const char* const kUnfinishedScansTable =
    "CREATE TABLE IF NOT EXISTS UnfinishedScans ("
    " VolumnID INTEGER PRIMARY KEY REFERENCES Volumns(VolumnID) ON DELETE CASCADE)";

bool hasUnfinishedScansTable(DBConnection& connection)
{
    return connection.hasTable(QStringLiteral("UnfinishedScans"));
}

} // namespace

void ensureUnfinishedScansTable(DBConnection& connection)
{
    connection.exec(QLatin1String(kUnfinishedScansTable));
}

void markScanUnfinished(DBConnection& connection, qint64 volumnID)
{
    Transaction transaction(connection);
    if (!onServer(connection) || !hasUnfinishedScansTable(connection))
        connection.exec(QLatin1String(kUnfinishedScansTable));
    connection.exec(QStringLiteral("INSERT INTO UnfinishedScans (VolumnID) VALUES (?) "
                                   "ON CONFLICT (VolumnID) DO NOTHING"),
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
        struct Unfinished {
            qint64 id = 0;
            QString name; // null when its volume's row is gone already
        };
        std::vector<Unfinished> marked;
        {
            SqlQuery query(connection,
                           QStringLiteral("SELECT u.VolumnID, v.VolumnName FROM UnfinishedScans u "
                                          "LEFT JOIN Volumns v ON v.VolumnID = u.VolumnID "
                                          "ORDER BY u.VolumnID"));
            while (query.next())
                marked.push_back({query.int64(0), query.isNull(1) ? QString() : query.text(1)});
        }
        // A scan that another desktop still runs on a shared catalogue holds its volume's
        // mark: only what a program that is gone left behind is removed.
        std::vector<std::unique_ptr<VolumeMark>> ours;
        QStringList names;
        for (const Unfinished& volume : marked) {
            auto mark = std::make_unique<VolumeMark>(connection, volume.id);
            if (!mark->held())
                continue;
            ours.push_back(std::move(mark));
            if (!volume.name.isNull())
                names << QStringLiteral("'%1' (%2)").arg(volume.name).arg(volume.id);
        }
        runTransaction(connection, [&] {
            for (const auto& mark : ours) {
                connection.exec(QStringLiteral("DELETE FROM Volumns WHERE VolumnID = ?"),
                                {mark->volumnID()});
                connection.exec(QStringLiteral("DELETE FROM UnfinishedScans WHERE VolumnID = ?"),
                                {mark->volumnID()});
            }
        });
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
