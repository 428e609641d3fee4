#pragma once

// The in-memory catalogue: the root, its categories, their volumes, the volumes' folders and
// the file records below them, each object owned by its parent's list.

#include "cataloguing/Manage_Files.h"
#include "model/TBaseObject.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

class TFolder;
class TVolumn;
class TCategory;

using TFileList = std::vector<std::unique_ptr<TBaseFile>>;
using TFolderList = std::vector<std::unique_ptr<TFolder>>;
using TVolumnList = std::vector<std::unique_ptr<TVolumn>>;
using TCategoryList = std::vector<std::unique_ptr<TCategory>>;

// The files lying directly in a folder or in a volume's root. A holder loaded from the
// catalogue knows their number and total size from the start but reads the records on first
// use; a holder filled by a scan has them all from the start.
class TOwnFiles
{
public:
    bool isLoaded() const { return m_loaded; }
    // The saved records (key not 0): the list's when it is loaded, else the stored totals.
    int count() const;
    qint64 totalSize() const;

    TFileList& items() { return m_items; }
    const TFileList& items() const { return m_items; }
    // The list as read from the catalogue; replaces whatever was held.
    void setLoaded(TFileList items);
    // Adds to the totals of records not read yet; drops the list.
    void addStored(int count, qint64 totalSize);
    void rebindConnection(DBConnection& connection);

private:
    TFileList m_items;
    bool m_loaded = true;
    int m_storedCount = 0;
    qint64 m_storedSize = 0;
};

// One catalogued directory: its subfolders and files, and totals over its whole subtree.
class TFolder : public TBaseObject
{
public:
    explicit TFolder(DBConnection& connection);
    ~TFolder() override;

    // Sets the key and loads the folder's subtree: subfolders at every depth and their totals.
    void SetID(int id);
    // Rereads the totals of the folder's own files and the file records (replacing them).
    void Load() override;
    // Inserts the row when new (the key is read back), otherwise updates it. A failed insert
    // is reported as `errors` says and thrown; a failed update is reported only.
    void Store(WriteErrors errors = WriteErrors::Report);

    // Folders below this one at every depth.
    int SubFolderCount() const;
    // Files in this folder and every folder below it, and their total size in bytes.
    int FileCount() const;
    qint64 TotalSize() const;

    // The file records directly in the folder; a folder loaded from the catalogue reads them
    // here on first use, on its own connection (so the first call belongs on that connection's
    // thread). The counts above never need them.
    TFileList& Files();
    bool filesLoaded() const { return m_files.isLoaded(); }
    void LoadFiles();
    // Appends a record (the scan's way); returns it.
    TBaseFile& addFile(std::unique_ptr<TBaseFile> file);
    // Appends a subfolder; returns it.
    TFolder& addSubFolder(std::unique_ptr<TFolder> folder);

    void rebindConnection(DBConnection& connection) override;

    int VolumnID = 0;
    QString Path;
    QString Description;
    QDateTime DateModified;
    TFolderList SubFolders;
    int ParentFolderID = 0; // 0 for a folder directly in the volume's root

    // The holder of the file records, for the loader.
    TOwnFiles& ownFiles() { return m_files; }

private:
    TOwnFiles m_files;
};

// One catalogued disk or folder: its top-level folders and the files in its root.
class TVolumn : public TBaseObject
{
public:
    explicit TVolumn(DBConnection& connection);
    ~TVolumn() override;

    // Sets the key and loads the volume's folders at every depth with their totals.
    void SetID(int id);
    // Inserts the row when new (true and the key set on success; false and the key left 0
    // when the insert failed, which has been reported), otherwise updates name, description
    // and category. Path, type and serial number are never updated.
    bool Store(WriteErrors errors = WriteErrors::Report);
    // Deletes the volume's row; the catalogue deletes its folders, files and thumbnails with it.
    void Delete();

    // All folders under the root; all files in the volume; their total size in bytes.
    int FolderCount() const;
    int FileCount() const;
    qint64 TotalSize() const;

    // The file records in the volume's root, read on first use (see TFolder::Files).
    TFileList& Files();
    bool filesLoaded() const { return m_files.isLoaded(); }
    void LoadFiles();
    TBaseFile& addFile(std::unique_ptr<TBaseFile> file);
    TFolder& addFolder(std::unique_ptr<TFolder> folder);

    void rebindConnection(DBConnection& connection) override;

    int CategoryID = 0;
    QString SerialNumber;
    QString Path;
    QString VolumnType;
    QString Description;
    TFolderList Folders;

