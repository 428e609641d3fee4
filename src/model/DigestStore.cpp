/*
 * Stores each file's content digests in FileDigests (its size, a fast digest and an optional full
 * digest) and reads them back to find duplicate files. Writes use one multi-row INSERT … ON
 * CONFLICT statement built for the number of rows. It is bound directly through sqlite3 on the
 * embedded engine and through SqlParams on others. Duplicate searches read members sorted by size
 * and fast digest, split each set by full digest, give every file its place text through
 * FolderPlaces, and sort the groups by waste. The reads give empty results when the FileDigests
 * table is absent.
 */
#include "model/DigestStore.h"

#include "app/DataProvider.h"
#include "model/FolderPlaces.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>

namespace
{

const char* const kInsertDigests =
    "INSERT INTO FileDigests (FileID, \"Size\", Fast, \"full\") VALUES ";
// One placeholder group per row, in kInsertDigests' column order: file key, size, fast digest,
// full digest.
const char* const kDigestValues = "(?, ?, ?, ?)";
// A row for the same FileID is overwritten with the new values (excluded.*), so each file keeps at
// most one digest row.
const char* const kReplaceExisting =
    " ON CONFLICT (FileID) DO UPDATE SET \"Size\" = excluded.\"Size\", Fast = excluded.Fast, "
    "\"full\" = excluded.\"full\"";

// The statement that stores `rows` digests, each in place of any its file had.
QString replaceDigestsStatement(size_t rows)
{
    QString sql = QLatin1String(kInsertDigests);
    // For 3 rows this builds "… VALUES (?, ?, ?, ?),(?, ?, ?, ?),(?, ?, ?, ?) ON CONFLICT …",
    // which takes 12 parameters; both callers pass at least one row.
    for (size_t i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += QLatin1String(kDigestValues);
    }
    return sql + QLatin1String(kReplaceExisting);
}

// The statement for `rows` digests, made once per count on each thread: a scan stores the
// same counts over and over.
const QString& cachedReplaceDigestsStatement(size_t rows)
{
    // thread_local gives each thread its own cache, so no lock is needed around the lookup and
    // insert.
    thread_local QHash<size_t, QString> statements;
    auto it = statements.find(rows);
    if (it == statements.end())
        it = statements.insert(rows, replaceDigestsStatement(rows));
    return *it;
}

// Binds a digest's bytes; the caller keeps them alive until the statement has run.
void bindDigest(sqlite3_stmt* stmt, int pos, const QByteArray& digest)
{
    // An empty digest is stored as Null. SQLITE_STATIC tells SQLite not to copy the bytes, which
    // is why they must outlive the step.
    if (digest.isEmpty())
        sqlite3_bind_null(stmt, pos);
    else
        sqlite3_bind_blob64(stmt, pos, digest.constData(), sqlite3_uint64(digest.size()),
                            SQLITE_STATIC);
}

// The rows bound straight on the embedded engine's statement: a scan stores a digest for
// nearly every file, and wrapping each value for the portable call costs more than the
// insert of a small file's digest itself.
void replaceManyOnSqlite(DBConnection& connection, const std::vector<FileDigestRow>& rows)
{
    const QString& sql = cachedReplaceDigestsStatement(rows.size());
    bool owned = false;
    // The value of owned, set by prepare, decides the release at the end: an owned statement is
    // finalized, otherwise it is reset and its bindings cleared so it can be used again.
    sqlite3_stmt* stmt = connection.prepare(sql, &owned);
    // SQLite parameters count from 1, so row i (from 0) binds positions 4i+1 to 4i+4 in the
    // placeholder order.
    int pos = 0;
    for (const FileDigestRow& row : rows) {
        sqlite3_bind_int64(stmt, ++pos, row.fileID);
        sqlite3_bind_int64(stmt, ++pos, row.size);
        bindDigest(stmt, ++pos, row.digest.fast);
        bindDigest(stmt, ++pos, row.digest.full);
    }
    // A single step runs the whole multi-row insert; SQLITE_DONE means it succeeded.
    const int rc = sqlite3_step(stmt);
    // The message and code are captured before the statement is released, so the error reported is
    // the step's own.
    const QString message =
        rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(connection.handle()));
    const int code = rc == SQLITE_DONE ? 0 : sqlite3_extended_errcode(connection.handle());
    owned ? void(sqlite3_finalize(stmt))
          : (sqlite3_reset(stmt), void(sqlite3_clear_bindings(stmt)));
    // The throw comes after the release, so a failed step still leaves the statement finalized or
    // reset.
    if (rc != SQLITE_DONE)
        throw SqlError(message, sql, code);
}

