#pragma once

#include "model/CatalogueStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

class DBConnection;

// Where a found file lives: its volume's name and the path of its folder inside the
// volume ("" for the volume's root), as UTF-8, looked up once per folder and volume.
// Threads: used on the thread of the connection it reads.
class FileLocations
{
public:
    explicit FileLocations(DBConnection& connection) : m_store(connection) {}

    const QByteArray& volumeName(qint64 volumeId)
    {
        if (volumeId == m_lastVolume)
            return *m_lastVolumeName;
        auto it = m_volumes.find(volumeId);
        if (it == m_volumes.end())
            it = m_volumes.insert(volumeId,
                                  m_store.volumeName(volumeId).value_or(QString()).toUtf8());
        m_lastVolume = volumeId;
        m_lastVolumeName = &*it;
        return *it;
    }

    const QByteArray& folderPath(qint64 folderId)
    {
        if (folderId == m_lastFolder)
            return *m_lastPath;
        auto it = m_paths.find(folderId);
        if (it == m_paths.end())
            it = m_paths.insert(folderId, lookUp(folderId));
        m_lastFolder = folderId;
        m_lastPath = &*it;
        return *it;
    }

private:
    QByteArray lookUp(qint64 folderId)
    {
        QList<QByteArray> names;
        QSet<qint64> seen;
        qint64 id = folderId;
        // A damaged catalogue could chain folders in a circle; each folder is named once.
        while (id > 0 && !seen.contains(id)) {
            auto it = m_paths.constFind(id);
            if (it != m_paths.constEnd()) {
                if (!it->isEmpty())
                    names.prepend(*it);
                break;
            }
            seen.insert(id);
            const std::optional<FolderLink> folder = m_store.folderLink(id);
            if (!folder)
                break;
            names.prepend(folder->name.toUtf8());
            id = folder->parentID;
        }
        return names.join('/');
    }

    CatalogueStore m_store;
    QHash<qint64, QByteArray> m_volumes;
    QHash<qint64, QByteArray> m_paths;
    qint64 m_lastVolume = -1;
    const QByteArray* m_lastVolumeName = nullptr;
    qint64 m_lastFolder = -1;
    const QByteArray* m_lastPath = nullptr;
};