    // The holder of the file records, for the loader.
    TOwnFiles& ownFiles() { return m_files; }

private:
    TOwnFiles m_files;
};

// A node of the user's category tree: subcategories and volumes.
class TCategory : public TBaseObject
{
public:
    enum Type { Image = 0, Music = 1, Video = 2, Other = 3 };

    explicit TCategory(DBConnection& connection);
    ~TCategory() override;

    // Sets the key; a positive key loads the category's whole subtree.
    void SetID(int id);
    void Load() override;
    // Inserts when new, otherwise updates. Refuses (CategoryCycleError, nothing written) a
    // parent that is the category itself or lies below it. A failed insert is reported as
    // `errors` says and thrown; a failed update is reported and gives false.
    void Save() final { Save(WriteErrors::Report); }
    bool Save(WriteErrors errors);
    // Deletes the category's row only; the caller has made sure it is empty.
    void Delete();

    // Removes the first child or volume with that key from its list and frees it.
    void RemoveSubCategory(int id);
    void RemoveVolumn(int id);

    // Over the category's own volumes, not those of its subcategories.
    int VolumnCount() const { return int(Volumns.size()); }
    int FolderCount() const;
    int FileCount() const;

    void rebindConnection(DBConnection& connection) override;

    TCategoryList SubCategories;
    TVolumnList Volumns;
    int ParentCategoryID = 0; // 0 at the top level
    int ImageIndex = 0;       // the type, and the tree icon: a Type value
};

// Thrown when a category would become its own ancestor.
class CategoryCycleError : public std::runtime_error
{
public:
    CategoryCycleError();
};
extern const char* const kCategoryCycleText;

// Rows of the catalogue that a load could not reach from the top (a missing parent, a Null
// key, a cycle of categories); they are left out of the model and left in the catalogue.
struct UnreachableRows {
    int categories = 0;
    int volumns = 0;
    int folders = 0;
    int files = 0;
    bool any() const { return categories || volumns || folders || files; }
};

// The catalogue root. Creating it loads the whole catalogue.
class TCatalog : public TBaseObject
{
public:
    explicit TCatalog(DBConnection& connection);
    ~TCatalog() override;

    void Save() override {}
    // Reads the whole catalogue again, replacing the categories held.
    void Load() override;
    // Counts categories at every depth and all their volumes into CategoryCount and
    // VolumnCount (computed afresh on each call, so additions and deletions show).
    void CountContents();
    // Removes the first top-level category with that key and frees it.
    void RemoveCategory(int id);

    TCategory* findCategory(int id) const;
    TVolumn* findVolumn(int id) const;
    // False when the new parent is the category itself or lies below it, or is unknown.
    bool canMoveCategory(const TCategory& category, int newParentID) const;
    // Gives the category its new parent, saves it and moves it to the end of the new
    // parent's list. False, with nothing changed, when the move is refused or the save fails.
    bool MoveCategory(TCategory& category, int newParentID);
    // Gives the volume its new category, stores it and moves it to the end of that category's
    // list. False, with nothing changed, when the category is unknown or the store fails.
    bool MoveVolumn(TVolumn& volumn, int newCategoryID);
    // Hangs a saved category into its parent's list (by ParentCategoryID); returns it.
    // Throws std::invalid_argument for a parent that is not in the model.
    TCategory& addCategory(std::unique_ptr<TCategory> category);
    // Hangs a stored volume into its category's list (by CategoryID); returns it.
    TVolumn& addVolumn(std::unique_ptr<TVolumn> volumn);

    // What the last load left out.
    const UnreachableRows& unreachableRows() const { return m_unreachable; }

    TCategoryList Categories;
    QString DatabasePath;
    qint64 DatabaseSize = 0; // the catalogue file's size in bytes
    int CategoryCount = 0;
    int VolumnCount = 0;
    bool Counted = false;

private:
    TCategoryList* listHolding(const TCategory& category);
    TVolumnList* listHolding(const TVolumn& volumn);
    UnreachableRows m_unreachable;
};

// Data-provider routines of the volume row. InsertVolumn returns the new key, or 0 when the
// insert failed (reported as `errors` says; with Throw the SqlError is thrown instead).
int InsertVolumn(DBConnection& connection, int categoryID, const QString& name, const QString& type,
                 const QString& serialNumber, const QString& path, const QString& description,
                 WriteErrors errors = WriteErrors::Report);
void UpdateVolumn(DBConnection& connection, int volumnID, int categoryID, const QString& name,
                  const QString& description);