void appendDigestParams(SqlParams& params, qint64 fileID, qint64 size, const ContentDigest& digest)
{
    // An empty full digest becomes a Null QVariant, so the column holds Null; the fast digest is
    // passed as it is.
    params << fileID << size << digest.fast
           << (digest.full.isEmpty() ? QVariant() : QVariant(digest.full));
}
const char* const kRemoveDigest = "DELETE FROM FileDigests WHERE FileID = ?";
const char* const kReadDigest = "SELECT Fast, \"full\" FROM FileDigests WHERE FileID = ?";

// The members of every size and fast digest held by two files or more, read from the index by
// size and fast digest alone; the files' rows are read for the members only. A digest whose
// file changed size since is left out.
const char* const kMembersOfAll =
    "WITH g AS (SELECT \"Size\", Fast FROM FileDigests WHERE \"Size\" >= ? GROUP BY \"Size\", Fast "
    " HAVING count(*) > 1) "
    "SELECT d.\"Size\", d.Fast, d.Full, f.FileID, f.VolumnID, f.FolderID, f.FileName FROM g "
    "JOIN FileDigests d ON d.\"Size\" = g.\"Size\" AND d.Fast = g.Fast "
    "JOIN Files f ON f.FileID = d.FileID AND f.\"Size\" = d.\"Size\" "
    "ORDER BY d.\"Size\", d.Fast";
// The same for the sizes and fast digests a volume's files have.
const char* const kMembersOfVolume =
    "WITH v AS (SELECT DISTINCT d.\"Size\", d.Fast FROM Files f "
    " JOIN FileDigests d ON d.FileID = f.FileID AND d.\"Size\" = f.\"Size\" "
    " WHERE f.VolumnID = ? AND d.\"Size\" >= ?), "
    "g AS (SELECT \"Size\", Fast FROM v WHERE (SELECT count(*) FROM FileDigests e "
    " WHERE e.\"Size\" = v.\"Size\" AND e.Fast = v.Fast) > 1) "
    "SELECT d.\"Size\", d.Fast, d.Full, f.FileID, f.VolumnID, f.FolderID, f.FileName FROM g "
    "JOIN FileDigests d ON d.\"Size\" = g.\"Size\" AND d.Fast = g.Fast "
    "JOIN Files f ON f.FileID = d.FileID AND f.\"Size\" = d.\"Size\" "
    "ORDER BY d.\"Size\", d.Fast";
// Files on other volumes with this file's size and fast digest, whose own row still has that size.
// The full digests must agree only when both are known. The volume test leaves out the file
// itself. The result is empty when the file has no digest row.
const char* const kCopiesOnOtherVolumes =
    "SELECT f.FileID, f.VolumnID, f.FolderID, f.FileName FROM FileDigests o "
    "JOIN Files mine ON mine.FileID = o.FileID AND mine.\"Size\" = o.\"Size\" "
    "JOIN FileDigests d ON d.\"Size\" = o.\"Size\" AND d.Fast = o.Fast "
    "JOIN Files f ON f.FileID = d.FileID AND f.\"Size\" = d.\"Size\" "
    "WHERE o.FileID = ? AND f.VolumnID <> mine.VolumnID "
    " AND (o.Full IS NULL OR d.Full IS NULL OR o.Full = d.Full)";

// A member as read, before its place is known.
struct Member {
    // Empty when the member has no full digest.
    QByteArray full;
    DuplicateFile file;
};

