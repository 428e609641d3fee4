/*
 * Builds place texts by walking folder parents upward. Each folder's name, parent and whether its
 * row exists are cached, and so is each volume's name. Misses are cached too, so a missing folder
 * or volume is read only once.
 */
#include "model/FolderPlaces.h"

#include "model/CatalogueStore.h"

#include <QSet>

#include <algorithm>

const char* const FolderPlaces::kSeparator = " / ";

const FolderPlaces::Link& FolderPlaces::link(qint64 folderID)
{
    auto found = m_links.constFind(folderID);
    if (found != m_links.constEnd())
        return *found;
    Link link;
    if (std::optional<FolderLink> stored = CatalogueStore(m_connection).folderLink(folderID)) {
        link.name = std::move(stored->name);
        link.parentID = stored->parentID;
        link.found = true;
    }
    // Cached even when not found, so a missing folder is asked of the store only once.
    return *m_links.insert(folderID, std::move(link));
}

const QString& FolderPlaces::volumeName(qint64 volumnID)
{
    auto found = m_volumeNames.constFind(volumnID);
    if (found != m_volumeNames.constEnd())
        return *found;
    return *m_volumeNames.insert(
        volumnID, CatalogueStore(m_connection).volumeName(volumnID).value_or(QString()));
}

std::vector<qint64> FolderPlaces::folderChain(qint64 folderID)
{
    std::vector<qint64> chain;
    // A loop in the parents ends the chain where it closes.
    QSet<qint64> seen;
    // The walk stops at 0 (the root), at a folder without a row, or at a folder already seen.
    // Example: for folder 7 with parents 7→5→7, the walk collects 7 and then 5, stops when 7 comes
    // again, and the reversed chain is 5, 7.
    for (qint64 at = folderID; at > 0 && !seen.contains(at); at = link(at).parentID) {
        if (!link(at).found)
            break;
        seen.insert(at);
        chain.push_back(at);
    }
    // Collected from the folder upward, then reversed so that the root comes first.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

QString FolderPlaces::placeText(qint64 volumnID, qint64 folderID)
{
    // An unknown volume gives an empty name, so the text then begins with the separator.
    QString text = volumeName(volumnID);
    for (qint64 folder : folderChain(folderID)) {
        text += QLatin1String(kSeparator);
        text += link(folder).name;
    }
    return text;
}
