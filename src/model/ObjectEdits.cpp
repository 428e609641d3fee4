/*
 * Lists the categories that can be offered, leaving out one category and everything below it. It
 * also changes folder and file descriptions, writing only when the text differs and, for a folder,
 * in one transaction with its files.
 */
#include "model/ObjectEdits.h"

#include "app/DataProvider.h"
#include "model/Manage_Objects.h"

#include <QHash>
#include <QSet>

namespace
{

const char* const kCategoryChoices =
    "SELECT CategoryID,\"Name\",ImageIndex,ParentCategoryID FROM Categories "
    "ORDER BY \"Name\",CategoryID";

} // namespace

std::vector<CategoryChoice> categoryChoices(DBConnection& connection, qint64 excludeSubtreeOf)
{
    std::vector<CategoryChoice> all;
    QHash<qint64, QList<qint64>> children;
    SqlQuery query(connection, QLatin1String(kCategoryChoices));
    while (query.next()) {
        const qint64 id = query.int64(0);
        all.push_back({id, query.text(1), int(query.int64(2))});
        // Children are grouped under their parent key as they are read, so the walk below needs no
        // further reads.
        children[query.int64(3)].append(id);
    }
    // Zero or a negative key excludes nothing, and every category is offered in name order.
    if (excludeSubtreeOf <= 0)
        return all;

    // The category and everything below it, following the stored parent keys; the set
    // also ends the walk should the stored keys already hold a cycle.
    QSet<qint64> excluded{excludeSubtreeOf};
    QList<qint64> pending{excludeSubtreeOf};
    while (!pending.isEmpty()) {
        // The walk is depth-first with a stack. Excluding 3, whose children are 8 and 9, with 12
        // below 9, leaves out 3, 8, 9 and 12.
        for (const qint64 child : children.value(pending.takeLast())) {
            if (!excluded.contains(child)) {
                excluded.insert(child);
                pending.append(child);
            }
        }
    }
    std::vector<CategoryChoice> offered;
    // Filtering keeps the query's order, by name and then by key.
    for (CategoryChoice& choice : all) {
        if (!excluded.contains(choice.id))
            offered.push_back(std::move(choice));
    }
    return offered;
}

bool changeFolderDescription(TFolder& folder, const QString& description, bool applyToFiles)
{
    // An unchanged text writes nothing and returns false, so the caller can tell whether anything
    // changed.
    if (description == folder.Description)
        return false;
    // commit is reached only after every write has returned, so a write that throws leaves the
    // transaction uncommitted.
    Transaction transaction(folder.connection());
    folder.Description = description;
    folder.Store();
    if (applyToFiles) {
        for (const auto& file : folder.Files()) {
            // Files not yet stored are skipped and keep their own description.
            if (file->IsNew())
                continue;
            file->SetDescription(description);
            file->Save();
        }
    }
    transaction.commit();
    return true;
}

bool changeFileDescription(TBaseFile& file, const QString& description)
{
    if (description == file.Description)
        return false;
    file.SetDescription(description);
    file.Save();
    return true;
}