// Reads key, volume, folder and name from four columns starting at first: 3 for member rows, after
// size, fast and full, and 0 for copies.
DuplicateFile fileFromRow(const SqlQuery& row, int first)
{
    DuplicateFile file;
    file.fileID = row.int64(first);
    file.volumnID = row.int64(first + 1);
    file.folderID = row.int64(first + 2);
    file.name = row.text(first + 3);
    return file;
}

// Splits the members of one size and fast digest by their full digests: one group per full
// digest, each with the members that have no full digest; one group when at most one full
// digest is known.
void splitByFullDigest(qint64 size, const std::vector<Member>& members,
                       std::vector<DuplicateGroup>& groups)
{
    // Example: members A(X), B(X), C(Y) and D(no full) give fulls {X, Y} and fastOnly {D}. That
    // makes groups A, B, D and C, D, both marked probablyIdentical.
    std::vector<QByteArray> fulls;
    std::vector<DuplicateFile> fastOnly;
    for (const Member& member : members) {
        if (member.full.isEmpty())
            fastOnly.push_back(member.file);
        else if (std::find(fulls.begin(), fulls.end(), member.full) == fulls.end())
            fulls.push_back(member.full);
    }
    // With A(X) and B(X) there is one group, and it is not probablyIdentical. With A(X) and a
    // fast-only B, the group is marked probablyIdentical.
    if (fulls.size() <= 1) {
        DuplicateGroup group;
        group.size = size;
        group.probablyIdentical = !fastOnly.empty();
        for (const Member& member : members)
            group.files.push_back(member.file);
        groups.push_back(std::move(group));
        return;
    }
    for (const QByteArray& full : fulls) {
        DuplicateGroup group;
        group.size = size;
        group.probablyIdentical = !fastOnly.empty();
        for (const Member& member : members) {
            if (member.full == full)
                group.files.push_back(member.file);
        }
        group.files.insert(group.files.end(), fastOnly.begin(), fastOnly.end());
        // A full digest held by one file with no fast-only members would give a group of one,
        // which is dropped.
        if (group.files.size() > 1)
            groups.push_back(std::move(group));
    }
}

bool byPlace(const DuplicateFile& a, const DuplicateFile& b)
{
    // Order is by location, then name, both case-insensitive, then by key, so ties still have a
    // fixed order.
    const int location = a.location.compare(b.location, Qt::CaseInsensitive);
    if (location != 0)
        return location < 0;
    const int name = a.name.compare(b.name, Qt::CaseInsensitive);
    if (name != 0)
        return name < 0;
    return a.fileID < b.fileID;
}

void placeFiles(FolderPlaces& places, std::vector<DuplicateFile>& files)
{
    for (DuplicateFile& file : files)
        file.location = places.placeText(file.volumnID, file.folderID);
    std::sort(files.begin(), files.end(), byPlace);
}

bool hasMemberOn(const DuplicateGroup& group, qint64 volumnID)
{
    return std::any_of(group.files.begin(), group.files.end(),
                       [volumnID](const DuplicateFile& file) { return file.volumnID == volumnID; });
}

bool largerWasteFirst(const DuplicateGroup& a, const DuplicateGroup& b)
{
    // Greatest waste first, then the larger file size, then the place of each group's first file.
    // Every group kept has at least two files, so front() exists.
    if (a.waste() != b.waste())
        return a.waste() > b.waste();
    if (a.size != b.size)
        return a.size > b.size;
    return byPlace(a.files.front(), b.files.front());
}

} // namespace

void DigestStore::replace(qint64 fileID, qint64 size, const ContentDigest& digest)
{
    // A digest without a fast part is not stored; any row the file had is removed instead.
    if (digest.fast.isEmpty()) {
        remove(fileID);
        return;
    }
    SqlParams params;
    appendDigestParams(params, fileID, size, digest);
    // A one-row statement with its values bound through the portable exec call.
    m_connection.exec(replaceDigestsStatement(1), params);
}

