/*
 * Runs the catalogue's typed reads as fixed SQL texts on the store's one connection, with every
 * value bound as a parameter. Each read goes through SqlQuery, QueryValue or FileRows. Single-row
 * reads give none when no row comes back, and list reads collect the rows in the order the
 * statement gives them. Texts with a %1 placeholder pass through inNameOrder with the column to
 * order by before they run. Volume totals merge two grouped queries into one hash keyed by volume:
 * folders reached by a recursive walk, and files lying in each root.
 */
#include "model/CatalogueStore.h"

#include "app/SqlDialect.h"
#include "model/FactsStore.h"

namespace
{

const char* const kVolumnName = "SELECT VolumnName FROM Volumns WHERE VolumnID = ?";
const char* const kVolumnKey = "SELECT VolumnID FROM Volumns WHERE VolumnID = ?";
const char* const kVolumnsNamed =
    "SELECT VolumnID FROM Volumns WHERE VolumnName = ? ORDER BY VolumnID";
const char* const kFirstCategory = "SELECT CategoryID FROM Categories ORDER BY \"Name\" LIMIT 1";
// ParentCategoryID <> 0 is false for top-level rows, so they sort first; among equals the lowest
// CategoryID wins, and LIMIT 1 keeps just that row.
const char* const kCategoryNamed = "SELECT CategoryID FROM Categories WHERE \"Name\" = ? "
                                   "ORDER BY ParentCategoryID <> 0, CategoryID LIMIT 1";

// No ORDER BY: the rows come in whatever order the engine reads them.
const char* const kSubfolders =
    "SELECT FolderID,FolderName FROM Folders WHERE VolumnID=? AND ParentFolderID=?";
// inNameOrder fills %1 with the name ordering; FolderID after it gives folders with equal names a
// fixed order.
const char* const kSubfoldersByName =
    "SELECT FolderID, FolderName FROM Folders "
    "WHERE VolumnID = ? AND ParentFolderID = ? ORDER BY %1,FolderID";
const char* const kFolderLink = "SELECT FolderName, ParentFolderID FROM Folders WHERE FolderID = ?";
// The subquery finds the volume of the given folder. When no folder has that key it gives Null,
// VolumnID = Null matches no row, and the result is empty.
const char* const kVolumeFolderLinks =
    "SELECT FolderID, FolderName, ParentFolderID FROM Folders WHERE VolumnID = "
    "(SELECT VolumnID FROM Folders WHERE FolderID = ?)";

// Root files are those with FolderID 0, so only the volume key tells which volume's root is meant.
const char* const kRootFiles = "SELECT FileID,FileName,\"Size\",DateModified,FileType FROM "
                               "Files WHERE VolumnID=? AND FolderID=0";
// A folder key alone picks the folder's files, since each folder belongs to one volume.
const char* const kFolderFiles =
    "SELECT FileID,FileName,\"Size\",DateModified,FileType FROM Files WHERE FolderID=?";
// The INNER JOIN keeps only files that have a Thumbnails row, so files without a thumbnail never
// appear in the picture lists.
const char* const kRootPictures =
    "SELECT Files.FileID, FileName, \"Size\", DateModified, FileType, Thumbnail, ExifInfo "
    "FROM Files INNER JOIN Thumbnails ON Files.FileID = Thumbnails.FileID "
    "WHERE VolumnID=? AND FolderID=0 ORDER BY %1,Files.FileID";
// Same join as the root form, keyed by folder; VolumnID>0 also leaves out rows without a positive
// volume key.
const char* const kFolderPictures =
    "SELECT Files.FileID, FileName, \"Size\", DateModified, FileType, Thumbnail, ExifInfo "
    "FROM Files INNER JOIN Thumbnails ON Files.FileID = Thumbnails.FileID "
    "WHERE VolumnID>0 AND FolderID=? ORDER BY %1,Files.FileID";
// The thumbnail bytes come with the file's FileInfo text; a file without a Thumbnails row gives no
// row.
const char* const kThumbnail = "SELECT Thumbnails.Thumbnail, Files.FileInfo FROM Thumbnails "
                               "INNER JOIN Files ON Thumbnails.FileID = Files.FileID WHERE "
                               "Thumbnails.FileID = ?";

// The folders reached from each volume's top-level folders through their parent keys (a
// row has one parent, so the walk never enters a cycle), with the files directly in each.
const char* const kFolderTotals =
    "WITH RECURSIVE Reach(FolderID, Root) AS ("
    " SELECT FolderID, VolumnID FROM Folders"
    " WHERE FolderID > 0 AND ParentFolderID = 0 AND VolumnID > 0"
    " UNION SELECT Folders.FolderID, Reach.Root FROM Folders"
    " JOIN Reach ON Folders.ParentFolderID = Reach.FolderID WHERE Folders.FolderID > 0),"
    " InFolder(FolderID, Files, Bytes) AS ("
    " SELECT FolderID, COUNT(*), SUM(\"Size\") FROM Files WHERE FolderID > 0 GROUP BY FolderID)"
    " SELECT Root, COUNT(*), SUM(InFolder.Files), SUM(InFolder.Bytes) FROM Reach"
    " LEFT JOIN InFolder ON InFolder.FolderID = Reach.FolderID GROUP BY Root";
// Files lying directly in each volume's root (FolderID 0); volumeTotals adds these onto the folder
// totals.
const char* const kRootTotals = "SELECT VolumnID, COUNT(*), SUM(\"Size\") FROM Files "
                                "WHERE FolderID = 0 AND VolumnID > 0 GROUP BY VolumnID";
// Only compiled by hasNameMatchFunction, never stepped: compiling succeeds only when the
// connection knows the function.
const char* const kNameMatchProbe = "SELECT pixlore_like('', '')";
// Selects the file columns, but 1 = 0 is never true, so the reader gets an empty result shaped
// like a file list.
const char* const kNoFiles = "SELECT FileID,FolderID,VolumnID,FileName,\"Size\",FileType,FileInfo,"
                             "DateModified,Description FROM Files WHERE 1 = 0";
// Runs the statement and collects column 0 as the key and column 1 as the name of each row, in the
// order the rows arrive.
std::vector<FolderEntry> folderEntries(DBConnection& connection, const QString& sql,
                                       const SqlParams& params)
{
    std::vector<FolderEntry> folders;
    SqlQuery rows(connection, sql, params);
    while (rows.next())
        folders.push_back({rows.int64(0), rows.text(1)});
    return folders;
}

} // namespace

