/*
 * Keeps one folder's subtree in memory and writes its row. TOwnFiles holds either the folder's
 * file records or, until they are read, only a count and size supplied by the loader; Files
 * switches it to the records on first call. The counts and sizes walk the subtree with an explicit
 * stack, and the destructor frees it the same way, so depth never grows the call stack. Store
 * inserts or updates the row through the model's SQL helpers.
 */
#include "model/TFolder.h"

#include "app/DataProvider.h"
#include "metadata/SourceFile.h"
#include "model/CatalogueLoader.h"
#include "model/ModelSql.h"

namespace
{

// Description is not written on insert; only an update sets it.
const char* const kInsertFolder =
    "INSERT INTO Folders(VolumnID,ParentFolderID,FolderName,Path,DateModified%1) "
    "VALUES(?,?,?,?,?%2) RETURNING FolderID";
// A folder whose date is unknown (Null) keeps the stored one.
const char* const kUpdateFolder =
    "UPDATE Folders SET (VolumnID,ParentFolderID,FolderName,Path,DateModified,Description%1)="
    "(?,?,?,?,COALESCE(?,DateModified),?%2) WHERE FolderID=?";

} // namespace

// Records not yet saved (key 0) are skipped. For example, 3 loaded records with one appended by a
// scan and not stored give 2.
int TOwnFiles::count() const
{
    if (!m_loaded)
        return m_storedCount;
    int n = 0;
    for (const auto& file : m_items)
        n += file->IsNew() ? 0 : 1;
    return n;
}

qint64 TOwnFiles::totalSize() const
{
    if (!m_loaded)
        return m_storedSize;
    qint64 total = 0;
    for (const auto& file : m_items) {
        if (!file->IsNew())
            total += file->Size;
    }
    return total;
}

// The stored totals are zeroed so the counts come from the list alone and are not added twice.
void TOwnFiles::setLoaded(TFileList items)
{
    m_items = std::move(items);
    m_loaded = true;
    m_storedCount = 0;
    m_storedSize = 0;
}

// Totals add up across calls: addStored(2, 100) and then addStored(3, 50) give 5 files and 150
// bytes. A loaded holder first drops its list and totals.
void TOwnFiles::addStored(int count, qint64 totalSize)
{
    if (m_loaded) {
        m_items.clear();
        m_loaded = false;
        m_storedCount = 0;
        m_storedSize = 0;
    }
    m_storedCount += count;
    m_storedSize += totalSize;
}

void TOwnFiles::rebindConnection(DBConnection& connection)
{
    for (auto& file : m_items)
        file->rebindConnection(connection);
}

TFolder::TFolder(DBConnection& connection) : TBaseObject(connection) {}

TFolder::~TFolder()
{
    // Frees the subtree level by level rather than by recursion, so that even a chain of
    // folders many thousands deep (a hand-made catalogue) cannot exhaust the stack.
    TFolderList pending = std::move(SubFolders);
    while (!pending.empty()) {
        std::unique_ptr<TFolder> folder = std::move(pending.back());
        pending.pop_back();
        for (auto& sub : folder->SubFolders)
            pending.push_back(std::move(sub));
        // Emptying the vector of moved-from null pointers is needed: otherwise this folder's own
        // destructor, run at the end of the iteration, would take them into its pending list and
        // dereference them.
        folder->SubFolders.clear();
    }
}

void TFolder::SetID(qint64 id)
{
    ID = id;
    if (id > 0)
        CatalogueLoader(connection()).loadFolderSubtree(*this);
}

// A new folder has no stored rows to read.
void TFolder::Load()
{
    if (!IsNew())
        LoadFiles();
    TBaseObject::Load();
}

void TFolder::LoadFiles()
{
    m_files.setLoaded(CatalogueLoader(connection()).loadFolderFiles(*this));
}

TFileList& TFolder::Files()
{
    if (!m_files.isLoaded())
        LoadFiles();
    return m_files.items();
}

// Files is called first so that a folder still holding only totals reads its records before the
// new one is appended; a later read would otherwise replace the list.
TBaseFile& TFolder::addFile(std::unique_ptr<TBaseFile> file)
{
    TFileList& files = Files();
    files.push_back(std::move(file));
    return *files.back();
}

TFolder& TFolder::addSubFolder(std::unique_ptr<TFolder> folder)
{
    SubFolders.push_back(std::move(folder));
    return *SubFolders.back();
}

// On insert the key comes back from insertRecordRow; the update passes its result on to nobody.
void TFolder::Store(WriteErrors errors)
{
    if (IsNew()) {
        SqlParams params{VolumnID, ParentFolderID, textParam(Name), textParam(fileNameText(Path)),
                         dateParam(DateModified)};
        const QString sql = withNameKey(connection(), QLatin1String(kInsertFolder), Name, params);
        ID = insertRecordRow(connection(), sql, params, errors, "folder", Name);
        return;
    }
    SqlParams params{VolumnID,
                     ParentFolderID,
                     textParam(Name),
                     textParam(fileNameText(Path)),
                     dateParam(DateModified),
                     textParam(Description),
                     ID};
    const QString sql = withNameKey(connection(), QLatin1String(kUpdateFolder), Name, params);
    writeRecordRow(connection(), sql, params, errors);
}

// The folder itself is not counted: A holding B, with B holding C, gives 1 + 1 = 2.
int TFolder::SubFolderCount() const
{
    int count = 0;
    std::vector<const TFolder*> pending{this};
    while (!pending.empty()) {
        const TFolder* folder = pending.back();
        pending.pop_back();
        count += int(folder->SubFolders.size());
        for (const auto& sub : folder->SubFolders)
            pending.push_back(sub.get());
    }
    return count;
}

// Unlike SubFolderCount, the starting folder's own files are included.
int TFolder::FileCount() const
{
    int count = 0;
    std::vector<const TFolder*> pending{this};
    while (!pending.empty()) {
        const TFolder* folder = pending.back();
        pending.pop_back();
        count += folder->m_files.count();
        for (const auto& sub : folder->SubFolders)
            pending.push_back(sub.get());
    }
    return count;
}

qint64 TFolder::TotalSize() const
{
    qint64 total = 0;
    std::vector<const TFolder*> pending{this};
    while (!pending.empty()) {
        const TFolder* folder = pending.back();
        pending.pop_back();
        total += folder->m_files.totalSize();
        for (const auto& sub : folder->SubFolders)
            pending.push_back(sub.get());
    }
    return total;
}

// The file records and every subfolder are moved to the new connection too.
void TFolder::rebindConnection(DBConnection& connection)
{
    TBaseObject::rebindConnection(connection);
    m_files.rebindConnection(connection);
    for (auto& sub : SubFolders)
        sub->rebindConnection(connection);
}
