#pragma once

#include "app/DataProvider.h"
#include "metadata/MediaFacts.h"
#include "model/FileRows.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// A pattern on a text column, in the engine's terms ("%" wildcards), with the stretch of the
// column's COLLATE NOCASE index that a pattern with a fixed beginning reads,
// [indexFrom, indexBefore), letter case aside; empty texts when it has none.
struct ColumnPattern {
    QString pattern;
    QString indexFrom;
    QString indexBefore;
};

// What a search asks of the Files table and of the files' typed facts, in the engine's
// terms: patterns with "%" wildcards, sizes in bytes, dates in their stored form. Empty
// texts and missing bounds ask nothing. A file without stored facts meets no criterion on
// facts.
struct SearchCriteria {
    QString namePattern;
    // The stretch of the name index that a name pattern with a fixed beginning reads,
    // [namesFrom, namesBefore), letter case aside; empty texts when the pattern has none.
    QString namesFrom;
    QString namesBefore;
    QString descriptionPattern;
    std::optional<qint64> atLeastBytes;
    std::optional<qint64> atMostBytes;
    // Both bounds of a date range, included, or neither.
    QString datesFrom;
    QString datesTo;
    // The type texts a file's FileType is one of, or (typesExcluded) none of; a file
    // without a type text is in no list.
    std::optional<QStringList> typesIn;
    std::optional<QStringList> typesExcluded;
    // Matched against the camera's model and its make: either may match.
    ColumnPattern camera;
    // Bounds of the date taken, each included; empty: open.
    QString takenFrom;
    QString takenTo;
    ColumnPattern artist;
    ColumnPattern album;
    ColumnPattern title;
    std::optional<int> ratingAtLeast;
    // A keyword in its matching form (keywordMatchText).
    QString keyword;
    bool withPosition = false;
    std::optional<double> durationAtLeast;
    std::optional<double> durationAtMost;
    // Also select each file's VolumnID.
    bool withVolumn = false;

    // Whether a criterion asks for the FileFacts row.
    bool asksFacts() const;
    // Whether a criterion asks for stored facts or keywords.
    bool asksFactsOrKeywords() const { return asksFacts() || !keyword.isEmpty(); }
};

// A pattern the program tests on each row the statement gives, where the engine cannot: the
// row is kept when the pattern matches the text of one of the columns (by their names in the
// statement's rows); a Null text matches nothing.
struct RowPattern {
    QString pattern;
    QStringList columns;
};

// A search's statement and its parameters, in order, and the patterns left to the program.
// On the embedded engine the statement tests every criterion itself, through the program's
// name-matching function and the name indexes. A server runs no function of the program and
// orders texts by its own collation: there the statement keeps the criteria the server
// decides exactly (sizes, dates, types, facts' numbers), selects the columns of the text
// patterns, and the patterns are tested on its rows as they are read (rowPatterns).
struct SearchStatement {
    QString sql;
    SqlParams params;
    std::vector<RowPattern> rowPatterns;
};
SearchStatement searchStatement(const SearchCriteria& criteria,
                                DBConnection::Engine engine = DBConnection::Engine::Sqlite);
// How many rows a statement without rowPatterns gives, read on the caller's connection (which
// knows the functions the statement calls). Errors of the engine reach the caller as SqlError.
qint64 countStatementRows(DBConnection& connection, const QString& sql, const SqlParams& params);

// What a volume holds, as the catalogue's model counts it: the folders below its root, and
// the files and bytes in them and in the root.
struct VolumeTotals {
    int folders = 0;
    int files = 0;
    qint64 bytes = 0;
};

// A folder as a list shows it: its key and name.
struct FolderEntry {
    qint64 id = 0;
    QString name;
};

// A folder's name and the key of the folder it lies in (0 at the volume's root).
struct FolderLink {
    QString name;
    qint64 parentID = 0;
};

// A file's stored thumbnail (a JPEG stream) and the file's info text.
struct StoredThumbnail {
    QByteArray jpeg;
    QString fileInfo;
};

// Every read the front ends, the search and the export make of the catalogue, as typed
// calls. The statements live here and nowhere else; each is compiled once per connection
// (the connection keeps its prepared statements by their text) and takes its values as
// bound parameters. Rows that can be many (contents, search, export) are handed out as
// FileRows, read as the engine finds them. Errors of the engine reach the caller as SqlError.
//
// Threads: a store is a view of one connection and is used on that connection's thread.
class CatalogueStore
{
public:
    explicit CatalogueStore(DBConnection& connection) : m_connection(connection) {}

    // Volumes and categories.
    std::optional<QString> volumeName(qint64 volumnID);
    // The totals of every volume that has folders or root files, by key, read by a few
    // set-based queries without building the folders. A folder counts for the volume whose
    // top-level folder it hangs below, whatever its own VolumnID says, and its files by
    // their FolderID; folders below a missing parent or on a cycle of parents count for
    // none, as the loaded model leaves them out.
    QHash<qint64, VolumeTotals> volumeTotals();
    bool hasVolume(qint64 volumnID);
    // The keys of the volumes with this name, lowest first.
    std::vector<qint64> volumesNamed(const QString& name);
    // The first category by name; 0 when there is none.
    qint64 firstCategory();
    // The category with this name, a top-level one before others, the oldest first; 0 when
    // there is none.
    qint64 categoryNamed(const QString& name);

    // Folders: the subfolders of a folder (0: the volume's root), in no defined order or by
    // name; one folder's name and parent.
    std::vector<FolderEntry> subfolders(qint64 volumnID, qint64 parentFolderID);
    std::vector<FolderEntry> subfoldersByName(qint64 volumnID, qint64 parentFolderID);
    std::optional<FolderLink> folderLink(qint64 folderID);
    // The links of every folder of the volume that holds the folder `folderID` (none when
    // there is no such folder), by key: one read where a walk would ask folder by folder.
    QHash<qint64, FolderLink> volumeFolderLinks(qint64 folderID);

    // Files: the files of a folder (0: the volume's root) with their key, name, size, date
    // and type; those of them with a thumbnail, by name, with the thumbnail and its info
    // text; the files a search finds, with every column of the list.
    FileRows folderFiles(qint64 volumnID, qint64 folderID);
    FileRows folderPictures(qint64 volumnID, qint64 folderID);
    // A search's rows are those the statement gives: on a server the caller tests the
    // statement's rowPatterns on them (searchStatement).
    FileRows searchFiles(const SearchStatement& statement, const SearchCriteria& criteria);
    std::optional<StoredThumbnail> thumbnail(qint64 fileID);
    // A file's typed facts; none when none are stored.
    std::optional<MediaFacts> facts(qint64 fileID);

    // Whether the connection knows the name-matching function the search's patterns use.
    bool hasNameMatchFunction();

private:
    DBConnection& m_connection;
};
