/*
 * Holds the catalogue's tree in memory: categories own their subcategories and volumes through
 * unique_ptr, and this code finds, adds, moves and replaces them. Every lookup walks the whole
 * tree through allCategories; nothing is indexed by key. MoveCategory and MoveVolume store the new
 * parent key first. They move the object between lists only once that store succeeds, and they
 * restore the old key when it fails. The constructor records the database file's path and size,
 * then loads the tree at once.
 */
#include "model/TCatalog.h"

#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/NameOrder.h"
#include "model/CatalogueLoader.h"

#include <QFileInfo>

#include <algorithm>

namespace
{

// Matches by address, not by key, so only the very object counts.
template <typename List, typename Object> bool holds(const List& list, const Object& object)
{
    return std::any_of(list.begin(), list.end(),
                       [&object](const auto& item) { return item.get() == &object; });
}

// The object must be in the list, because the iterator is dereferenced unchecked; callers find the
// list through listHolding first.
template <typename List, typename Object>
std::unique_ptr<Object> takeFrom(List& list, const Object& object)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [&object](const auto& item) { return item.get() == &object; });
    std::unique_ptr<Object> taken = std::move(*it);
    list.erase(it);
    return taken;
}

// Every category of the tree, each before its subcategories.
std::vector<TCategory*> allCategories(const TCategoryList& top)
{
    std::vector<TCategory*> result;
    std::vector<TCategory*> pending;
    // Pushed in reverse so that popping from the back yields the original order. For example, with
    // top [A, B] and A holding [A1], the result is A, A1, B.
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        TCategory* category = pending.back();
        pending.pop_back();
        result.push_back(category);
        const TCategoryList& subs = category->SubCategories;
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            pending.push_back(it->get());
    }
    return result;
}

// Only the categories below `category` are searched; canMoveCategory tests the category's own key
// separately.
bool isWithin(const TCategory& category, qint64 key)
{
    for (const TCategory* c : allCategories(category.SubCategories)) {
        if (c->ID == key)
            return true;
    }
    return false;
}

} // namespace

TCatalog::TCatalog(DBConnection& connection) : TBaseObject(connection)
{
    DatabasePath = connection.path();
    // QFileInfo gives 0 when the file cannot be found.
    DatabaseSize = QFileInfo(DatabasePath).size();
    Load();
}

TCatalog::~TCatalog() = default;

void TCatalog::Load()
{
    // Assigning replaces the whole tree, destroying every category and volume held before, so
    // pointers into the old tree do not survive a reload.
    Categories = CatalogueLoader(connection()).loadCatalogue(m_unreachable);
    if (m_unreachable.any()) {
        WriteLog(QStringLiteral("Some rows of the catalogue cannot be reached from its categories "
                                "(a missing parent, an empty key or a loop of categories) and "
                                "were left out: %1 categories, %2 volumns, %3 folders, %4 files. "
                                "Nothing was deleted.")
                     .arg(m_unreachable.categories)
                     .arg(m_unreachable.volumes)
                     .arg(m_unreachable.folders)
                     .arg(m_unreachable.files));
    }
}

void TCatalog::CountContents()
{
    // Both counts start from zero, so repeated calls do not accumulate.
    CategoryCount = 0;
    VolumnCount = 0;
    for (const TCategory* category : allCategories(Categories)) {
        ++CategoryCount;
        VolumnCount += category->VolumnCount();
    }
    Counted = true;
}

void TCatalog::RemoveCategory(qint64 id)
{
    // Only the top-level list is searched; a subcategory's key leaves the tree as it is.
    auto it = std::find_if(Categories.begin(), Categories.end(),
                           [id](const auto& category) { return category->ID == id; });
    if (it != Categories.end())
        Categories.erase(it);
}

// Returns the first match in walk order, or null when no category has the key.
TCategory* TCatalog::findCategory(qint64 id) const
{
    for (TCategory* category : allCategories(Categories)) {
        if (category->ID == id)
            return category;
    }
    return nullptr;
}

TVolumn* TCatalog::findVolume(qint64 id) const
{
    for (TCategory* category : allCategories(Categories)) {
        for (const auto& volumn : category->Volumns) {
            if (volumn->ID == id)
                return volumn.get();
        }
    }
    return nullptr;
}

TCategoryList* TCatalog::listHolding(const TCategory& category)
{
    if (holds(Categories, category))
        return &Categories;
    for (TCategory* c : allCategories(Categories)) {
        if (holds(c->SubCategories, category))
            return &c->SubCategories;
    }
    return nullptr;
}

