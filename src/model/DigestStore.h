#pragma once

#include "metadata/ContentDigest.h"

#include <QString>

#include <optional>
#include <vector>

class DBConnection;

// One member of a group of duplicates, with where it lies.
struct DuplicateFile {
    qint64 fileID = 0;
    qint64 volumnID = 0;
    qint64 folderID = 0; // 0: the volume's root
    QString name;
    QString location; // the volume and the folders: "Volume / 2008 / Paris"
};

// Files of equal size and content.
struct DuplicateGroup {
    qint64 size = 0;
    bool probablyIdentical = true;    // true unless every member has a full digest
    std::vector<DuplicateFile> files; // two or more
    qint64 waste() const { return size * qint64(files.size() - 1); }
};

struct DuplicateQuery {
    qint64 volumnID = 0; // 0: every volume; else the groups having a member on that volume
    qint64 minSize = 1;
};

// One file's digest, as replaceMany stores it.
struct FileDigestRow {
    qint64 fileID = 0;
    qint64 size = 0;
    ContentDigest digest;
};

// The content digests of files (FileDigests), beside the files' rows and removed with them,
// and the groups of files they make. Two files are duplicates when their sizes and fast
// digests are equal and, where both have a full digest, their full digests are equal. A
// file that has only the fast digest therefore matches every full-digest variant of its
// group and is listed with each; such a group is only "probably identical".
//
// A catalogue opened read-only before its upgrade has no digests table: it has no digests and
// no duplicates, without an error. Errors of the engine reach the caller as SqlError.
//
// Threads: a store is a view of one connection and is used on that connection's thread.
class DigestStore
{
public:
    explicit DigestStore(DBConnection& connection) : m_connection(connection) {}

    // Stores a file's digest in place of any it had; an empty fast digest removes it.
    void replace(qint64 fileID, qint64 size, const ContentDigest& digest);
    // Stores the digests of several files with one statement, each in place of any it had;
    // their fast digests are not empty.
    void replaceMany(const std::vector<FileDigestRow>& rows);
    void remove(qint64 fileID);
    // A file's digest; none when nothing is stored for it.
    std::optional<ContentDigest> read(qint64 fileID);

    // The groups of duplicates of at least the query's size, largest waste (size times the
    // copies beyond the first) first; within a group the files in the order of their places.
    std::vector<DuplicateGroup> duplicateGroups(const DuplicateQuery& query);
    // The files of equal size and digest on volumes other than the file's own.
    std::vector<DuplicateFile> copiesOnOtherVolumes(qint64 fileID);

    // Whether the catalogue has the digests table.
    bool hasTable();

private:
    DBConnection& m_connection;
};
