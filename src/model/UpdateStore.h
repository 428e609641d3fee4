#pragma once

#include "app/DataProvider.h"

#include <QString>

#include <optional>
#include <vector>

// A volume's name and the path it was catalogued from.
struct StoredVolume {
    QString name;
    QString path;
};

// How much of a stored file's content its digest covers (a digest of another size than the
// row's covers nothing).
enum class StoredDigest { None, Fast, Full };

// One stored row of a folder's files or subfolders as an update compares it with the disc:
// its key, name, size (0 for a folder), stored modification date and, for a file, its digest.
struct StoredEntry {
    qint64 id = 0;
    QString name;
    qint64 size = 0;
    QString date;
    StoredDigest digest = StoredDigest::None;
};

// The file's values a reading changes, written back over its row.
struct RereadFileRow {
    qint64 id = 0;
    qint64 size = 0;
    QVariant date; // its stored text, or Null
    QString type;
    QString info;
    QString extraInfo;
};

// The reads and writes of an update, as typed calls on one volume's rows. The statements
// live here; each is compiled once per connection (the connection keeps its prepared
// statements by their text) and takes its values as bound parameters. Errors of the engine
// reach the caller as SqlError.
//
// Threads: a store is a view of one connection and is used on that connection's thread.
class UpdateStore
{
public:
    UpdateStore(DBConnection& connection, qint64 volumnID)
        : m_connection(connection), m_volumnID(volumnID)
    {
    }

    // The volume; none when there is no such volume.
    std::optional<StoredVolume> volume();

    // The stored files and subfolders of a folder of the volume (0: its root).
    std::vector<StoredEntry> files(qint64 folderID);
    std::vector<StoredEntry> folders(qint64 parentFolderID);

    // The keys of a folder and of every folder below it.
    std::vector<qint64> subtree(qint64 folderID);
    // How many file rows a folder holds itself.
    qint64 fileCount(qint64 folderID);

    void setFolderDate(qint64 folderID, const QString& date);
    // Writes what a changed file's reading found over its row; its key, name and description
    // stay, and so does its thumbnail until it is dropped.
    void rewriteFile(const RereadFileRow& row);
    void dropThumbnail(qint64 fileID);
    // A file's row with its thumbnail.
    void dropFile(qint64 fileID);
    // A folder's row with its files and their thumbnails (not its subfolders).
    void dropFolder(qint64 folderID);

private:
    DBConnection& m_connection;
    qint64 m_volumnID;
};