std::optional<QString> CatalogueStore::volumeName(qint64 volumnID)
{
    SqlQuery row(m_connection, QLatin1String(kVolumnName), {volumnID});
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

bool CatalogueStore::hasVolume(qint64 volumnID)
{
    SqlQuery row(m_connection, QLatin1String(kVolumnKey), {volumnID});
    // True when the key query returns a row, i.e. a volume with that key exists.
    return row.next();
}

std::vector<qint64> CatalogueStore::volumesNamed(const QString& name)
{
    std::vector<qint64> keys;
    SqlQuery rows(m_connection, QLatin1String(kVolumnsNamed), {name});
    while (rows.next())
        keys.push_back(rows.int64(0));
    return keys;
}

qint64 CatalogueStore::firstCategory()
{
    return QueryValue(m_connection, QLatin1String(kFirstCategory)).toLongLong();
}

qint64 CatalogueStore::categoryNamed(const QString& name)
{
    return QueryValue(m_connection, QLatin1String(kCategoryNamed), {name}).toLongLong();
}

std::vector<FolderEntry> CatalogueStore::subfolders(qint64 volumnID, qint64 parentFolderID)
{
    return folderEntries(m_connection, QLatin1String(kSubfolders), {volumnID, parentFolderID});
}

std::vector<FolderEntry> CatalogueStore::subfoldersByName(qint64 volumnID, qint64 parentFolderID)
{
    // The statement text is built on every call; because the connection keeps prepared statements
    // by their text, the same text is compiled only once.
    return folderEntries(m_connection, inNameOrder(m_connection, kSubfoldersByName, "FolderName"),
                         {volumnID, parentFolderID});
}

std::optional<FolderLink> CatalogueStore::folderLink(qint64 folderID)
{
    SqlQuery row(m_connection, QLatin1String(kFolderLink), {folderID});
    if (!row.next())
        return std::nullopt;
    return FolderLink{row.text(0), row.int64(1)};
}

QHash<qint64, FolderLink> CatalogueStore::volumeFolderLinks(qint64 folderID)
{
    QHash<qint64, FolderLink> links;
    SqlQuery row(m_connection, QLatin1String(kVolumeFolderLinks), {folderID});
    // One query for the whole volume, keyed by FolderID, so a walk up the parents can look each
    // link up in the hash.
    while (row.next())
        links.insert(row.int64(0), FolderLink{row.text(1), row.int64(2)});
    return links;
}

FileRows CatalogueStore::folderFiles(qint64 volumnID, qint64 folderID)
{
    // A positive folderID reads that folder by its key alone. Otherwise the volume's root is read:
    // folderFiles(7, 0) gives volume 7's files with FolderID 0.
    if (folderID > 0)
        return FileRows(m_connection, QLatin1String(kFolderFiles), {folderID});
    return FileRows(m_connection, QLatin1String(kRootFiles), {volumnID});
}

FileRows CatalogueStore::folderPictures(qint64 volumnID, qint64 folderID)
{
    if (folderID > 0)
        return FileRows(m_connection, inNameOrder(m_connection, kFolderPictures, "FileName"),
                        {folderID});
    return FileRows(m_connection, inNameOrder(m_connection, kRootPictures, "FileName"), {volumnID});
}

QHash<qint64, VolumeTotals> CatalogueStore::volumeTotals()
{
    QHash<qint64, VolumeTotals> totals;
    SqlQuery folders(m_connection, QLatin1String(kFolderTotals));
    while (folders.next()) {
        // operator[] adds a zeroed VolumeTotals for a volume not seen yet.
        VolumeTotals& volume = totals[folders.int64(0)];
        // The counts are narrowed to int; the byte total stays 64-bit.
        volume.folders = int(folders.int64(1));
        volume.files = int(folders.int64(2));
        volume.bytes = folders.int64(3);
    }
    SqlQuery roots(m_connection, QLatin1String(kRootTotals));
    while (roots.next()) {
        // A volume with only root files gets its entry here, with folders left at 0.
        VolumeTotals& volume = totals[roots.int64(0)];
        // Added rather than assigned, because the folder pass may already have counted files.
        // Example: 2 folders holding 10 files of 1000 bytes plus 4 root files of 200 bytes give
        // folders 2, files 14, bytes 1200.
        volume.files += int(roots.int64(1));
        volume.bytes += roots.int64(2);
    }
    return totals;
}

FileRows CatalogueStore::searchFiles(const SearchStatement& statement,
                                     const SearchCriteria& criteria)
{
    // A catalogue without the facts' tables has no file with facts: a search on them finds
    // nothing, and does not fail on the missing tables.
    if (criteria.asksFactsOrKeywords() && !FactsStore(m_connection).hasTables())
        return FileRows(m_connection, QLatin1String(kNoFiles), {});
    // The statement runs as given; its rowPatterns are left to the caller to test on the rows.
    return FileRows(m_connection, statement.sql, statement.params);
}

std::optional<StoredThumbnail> CatalogueStore::thumbnail(qint64 fileID)
{
    SqlQuery row(m_connection, QLatin1String(kThumbnail), {fileID});
    if (!row.next())
        return std::nullopt;
    // Column 0 is the thumbnail's bytes and column 1 the file's info text.
    return StoredThumbnail{row.bytes(0), row.text(1)};
}

std::optional<MediaFacts> CatalogueStore::facts(qint64 fileID)
{
    // The typed facts are read by FactsStore on this same connection.
    return FactsStore(m_connection).read(fileID);
}

bool CatalogueStore::hasNameMatchFunction()
{
    // A statement that calls a missing function does not compile at all.
    return m_connection.compiles(QLatin1String(kNameMatchProbe));
}