void DigestStore::replaceMany(const std::vector<FileDigestRow>& rows)
{
    if (rows.empty())
        return;
    if (m_connection.engine() == DBConnection::Engine::Sqlite) {
        replaceManyOnSqlite(m_connection, rows);
        return;
    }
    SqlParams params;
    // Four parameters per row, in the placeholder order.
    params.reserve(qsizetype(rows.size()) * 4);
    for (const FileDigestRow& row : rows)
        appendDigestParams(params, row.fileID, row.size, row.digest);
    m_connection.exec(replaceDigestsStatement(rows.size()), params);
}

void DigestStore::remove(qint64 fileID)
{
    m_connection.exec(QLatin1String(kRemoveDigest), {fileID});
}

std::optional<ContentDigest> DigestStore::read(qint64 fileID)
{
    // A catalogue without the table reads as having no digest for any file.
    if (!hasTable())
        return std::nullopt;
    SqlQuery row(m_connection, QLatin1String(kReadDigest), {fileID});
    if (!row.next())
        return std::nullopt;
    // A Null full digest reads back as an empty QByteArray, the same form the writes take for
    // "none".
    return ContentDigest{row.bytes(0), row.isNull(1) ? QByteArray() : row.bytes(1)};
}

std::vector<DuplicateGroup> DigestStore::duplicateGroups(const DuplicateQuery& query)
{
    std::vector<DuplicateGroup> groups;
    if (!hasTable())
        return groups;
    // The minimum size is raised to at least 1, so empty files never form a duplicate group.
    const qint64 minSize = std::max<qint64>(query.minSize, 1);
    // The volume query binds the volume key before the size, matching the order of its
    // placeholders.
    SqlQuery row(m_connection, QLatin1String(query.volumnID > 0 ? kMembersOfVolume : kMembersOfAll),
                 query.volumnID > 0 ? SqlParams{query.volumnID, minSize} : SqlParams{minSize});
    // A size of -1 differs from every row's size, so the first row starts a set; flushing the
    // still-empty list does nothing.
    qint64 size = -1;
    QByteArray fast;
    std::vector<Member> members;
    const auto flush = [&] {
        // A set with one member is no duplicate and is dropped.
        if (members.size() > 1)
            splitByFullDigest(size, members, groups);
        members.clear();
    };
    while (row.next()) {
        const qint64 rowSize = row.int64(0);
        QByteArray rowFast = row.bytes(1);
        // The rows are ordered by size and fast digest, so each set arrives in one unbroken run; a
        // change in either ends the previous set.
        if (rowSize != size || rowFast != fast) {
            flush();
            size = rowSize;
            fast = std::move(rowFast);
        }
        members.push_back({row.isNull(2) ? QByteArray() : row.bytes(2), fileFromRow(row, 3)});
    }
    // Flushes the last set, which no following row ended.
    flush();
    // Splitting can leave groups without any file on the volume. Example: the volume's file has
    // full digest X, and two other volumes' files share Y; the Y group is removed.
    if (query.volumnID > 0) {
        groups.erase(std::remove_if(groups.begin(), groups.end(),
                                    [&](const DuplicateGroup& group) {
                                        return !hasMemberOn(group, query.volumnID);
                                    }),
                     groups.end());
    }
    // One FolderPlaces serves every group's files.
    FolderPlaces places(m_connection);
    for (DuplicateGroup& group : groups)
        placeFiles(places, group.files);
    // Sorted only after placing, because the tie-break compares the first file's place text.
    std::sort(groups.begin(), groups.end(), largerWasteFirst);
    return groups;
}

std::vector<DuplicateFile> DigestStore::copiesOnOtherVolumes(qint64 fileID)
{
    std::vector<DuplicateFile> copies;
    if (!hasTable())
        return copies;
    {
        SqlQuery row(m_connection, QLatin1String(kCopiesOnOtherVolumes), {fileID});
        while (row.next())
            copies.push_back(fileFromRow(row, 0));
    }
    FolderPlaces places(m_connection);
    placeFiles(places, copies);
    return copies;
}

bool DigestStore::hasTable()
{
    // The connection is asked each time, so a table created later is seen.
    return m_connection.hasTable(QStringLiteral("FileDigests"));
}
