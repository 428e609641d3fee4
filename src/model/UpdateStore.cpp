/*
 * Gives the SQL that brings one volume's stored tree up to date with a new scan. It reads the
 * volume's name and path, the files and folders under one parent, and the keys of a folder's
 * subtree. It writes folder dates and reread file data, and it drops files and folders. Lookups by
 * parent are limited to the volume in m_volumnID. Thumbnails are dropped before their files, and
 * files before their folder, so no row is left pointing at a deleted one.
 */
#include "model/UpdateStore.h"

#include "model/ModelSql.h"

namespace
{

const char* const kVolumn = "SELECT VolumnName, Path FROM Volumns WHERE VolumnID = ?";
// The last column is 0 when the file has no digest, 1 when it has one without Full, and 2 when
// Full is present. Because the join also matches on size, a digest recorded for another size
// counts as none.
const char* const kStoredFiles =
    "SELECT f.FileID, f.FileName, f.\"Size\", f.DateModified, "
    " CASE WHEN d.FileID IS NULL THEN 0 WHEN d.Full IS NULL THEN 1 ELSE 2 END "
    "FROM Files f LEFT JOIN FileDigests d ON d.FileID = f.FileID AND d.\"Size\" = f.\"Size\" "
    "WHERE f.FolderID = ? AND f.VolumnID = ?";
// A parent of 0 lists the folders directly in the volume's root.
const char* const kStoredFolders =
    "SELECT FolderID, FolderName, DateModified FROM Folders WHERE ParentFolderID = ? AND "
    "VolumnID = ?";
const char* const kFolderDate = "UPDATE Folders SET DateModified = ? WHERE FolderID = ?";
// A changed file keeps its key and description; everything read from the file is new.
const char* const kRereadFile =
    "UPDATE Files SET \"Size\" = ?, DateModified = ?, FileType = ?, FileInfo = ?, ExtraInfo = ? "
    "WHERE FileID = ?";
const char* const kDropThumbnail = "DELETE FROM Thumbnails WHERE FileID = ?";
const char* const kDropFile = "DELETE FROM Files WHERE FileID = ?";
// The first key returned is the starting folder itself, followed by every folder below it in this
// volume.
const char* const kSubtree =
    "WITH RECURSIVE below(id) AS (SELECT ? UNION ALL SELECT f.FolderID FROM Folders f JOIN below "
    "ON f.ParentFolderID = below.id WHERE f.VolumnID = ?) SELECT id FROM below";
const char* const kFolderFileCount =
    "SELECT COUNT(*) FROM Files WHERE FolderID = ? AND VolumnID = ?";
const char* const kDropFolderThumbnails =
    "DELETE FROM Thumbnails WHERE FileID IN (SELECT FileID FROM Files WHERE FolderID = ? AND "
    "VolumnID = ?)";
const char* const kDropFolderFiles = "DELETE FROM Files WHERE FolderID = ? AND VolumnID = ?";
const char* const kDropFolder = "DELETE FROM Folders WHERE FolderID = ?";

} // namespace

// Empty when the volume's row no longer exists.
std::optional<StoredVolume> UpdateStore::volume()
{
    SqlQuery row(m_connection, QLatin1String(kVolumn), {m_volumnID});
    if (!row.next())
        return std::nullopt;
    return StoredVolume{row.text(0), row.text(1)};
}

// The digest state becomes a StoredDigest value for each row.
std::vector<StoredEntry> UpdateStore::files(qint64 folderID)
{
    std::vector<StoredEntry> entries;
    SqlQuery rows(m_connection, QLatin1String(kStoredFiles), {folderID, m_volumnID});
    while (rows.next())
        entries.push_back(StoredEntry{rows.int64(0), rows.text(1), rows.int64(2), rows.text(3),
                                      StoredDigest(rows.int64(4))});
    return entries;
}

// Folders carry size 0, since only files have one.
std::vector<StoredEntry> UpdateStore::folders(qint64 parentFolderID)
{
    std::vector<StoredEntry> entries;
    SqlQuery rows(m_connection, QLatin1String(kStoredFolders), {parentFolderID, m_volumnID});
    while (rows.next())
        entries.push_back(StoredEntry{rows.int64(0), rows.text(1), 0, rows.text(2)});
    return entries;
}

std::vector<qint64> UpdateStore::subtree(qint64 folderID)
{
    std::vector<qint64> ids;
    SqlQuery below(m_connection, QLatin1String(kSubtree), {folderID, m_volumnID});
    while (below.next())
        ids.push_back(below.int64(0));
    return ids;
}

// Only the folder's own files; folders below it are not counted.
qint64 UpdateStore::fileCount(qint64 folderID)
{
    return QueryValue(m_connection, QLatin1String(kFolderFileCount), {folderID, m_volumnID})
        .toLongLong();
}

void UpdateStore::setFolderDate(qint64 folderID, const QString& date)
{
    m_connection.exec(QLatin1String(kFolderDate), {date, folderID});
}

void UpdateStore::rewriteFile(const RereadFileRow& row)
{
    m_connection.exec(QLatin1String(kRereadFile),
                      {row.size, row.date, textParam(row.type), textParam(row.info),
                       textParam(row.extraInfo), row.id});
}

void UpdateStore::dropThumbnail(qint64 fileID)
{
    m_connection.exec(QLatin1String(kDropThumbnail), {fileID});
}

// The thumbnail goes first so it does not outlive its file row.
void UpdateStore::dropFile(qint64 fileID)
{
    m_connection.exec(QLatin1String(kDropThumbnail), {fileID});
    m_connection.exec(QLatin1String(kDropFile), {fileID});
}

// Only this folder's own files, their thumbnails and its row are removed; the folders below it are
// untouched here, and subtree lists them.
void UpdateStore::dropFolder(qint64 folderID)
{
    m_connection.exec(QLatin1String(kDropFolderThumbnails), {folderID, m_volumnID});
    m_connection.exec(QLatin1String(kDropFolderFiles), {folderID, m_volumnID});
    m_connection.exec(QLatin1String(kDropFolder), {folderID});
}
