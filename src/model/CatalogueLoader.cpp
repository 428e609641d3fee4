/*
 * Reads the catalogue's categories, volumes, folders and file totals through SQL and builds the
 * in-memory tree of TCategory, TVolumn and TFolder objects from them. Each load reads flat rows
 * into plain row structs and indexes them by key. It finds the rows reachable from the seeds whose
 * parent is the anchor, builds an object for each, and hangs it under its parent in row order, so
 * every list keeps the query's name order. File totals come from grouped count queries applied
 * after the folders exist, and single files are read only when a folder or volume root asks for
 * them. A whole load reports how many rows of each kind could not be placed; a subtree load clears
 * one branch and rebuilds it in place.
 */
#include "model/CatalogueLoader.h"

#include "app/DataProvider.h"
#include "app/FileNames.h"
#include "app/SqlDialect.h"
#include "model/ModelSql.h"

#include <QHash>

#include <optional>

namespace
{

// Every list is read in name order, letter case and accents aside (the ORDER BY term %1 is
// the name column's, see nameOrderBy); the key breaks ties between equal names, so the order
// is the same at every load.
const char* const kAllCategories =
    "SELECT CategoryID,ParentCategoryID,\"Name\",ImageIndex FROM Categories "
    "ORDER BY %1,CategoryID";
const char* const kAllVolumns =
    "SELECT VolumnID,VolumnName,SerialNumber,Path,Description,\"Type\",CategoryID FROM Volumns "
    "ORDER BY %1,VolumnID";
// Has no %1 and no ORDER BY, so it is passed as it stands rather than through inNameOrder; it
// yields at most one row per key.
const char* const kOneVolumn =
    "SELECT VolumnID,VolumnName,SerialNumber,Path,Description,\"Type\",CategoryID FROM Volumns "
    "WHERE VolumnID=?";
const char* const kAllFolders =
    "SELECT FolderID,FolderName,ParentFolderID,VolumnID,Path,Description,DateModified "
    "FROM Folders ORDER BY %1,FolderID";
const char* const kFoldersOfVolumn =
    "SELECT FolderID,FolderName,ParentFolderID,VolumnID,Path,Description,DateModified "
    "FROM Folders WHERE VolumnID=? ORDER BY %1,FolderID";
// The folders below one folder. UNION (not UNION ALL) ends the walk on a cycle of parents.
const char* const kFoldersBelowFolder =
    "WITH RECURSIVE Below(FolderID) AS (SELECT ? UNION SELECT Folders.FolderID FROM Folders "
    "JOIN Below ON Folders.ParentFolderID=Below.FolderID) "
    "SELECT FolderID,FolderName,ParentFolderID,VolumnID,Path,Description,DateModified "
    "FROM Folders WHERE FolderID IN (SELECT FolderID FROM Below) AND FolderID<>? ORDER BY "
    "%1,FolderID";
// Counts and sizes of the files directly in each folder, and (FolderID 0) in each volume's
// root. A folder's files are its by FolderID whatever their VolumnID says, so the pair is
// grouped and a folder may get several rows.
const char* const kAllCounts =
    "SELECT FolderID,VolumnID,COUNT(*) AS FileCount,SUM(\"Size\") AS TotalFileSize FROM Files "
    "GROUP BY FolderID,VolumnID";
// The volume key is bound twice: once for the folders of the volume, once for the files lying in
// its root (FolderID 0).
const char* const kCountsOfVolumn =
    "SELECT FolderID,VolumnID,COUNT(*) AS FileCount,SUM(\"Size\") AS TotalFileSize FROM Files "
    "WHERE FolderID IN (SELECT FolderID FROM Folders WHERE VolumnID=?) "
    "OR (FolderID=0 AND VolumnID=?) GROUP BY FolderID,VolumnID";
// The walk starts at the folder itself and, unlike kFoldersBelowFolder, does not leave it out, so
// the folder's own files are counted too; one bound key is enough.
const char* const kCountsBelowFolder =
    "WITH RECURSIVE Below(FolderID) AS (SELECT ? UNION SELECT Folders.FolderID FROM Folders "
    "JOIN Below ON Folders.ParentFolderID=Below.FolderID) "
    "SELECT FolderID,VolumnID,COUNT(*) AS FileCount,SUM(\"Size\") AS TotalFileSize FROM Files "
    "WHERE FolderID IN (SELECT FolderID FROM Below) GROUP BY FolderID,VolumnID";
const char* const kFilesOfFolder =
    "SELECT FileID,FileName,FolderID,\"Size\",DateModified FROM Files WHERE FolderID=? "
    "ORDER BY %1,FileID";
// Root files all share FolderID 0, so only the VolumnID tells one volume's root files from
// another's.
const char* const kFilesOfRoot =
    "SELECT FileID,FileName,FolderID,\"Size\",DateModified FROM Files WHERE FolderID=0 AND "
    "VolumnID=? ORDER BY %1,FileID";

using Key = std::optional<qint64>;

// Keys are optional so that a NULL key column stays distinguishable from a value; validKey decides
// which values count.
struct CategoryRow {
    Key id;
    Key parent;
    QString name;
    int imageIndex = 0;
};

struct VolumeRow {
    Key id;
    Key category;
    QString name;
    QString serialNumber;
    QString path;
    QString description;
    QString type;
};

struct FolderRow {
    Key id;
    Key parent;
    Key volumn;
    QString name;
    QString path;
    QString description;
    QDateTime dateModified;
};

struct CountRow {
    Key folder;
    Key volumn;
    int count = 0;
    qint64 size = 0;
};

// A key counts only when present and above zero. Zero is used as the "no parent" anchor, so a row
// whose own key is NULL or not positive is never indexed, seeded or built.
bool validKey(const Key& key)
{
    return key && *key > 0;
}

std::vector<CategoryRow> readCategories(DBConnection& connection)
{
    std::vector<CategoryRow> rows;
    // inNameOrder fills the %1 of the query with the order term for the given name column.
    SqlQuery query(connection, inNameOrder(connection, kAllCategories, "\"Name\""));
    while (query.next()) {
        CategoryRow row;
        row.id = keyColumn(query, 0);
        row.parent = keyColumn(query, 1);
        row.name = query.text(2);
        // ImageIndex is read as a key column, so a NULL image index becomes 0.
        row.imageIndex = int(keyColumn(query, 3).value_or(0));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<VolumeRow> readVolumes(DBConnection& connection, const QString& sql,
                                   const SqlParams& params = {})
{
    std::vector<VolumeRow> rows;
    SqlQuery query(connection, sql, params);
    while (query.next()) {
        VolumeRow row;
        row.id = keyColumn(query, 0);
        row.name = query.text(1);
        row.serialNumber = query.text(2);
        row.path = query.text(3);
        row.description = query.text(4);
        row.type = query.text(5);
        row.category = keyColumn(query, 6);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<FolderRow> readFolders(DBConnection& connection, const QString& sql,
                                   const SqlParams& params)
{
    std::vector<FolderRow> rows;
    // The scan records the volume's root path on every folder: keep one copy of each text.
    QHash<QString, QString> paths;
    SqlQuery query(connection, sql, params);
    while (query.next()) {
        FolderRow row;
        row.id = keyColumn(query, 0);
        row.name = query.text(1);
        row.parent = keyColumn(query, 2);
        row.volumn = keyColumn(query, 3);
        const QString path = query.text(4);
        auto it = paths.constFind(path);
        // Equal paths end up sharing the stored QString, so many folders carrying the same root
        // path hold one text instead of one copy each.
        row.path = it != paths.constEnd() ? *it : *paths.insert(path, path);
        row.description = query.text(5);
        row.dateModified = query.dateTime(6);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<CountRow> readCounts(DBConnection& connection, const QString& sql,
                                 const SqlParams& params)
{
    std::vector<CountRow> rows;
    SqlQuery query(connection, sql, params);
    while (query.next()) {
        CountRow row;
        row.folder = keyColumn(query, 0);
        row.volumn = keyColumn(query, 1);
        // The count is narrowed to int, while the size stays 64-bit.
        row.count = int(query.int64(2));
        row.size = query.int64(3);
        rows.push_back(row);
    }
    return rows;
}

// Which rows hang below the seeds: the seeds, then every row whose parent key is a reached
// row's key. Each row has one parent, so a walk from the seeds can never enter a cycle; rows
// on a cycle or below a missing parent simply stay unreached.
template <typename Row>
std::vector<bool> reachFrom(const std::vector<Row>& rows, const std::vector<int>& seeds,
                            const QHash<qint64, int>& indexOfKey)
{
    const int count = int(rows.size());
    std::vector<int> firstChild(count, -1);
    std::vector<int> nextSibling(count, -1);
    // Walking backwards and pushing each child at the front leaves every child list in ascending
    // row order. For example, children in rows 2, 5 and 7 are linked as 7, then 5, then 2, giving
    // 2 → 5 → 7, which is name order.
    for (int i = count - 1; i >= 0; --i) {
        const Row& row = rows[i];
        // A row whose own key or parent key does not count, or whose parent is not among the rows,
        // is never linked and so can only be reached as a seed.
        if (!validKey(row.id) || !validKey(row.parent))
            continue;
        const int parent = indexOfKey.value(*row.parent, -1);
        if (parent < 0)
            continue;
        nextSibling[i] = firstChild[parent];
        firstChild[parent] = i;
    }
    std::vector<bool> reached(count, false);
    std::vector<int> pending;
    // A seed listed twice is queued only once.
    for (int seed : seeds) {
        if (!reached[seed]) {
            reached[seed] = true;
            pending.push_back(seed);
        }
    }
    // Depth-first walk on an explicit stack. A row is marked when it is pushed, so each row is
    // pushed at most once and the walk is linear in the number of rows.
    while (!pending.empty()) {
        const int i = pending.back();
        pending.pop_back();
        for (int child = firstChild[i]; child >= 0; child = nextSibling[child]) {
            if (!reached[child]) {
                reached[child] = true;
                pending.push_back(child);
            }
        }
    }
    return reached;
}

// Maps each counting key to its row index. If two rows share a key, the later row wins, and
// reachFrom and the builders all link through this same choice.
template <typename Row> QHash<qint64, int> indexKeys(const std::vector<Row>& rows)
{
    QHash<qint64, int> index;
    index.reserve(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        if (validKey(rows[i].id))
            index.insert(*rows[i].id, i);
    }
    return index;
}

int countUnreached(const std::vector<bool>& reached)
{
    int n = 0;
    for (bool r : reached)
        n += r ? 0 : 1;
    return n;
}

// Builds the categories below `anchorKey` (0: the top level) into `anchorList`; every built
// category, the anchor included when given, is entered in `byKey`. Returns the rows left out.
int buildCategories(DBConnection& connection, const std::vector<CategoryRow>& rows,
                    qint64 anchorKey, TCategoryList& anchorList, QHash<qint64, TCategory*>& byKey)
{
    const QHash<qint64, int> indexOfKey = indexKeys(rows);
    std::vector<int> seeds;
    for (int i = 0; i < int(rows.size()); ++i) {
        // An empty parent never equals anchorKey, so a row with a NULL parent is never a seed. The
        // anchor's own row is excluded so it cannot be built inside itself.
        if (validKey(rows[i].id) && *rows[i].id != anchorKey && rows[i].parent == anchorKey)
            seeds.push_back(i);
    }
    const std::vector<bool> reached = reachFrom(rows, seeds, indexOfKey);

    // built owns each new object until it is moved into a list. object keeps its raw pointer, so
    // children can still be attached after their parent has been moved.
    std::vector<std::unique_ptr<TCategory>> built(rows.size());
    std::vector<TCategory*> object(rows.size(), nullptr);
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!reached[i])
            continue;
        auto category = std::make_unique<TCategory>(connection);
        category->ID = *rows[i].id;
        category->ParentCategoryID = *rows[i].parent;
        category->Name = rows[i].name;
        category->ImageIndex = rows[i].imageIndex;
        object[i] = category.get();
        byKey.insert(category->ID, category.get());
        built[i] = std::move(category);
    }
    // Rows come in name order, so appending in row order gives every list in name order.
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!reached[i])
            continue;
        // A reached row that is not a seed was reached through its parent's index entry, so
        // object[...] below is the parent's built object and not null.
        const qint64 parent = *rows[i].parent;
        if (parent == anchorKey)
            anchorList.push_back(std::move(built[i]));
        else
            object[indexOfKey.value(parent)]->SubCategories.push_back(std::move(built[i]));
    }
    return countUnreached(reached);
}

// Builds the volumes of the categories in `categories` into their lists.
int buildVolumes(DBConnection& connection, const std::vector<VolumeRow>& rows,
                 const QHash<qint64, TCategory*>& categories, QHash<qint64, TVolumn*>& byKey)
{
    // A volume is placed only when its key counts and its category key names a category in
    // `categories`. Every other row adds one to the count returned.
    int unreached = 0;
    for (const VolumeRow& row : rows) {
        TCategory* category = row.category ? categories.value(*row.category, nullptr) : nullptr;
        if (!validKey(row.id) || !category) {
            ++unreached;
            continue;
        }
        auto volumn = std::make_unique<TVolumn>(connection);
        volumn->ID = *row.id;
        volumn->CategoryID = *row.category;
        volumn->Name = row.name;
        volumn->SerialNumber = row.serialNumber;
        volumn->Path = fileNameFromText(row.path); // held with its bytes, as a scan gives it
        volumn->Description = row.description;
        volumn->VolumnType = row.type;
        volumn->ownFiles().setLoaded({});
        byKey.insert(volumn->ID, volumn.get());
        category->Volumns.push_back(std::move(volumn));
    }
    return unreached;
}

// Where the folders being built hang: the top-level ones in their volumes, or everything
// below one folder.
struct FolderAnchor {
    // Exactly one of the two is meant to be set; volumns is read only when folder is null.
    const QHash<qint64, TVolumn*>* volumns = nullptr; // top-level folders (parent 0)
    TFolder* folder = nullptr;                        // or the folders below this one
};

int buildFolders(DBConnection& connection, std::vector<FolderRow>& rows, const FolderAnchor& anchor,
                 QHash<qint64, TFolder*>& byKey)
{
    const QHash<qint64, int> indexOfKey = indexKeys(rows);
    // Zero anchors the top-level folders, whose parent key is 0.
    const qint64 anchorKey = anchor.folder ? anchor.folder->ID : 0;
    std::vector<int> seeds;
    for (int i = 0; i < int(rows.size()); ++i) {
        const FolderRow& row = rows[i];
        if (!validKey(row.id) || *row.id == anchorKey || row.parent != anchorKey)
            continue;
        // In volume mode a top-level folder is seeded only when its volume was built. The folders
        // of an unplaced volume therefore stay unreached and are counted.
        if (anchor.folder || (row.volumn && anchor.volumns->contains(*row.volumn)))
            seeds.push_back(i);
    }
    const std::vector<bool> reached = reachFrom(rows, seeds, indexOfKey);

    std::vector<std::unique_ptr<TFolder>> built(rows.size());
    std::vector<TFolder*> object(rows.size(), nullptr);
    byKey.reserve(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!reached[i])
            continue;
        FolderRow& row = rows[i];
        auto folder = std::make_unique<TFolder>(connection);
        folder->ID = *row.id;
        folder->ParentFolderID = *row.parent;
        folder->VolumnID = row.volumn.value_or(0);
        // Name and description are moved out of the row, which leaves `rows` emptied of them;
        // callers do not read the rows afterwards.
        folder->Name = std::move(row.name);
        folder->Path = fileNameFromText(row.path);
        folder->Description = std::move(row.description);
        folder->DateModified = row.dateModified;
        object[i] = folder.get();
        byKey.insert(folder->ID, folder.get());
        built[i] = std::move(folder);
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!reached[i])
            continue;
        const qint64 parent = *rows[i].parent;
        if (parent != anchorKey)
            object[indexOfKey.value(parent)]->SubFolders.push_back(std::move(built[i]));
        else if (anchor.folder)
            anchor.folder->SubFolders.push_back(std::move(built[i]));
        else
            anchor.volumns->value(*rows[i].volumn)->Folders.push_back(std::move(built[i]));
    }
    return countUnreached(reached);
}

// Gives each folder and volume the totals of the files directly in it; returns the number of
// files that belong to nothing built.
int applyCounts(const std::vector<CountRow>& rows, const QHash<qint64, TFolder*>& folders,
                const QHash<qint64, TVolumn*>& volumns)
{
    // Unplaced files are counted per file, not per row. For example, a row (folder 9, volume 3, 12
    // files) whose folder 9 was not built adds 12; a row (folder 0, volume 3) goes to volume 3's
    // own totals when that volume was built.
    int unreached = 0;
    for (const CountRow& row : rows) {
        if (!row.folder) {
            unreached += row.count;
        } else if (*row.folder != 0) {
            if (TFolder* folder = folders.value(*row.folder, nullptr))
                folder->ownFiles().addStored(row.count, row.size);
            else
                unreached += row.count;
        } else if (TVolumn* volumn = row.volumn ? volumns.value(*row.volumn, nullptr) : nullptr) {
            volumn->ownFiles().addStored(row.count, row.size);
        } else {
            unreached += row.count;
        }
    }
    return unreached;
}

// The files' folder and volume keys come from the caller, not from the query's columns, so every
// file read in one call carries the same pair.
TFileList readFileRecords(DBConnection& connection, const QString& sql, qint64 key, qint64 folderID,
                          qint64 volumnID)
{
    TFileList files;
    SqlQuery query(connection, sql, {key});
    while (query.next()) {
        auto file = std::make_unique<TFile>(connection);
        file->ID = query.int64(0);
        file->Name = query.text(1);
        file->FolderID = folderID;
        file->VolumnID = volumnID;
        file->Size = query.int64(3);
        file->DateModified = query.dateTime(4);
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace

TCategoryList CatalogueLoader::loadCatalogue(UnreachableRows& unreachable)
{
    // Resets every counter, so fields not set below never keep an earlier call's values.
    unreachable = UnreachableRows();
    TCategoryList top;
    QHash<qint64, TCategory*> categories;
    // The top-level categories are those whose parent is 0.
    unreachable.categories =
        buildCategories(m_connection, readCategories(m_connection), 0, top, categories);
    QHash<qint64, TVolumn*> volumns;
    unreachable.volumes = buildVolumes(
        m_connection,
        readVolumes(m_connection, inNameOrder(m_connection, kAllVolumns, "VolumnName")), categories,
        volumns);
    std::vector<FolderRow> folderRows =
        readFolders(m_connection, inNameOrder(m_connection, kAllFolders, "FolderName"), {});
    QHash<qint64, TFolder*> folders;
    FolderAnchor anchor;
    anchor.volumns = &volumns;
    unreachable.folders = buildFolders(m_connection, folderRows, anchor, folders);
    // The folder rows are released before the counts are read; the built folders already hold
    // their texts.
    folderRows = {};
    unreachable.files =
        applyCounts(readCounts(m_connection, QLatin1String(kAllCounts), {}), folders, volumns);
    return top;
}

// Builds the same categories and volumes as loadCatalogue without folders or counts, and drops the
// counts of unplaced rows.
TCategoryList CatalogueLoader::loadCategoriesAndVolumes()
{
    TCategoryList top;
    QHash<qint64, TCategory*> categories;
    buildCategories(m_connection, readCategories(m_connection), 0, top, categories);
    QHash<qint64, TVolumn*> volumns;
    buildVolumes(m_connection,
                 readVolumes(m_connection, inNameOrder(m_connection, kAllVolumns, "VolumnName")),
                 categories, volumns);
    return top;
}

void CatalogueLoader::loadCategorySubtree(TCategory& category)
{
    // Existing children are cleared first, so a repeated load replaces the branch instead of
    // appending a second copy.
    category.SubCategories.clear();
    category.Volumns.clear();
    QHash<qint64, TCategory*> categories;
    // The anchor is entered by hand, because buildCategories builds only the rows below it, and
    // its volumes must find it here.
    categories.insert(category.ID, &category);
    buildCategories(m_connection, readCategories(m_connection), category.ID, category.SubCategories,
                    categories);
    QHash<qint64, TVolumn*> volumns;
    buildVolumes(m_connection,
                 readVolumes(m_connection, inNameOrder(m_connection, kAllVolumns, "VolumnName")),
                 categories, volumns);
    // Each placed volume then gets its folders and totals, costing two queries per volume.
    for (TVolumn* volumn : std::as_const(volumns))
        loadVolumeSubtree(*volumn);
}

void CatalogueLoader::loadVolumeSubtree(TVolumn& volumn)
{
    volumn.Folders.clear();
    volumn.ownFiles().setLoaded({});
    QHash<qint64, TVolumn*> volumns;
    // The volume is the only anchor, so only its top-level folders are seeded.
    volumns.insert(volumn.ID, &volumn);
    std::vector<FolderRow> rows = readFolders(
        m_connection, inNameOrder(m_connection, kFoldersOfVolumn, "FolderName"), {volumn.ID});
    QHash<qint64, TFolder*> folders;
    FolderAnchor anchor;
    anchor.volumns = &volumns;
    buildFolders(m_connection, rows, anchor, folders);
    // The volume key fills both placeholders of kCountsOfVolumn.
    applyCounts(readCounts(m_connection, QLatin1String(kCountsOfVolumn), {volumn.ID, volumn.ID}),
                folders, volumns);
}

// Returns null when no row has the key, when the row has no category key, or when buildVolumes
// does not place it, for instance because its key is not positive.
std::unique_ptr<TVolumn> CatalogueLoader::loadVolume(qint64 volumnID)
{
    QHash<qint64, TCategory*> categories;
    // holder is local: the volume is moved out of it before return, and nothing else is kept in
    // it.
    TCategory holder(m_connection);
    const std::vector<VolumeRow> rows =
        readVolumes(m_connection, QLatin1String(kOneVolumn), {volumnID});
    if (rows.empty() || !rows.front().category)
        return nullptr;
    // The row is built as a whole load builds it, into a stand-in for its category.
    categories.insert(*rows.front().category, &holder);
    QHash<qint64, TVolumn*> volumns;
    buildVolumes(m_connection, rows, categories, volumns);
    if (holder.Volumns.empty())
        return nullptr;
    std::unique_ptr<TVolumn> volumn = std::move(holder.Volumns.front());
    loadVolumeSubtree(*volumn);
    return volumn;
}

void CatalogueLoader::loadFolderSubtree(TFolder& folder)
{
    // The folder's children and own file totals are cleared so that the rebuild does not append to
    // stale ones.
    folder.SubFolders.clear();
    folder.ownFiles().setLoaded({});
    std::vector<FolderRow> rows =
        readFolders(m_connection, inNameOrder(m_connection, kFoldersBelowFolder, "FolderName"),
                    {folder.ID, folder.ID});
    QHash<qint64, TFolder*> folders;
    // The folder is entered so that the totals of its own files, which kCountsBelowFolder
    // includes, are applied to it.
    folders.insert(folder.ID, &folder);
    FolderAnchor anchor;
    anchor.folder = &folder;
    buildFolders(m_connection, rows, anchor, folders);
    // With no volumes given, rows for volume roots would only count as unplaced, and that count is
    // dropped here.
    applyCounts(readCounts(m_connection, QLatin1String(kCountsBelowFolder), {folder.ID}), folders,
                {});
}

TFileList CatalogueLoader::loadFolderFiles(const TFolder& folder)
{
    // The folder key is bound once, and every file returned carries the folder's key and its
    // volume key.
    return readFileRecords(m_connection, inNameOrder(m_connection, kFilesOfFolder, "FileName"),
                           folder.ID, folder.ID, folder.VolumnID);
}

TFileList CatalogueLoader::loadRootFiles(const TVolumn& volumn)
{
    // Root files carry FolderID 0 and the volume's own key.
    return readFileRecords(m_connection, inNameOrder(m_connection, kFilesOfRoot, "FileName"),
                           volumn.ID, 0, volumn.ID);
}
