#pragma once

#include "app/CatalogueListener.h"
#include "model/TCatalog.h"

#include <memory>
#include <utility>
#include <vector>

class DBConnection;

// What a refresh read of the catalogue after other writers changed it: the whole catalogue
// when a category changed, otherwise each changed volume as it stands now. Read on a
// connection of its own, off the window's thread; the objects are handed to the window's
// connection (rebindConnection) before use.
struct RefreshedCatalogue {
    std::unique_ptr<TCatalog> whole;
    // Each changed volume with its folders and totals; null when it is gone.
    std::vector<std::pair<qint64, std::unique_ptr<TVolumn>>> volumes;
};

// Reads what `changes` names. Throws SqlError.
RefreshedCatalogue readChanges(DBConnection& connection, const CatalogueChanges& changes);