TVolumnList* TCatalog::listHolding(const TVolumn& volumn)
{
    for (TCategory* c : allCategories(Categories)) {
        if (holds(c->Volumns, volumn))
            return &c->Volumns;
    }
    return nullptr;
}

// Key 0 means the top level and is always allowed. Becoming a child of itself or of any category
// below it would make a loop. An unknown key is refused.
bool TCatalog::canMoveCategory(const TCategory& category, qint64 newParentID) const
{
    if (newParentID == 0)
        return true;
    if (newParentID == category.ID || isWithin(category, newParentID))
        return false;
    return findCategory(newParentID) != nullptr;
}

bool TCatalog::MoveCategory(TCategory& category, qint64 newParentID)
{
    TCategoryList* from = listHolding(category);
    if (!from || !canMoveCategory(category, newParentID))
        return false;
    // findCategory cannot return null here, because canMoveCategory has already found the new
    // parent.
    TCategoryList& to = newParentID == 0 ? Categories : findCategory(newParentID)->SubCategories;
    const qint64 oldParentID = category.ParentCategoryID;
    category.ParentCategoryID = newParentID;
    // Save may return false or throw. Either way the old parent key is put back, and an exception
    // is passed on.
    bool saved = false;
    try {
        saved = category.Save(WriteErrors::Report);
    } catch (...) {
        category.ParentCategoryID = oldParentID;
        throw;
    }
    if (!saved) {
        category.ParentCategoryID = oldParentID;
        return false;
    }
    // When the new parent holds the same list, the category stays in place; otherwise it goes to
    // the end of the new list.
    if (from != &to)
        to.push_back(takeFrom(*from, category));
    return true;
}

bool TCatalog::MoveVolume(TVolumn& volumn, qint64 newCategoryID)
{
    TVolumnList* from = listHolding(volumn);
    TCategory* target = findCategory(newCategoryID);
    if (!from || !target)
        return false;
    const qint64 oldCategoryID = volumn.CategoryID;
    volumn.CategoryID = newCategoryID;
    // A failed Store restores the old category key, and the volume stays in its list.
    if (!volumn.Store()) {
        volumn.CategoryID = oldCategoryID;
        return false;
    }
    if (from != &target->Volumns)
        target->Volumns.push_back(takeFrom(*from, volumn));
    return true;
}

TCategory& TCatalog::addCategory(std::unique_ptr<TCategory> category)
{
    TCategoryList* list = &Categories;
    // A parent key of 0 puts the category at the top. With an unknown parent the call throws, and
    // the passed category is destroyed with its pointer.
    if (category->ParentCategoryID != 0) {
        TCategory* parent = findCategory(category->ParentCategoryID);
        if (!parent)
            throw PixloreError(ErrorKind::Usage,
                               QStringLiteral("The parent category is not in the catalogue."));
        list = &parent->SubCategories;
    }
    list->push_back(std::move(category));
    // The reference is to the object, not to the list slot, so it stays valid when the list grows,
    // until the object is removed.
    return *list->back();
}

TVolumn& TCatalog::addVolume(std::unique_ptr<TVolumn> volumn)
{
    TCategory* category = findCategory(volumn->CategoryID);
    if (!category)
        throw PixloreError(ErrorKind::Usage,
                           QStringLiteral("The volumn's category is not in the catalogue."));
    category->Volumns.push_back(std::move(volumn));
    return *category->Volumns.back();
}

bool TCatalog::replaceVolume(qint64 id, std::unique_ptr<TVolumn> now)
{
    // An unknown new category returns false before the old volume is removed, so the tree is left
    // unchanged. A null `now` only removes.
    if (now && !findCategory(now->CategoryID))
        return false;
    if (TVolumn* old = findVolume(id)) {
        // Cannot be null, since findVolume just found the volume in the tree.
        TVolumnList& list = *listHolding(*old);
        list.erase(std::find_if(list.begin(), list.end(),
                                [old](const auto& held) { return held.get() == old; }));
    }
    if (!now)
        return true;
    // In the place a load gives it: by name, then by key.
    TVolumnList& list = findCategory(now->CategoryID)->Volumns;
    // For example, inserting "Beta" into [Alpha, Gamma] stops at Gamma and lands between the two;
    // equal names fall back to the smaller key first.
    const auto before = [&now](const std::unique_ptr<TVolumn>& other) {
        const int byName = compareNames(now->Name, other->Name);
        return byName != 0 ? byName < 0 : now->ID < other->ID;
    };
    list.insert(std::find_if(list.begin(), list.end(), before), std::move(now));
    return true;
}
