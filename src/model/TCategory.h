#pragma once

#include "app/PixloreError.h"
#include "model/TVolumn.h"

#include <memory>
#include <vector>

class TCategory;

using TCategoryList = std::vector<std::unique_ptr<TCategory>>;

// A node of the user's category tree: subcategories and volumes.
class TCategory : public TBaseObject
{
public:
    enum Type { Image = 0, Music = 1, Video = 2, Other = 3 };

    explicit TCategory(DBConnection& connection);
    ~TCategory() override;

    // Sets the key; a positive key loads the category's whole subtree.
    void SetID(qint64 id);
    void Load() override;
    // Inserts when new, otherwise updates. Refuses (CategoryCycleError, nothing written) a
    // parent that is the category itself or lies below it. A failed insert is reported as
    // `errors` says and thrown; a failed update is reported and gives false.
    void Save() final { Save(WriteErrors::Report); }
    bool Save(WriteErrors errors);
    // Deletes the category's row only; the caller has made sure it is empty.
    void Delete();

    // Removes the first child or volume with that key from its list and frees it.
    void RemoveSubCategory(qint64 id);
    void RemoveVolumn(qint64 id);

    // Over the category's own volumes, not those of its subcategories.
    int VolumnCount() const { return int(Volumns.size()); }
    int FolderCount() const;
    int FileCount() const;

    void rebindConnection(DBConnection& connection) override;

    TCategoryList SubCategories;
    TVolumnList Volumns;
    qint64 ParentCategoryID = 0; // 0 at the top level
    int ImageIndex = 0;          // the type, and the tree icon: a Type value
};

// Thrown when a category would become its own ancestor.
class CategoryCycleError : public PixloreError
{
public:
    CategoryCycleError();
};
extern const char* const kCategoryCycleText;
