#pragma once

#include <QHash>
#include <QString>

#include <vector>

class DBConnection;

// Where catalogued files lie, as a person reads it: the volume's name and the folders
// within it, "Holiday discs / 2008 / Paris". Folder names and volume names are read from
// the catalogue as they are first asked for and kept, so the places of many files in few
// folders cost one read per folder. A folder whose chain of parents is broken (a missing
// row, a loop) ends its place where the chain breaks.
//
// Threads: used on the thread of the connection it reads.
class FolderPlaces
{
public:
    explicit FolderPlaces(DBConnection& connection) : m_connection(connection) {}

    // The place of a folder (0: the volume's root) of a volume. Throws SqlError.
    QString placeText(qint64 volumnID, qint64 folderID);
    // The folders from the volume's root down to `folderID`, that one last; empty for 0 or a
    // folder not in the catalogue. Throws SqlError.
    std::vector<qint64> folderChain(qint64 folderID);

    // The separator between the parts of a place.
    static const char* const kSeparator;

private:
    struct Link {
        QString name;
        qint64 parentID = 0;
        bool found = false;
    };
    const Link& link(qint64 folderID);
    const QString& volumeName(qint64 volumnID);

    DBConnection& m_connection;
    QHash<qint64, Link> m_links;
    QHash<qint64, QString> m_volumeNames;
};
