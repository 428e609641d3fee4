#pragma once

#include "app/DataProvider.h"
#include "model/CatalogueStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

// Where a found file lives: its volume's name and the path of its folder inside the
// volume ("" for the volume's root), as UTF-8, looked up once per folder and volume. On a
// server, where every statement is a round trip, the first folder asked of a volume brings
// the links of all the volume's folders in one read; a catalogue file is asked folder by
// folder, which costs little there and reads only what the rows need.
// Threads: used on the thread of the connection it reads.
class FileLocations
{
public:
    explicit FileLocations(DBConnection& connection)
        : m_store(connection),
          m_readsVolumes(connection.engine() == DBConnection::Engine::PostgreSql)
    {
    }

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
            const std::optional<FolderLink> folder = link(id);
            if (!folder)
                break;
            names.prepend(folder->name.toUtf8());
            id = folder->parentID;
        }
        return names.join('/');
    }

    std::optional<FolderLink> link(qint64 folderId)
    {
        if (!m_readsVolumes)
            return m_store.folderLink(folderId);
        auto it = m_links.constFind(folderId);
        if (it == m_links.constEnd() && !m_linksAsked.contains(folderId)) {
            // A folder of a volume not read yet, or one that is not there (asked once).
            m_linksAsked.insert(folderId);
            m_links.insert(m_store.volumeFolderLinks(folderId));
            it = m_links.constFind(folderId);
        }
        if (it == m_links.constEnd())
            return std::nullopt;
        return *it;
    }

    CatalogueStore m_store;
    const bool m_readsVolumes;
    QHash<qint64, FolderLink> m_links;
    QSet<qint64> m_linksAsked;
    QHash<qint64, QByteArray> m_volumes;
    QHash<qint64, QByteArray> m_paths;
    qint64 m_lastVolume = -1;
    const QByteArray* m_lastVolumeName = nullptr;
    qint64 m_lastFolder = -1;
    const QByteArray* m_lastPath = nullptr;
};
