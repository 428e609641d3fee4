#pragma once

#include "model/TCategory.h"

#include <QString>

#include <memory>

// Rows of the catalogue that a load could not reach from the top (a missing parent, a Null
// key, a cycle of categories); they are left out of the model and left in the catalogue.
struct UnreachableRows {
    int categories = 0;
    int volumes = 0;
    int folders = 0;
    int files = 0;
    bool any() const { return categories || volumes || folders || files; }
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
    void RemoveCategory(qint64 id);

    TCategory* findCategory(qint64 id) const;
    TVolumn* findVolume(qint64 id) const;
    // False when the new parent is the category itself or lies below it, or is unknown.
    bool canMoveCategory(const TCategory& category, qint64 newParentID) const;
    // Gives the category its new parent, saves it and moves it to the end of the new
    // parent's list. False, with nothing changed, when the move is refused or the save fails.
    bool MoveCategory(TCategory& category, qint64 newParentID);
    // Gives the volume its new category, stores it and moves it to the end of that category's
    // list. False, with nothing changed, when the category is unknown or the store fails.
    bool MoveVolume(TVolumn& volumn, qint64 newCategoryID);
    // Hangs a saved category into its parent's list (by ParentCategoryID); returns it.
    // Throws PixloreError (Usage) for a parent that is not in the model.
    TCategory& addCategory(std::unique_ptr<TCategory> category);
    // Hangs a stored volume into its category's list (by CategoryID); returns it. Throws
    // PixloreError (Usage) for a category that is not in the model.
    TVolumn& addVolume(std::unique_ptr<TVolumn> volumn);

    // Puts a volume read afresh in place of the one with key `id`: into its category's list,
    // where a load would put it (by name), the old one freed; a null one only frees the old.
    // False, with nothing changed, when the new one's category is not in the model.
    bool replaceVolume(qint64 id, std::unique_ptr<TVolumn> now);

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
