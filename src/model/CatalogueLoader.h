#pragma once

#include "model/TCatalog.h"

class DBConnection;

// Reads the catalogue model with a few set-based queries: each table once (ordered by name,
// so every list comes out in name order), the per-folder file counts and sizes with one
// GROUP BY, and the tree assembled in memory. Rows that cannot be reached from the anchor
// (missing parent, Null key, a cycle) are left out and counted. File records are not read
// here: the folders and volumes know their totals and read their records on first use.
class CatalogueLoader
{
public:
    explicit CatalogueLoader(DBConnection& connection) : m_connection(connection) {}

    // The whole catalogue: the top-level categories with everything below them.
    TCategoryList loadCatalogue(UnreachableRows& unreachable);
    // The top-level categories with their subcategories and volumes, without folders or
    // totals: for callers that read what they need of the rest themselves.
    TCategoryList loadCategoriesAndVolumes();
    // The subtree of one category (its key set): subcategories, volumes and folders.
    void loadCategorySubtree(TCategory& category);
    // The folders of one volume (its key set), at every depth, and its totals.
    void loadVolumeSubtree(TVolumn& volumn);
    // One volume's row, with its folders at every depth and its totals; none when the
    // catalogue no longer holds it (or its category key is Null).
    std::unique_ptr<TVolumn> loadVolume(qint64 volumnID);
    // The folders below one folder (its key set), at every depth, and its totals.
    void loadFolderSubtree(TFolder& folder);

    // The file records directly in a folder, or in a volume's root, in name order.
    TFileList loadFolderFiles(const TFolder& folder);
    TFileList loadRootFiles(const TVolumn& volumn);

private:
    DBConnection& m_connection;
};
