/*
 * Loads, saves and deletes one category row and frees the volumes and subcategories it owns. SetID
 * and Load hand the whole subtree to CatalogueLoader. Save inserts a new row, or updates an
 * existing one after a recursive query has walked the new parent's ancestors to refuse a cycle.
 * Counts and connection rebinding walk only the category's own volumes, and each subcategory
 * passes a rebind on in turn.
 */
#include "model/TCategory.h"

#include "app/DataProvider.h"
#include "model/CatalogueLoader.h"
#include "model/ModelSql.h"

#include <algorithm>

namespace
{

// RETURNING gives back the new key in the same statement; %1 and %2 are left for withNameKey,
// which is given the name and the parameter list.
const char* const kInsertCategory =
    "INSERT INTO Categories(ParentCategoryID,\"Name\",ImageIndex%1) VALUES(?,?,?%2) "
    "RETURNING CategoryID";
const char* const kUpdateCategory =
    "UPDATE Categories SET (ParentCategoryID,\"Name\",ImageIndex%1)=(?,?,?%2) WHERE CategoryID=?";
const char* const kDeleteCategory = "DELETE FROM Categories WHERE CategoryID = ?";
// Whether the category (second value) is the new parent (first value) or one of its
// ancestors. UNION ends the walk even on a cycle already stored.
const char* const kIsAncestorOrSelf =
    "WITH RECURSIVE Ancestors(CategoryID) AS (SELECT ? UNION SELECT "
    "Categories.ParentCategoryID FROM Categories JOIN Ancestors ON "
    "Categories.CategoryID=Ancestors.CategoryID WHERE Categories.ParentCategoryID<>0) "
    "SELECT COUNT(*) FROM Ancestors WHERE CategoryID=?";

// Erasing destroys the unique_ptr and with it the object and everything it owns; only the first
// match goes, and no match leaves the list as it is.
template <typename List> void removeFirstWithKey(List& list, qint64 id)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [id](const auto& object) { return object->ID == id; });
    if (it != list.end())
        list.erase(it);
}

} // namespace

const char* const kCategoryCycleText =
    "A category cannot be moved into itself or into one of its own subcategories.";

CategoryCycleError::CategoryCycleError()
    : PixloreError(ErrorKind::Usage, QString::fromUtf8(kCategoryCycleText))
{
}

TCategory::TCategory(DBConnection& connection) : TBaseObject(connection) {}

// Ran explicitly so that volumes are gone before the subcategories are destroyed, rather than in
// reverse declaration order.
TCategory::~TCategory()
{
    // Volumes first, then the subcategories, each with everything they own.
    Volumns.clear();
    SubCategories.clear();
}

void TCategory::SetID(qint64 id)
{
    ID = id;
    // A key of 0 (a new category) loads nothing.
    if (id > 0)
        Load();
}

void TCategory::Load()
{
    CatalogueLoader(connection()).loadCategorySubtree(*this);
}

bool TCategory::Save(WriteErrors errors)
{
    // An insert gives true here; a failure leaves through insertRecordRow instead of a return
    // value.
    if (IsNew()) {
        SqlParams params{ParentCategoryID, textParam(Name), ImageIndex};
        const QString sql = withNameKey(connection(), QLatin1String(kInsertCategory), Name, params);
        ID = insertRecordRow(connection(), sql, params, errors, "category", Name);
        return true;
    }
    // Only updates are checked, because a new row has nothing below it. For example, moving
    // category 5 under 8 whose parent is 5: the ancestors of 8 are {8, 5}, 5 is among them, so the
    // count is 1 and the move is refused before anything is written. A parent of 0 (top level) can
    // never form a cycle.
    if (ParentCategoryID != 0 &&
        QueryValue(connection(), QLatin1String(kIsAncestorOrSelf), {ParentCategoryID, ID})
                .toLongLong() > 0)
        throw CategoryCycleError();
    SqlParams params{ParentCategoryID, textParam(Name), ImageIndex, ID};
    const QString sql = withNameKey(connection(), QLatin1String(kUpdateCategory), Name, params);
    return writeRecordRow(connection(), sql, params, errors);
}

void TCategory::Delete()
{
    ExecuteSQL(connection(), QLatin1String(kDeleteCategory), {ID});
}

void TCategory::RemoveSubCategory(qint64 id)
{
    removeFirstWithKey(SubCategories, id);
}

void TCategory::RemoveVolumn(qint64 id)
{
    removeFirstWithKey(Volumns, id);
}

int TCategory::FolderCount() const
{
    int count = 0;
    for (const auto& volumn : Volumns)
        count += volumn->FolderCount();
    return count;
}

int TCategory::FileCount() const
{
    int count = 0;
    for (const auto& volumn : Volumns)
        count += volumn->FileCount();
    return count;
}

// Recurses through the whole subtree so every owned object uses the new connection.
void TCategory::rebindConnection(DBConnection& connection)
{
    TBaseObject::rebindConnection(connection);
    for (auto& volumn : Volumns)
        volumn->rebindConnection(connection);
    for (auto& sub : SubCategories)
        sub->rebindConnection(connection);
}
