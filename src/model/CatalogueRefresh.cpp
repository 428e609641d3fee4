/*
 * Reads a refresh: a changed category rereads the whole catalogue and skips the volumes, otherwise
 * each named volume is reloaded, null when gone.
 */
#include "model/CatalogueRefresh.h"

#include "model/CatalogueLoader.h"

RefreshedCatalogue readChanges(DBConnection& connection, const CatalogueChanges& changes)
{
    RefreshedCatalogue read;
    if (changes.categories) {
        read.whole = std::make_unique<TCatalog>(connection);
        return read;
    }
    CatalogueLoader loader(connection);
    for (qint64 id : changes.volumes)
        read.volumes.emplace_back(id, loader.loadVolume(id));
    return read;
}
