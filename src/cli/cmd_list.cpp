#include "app/AppSession.h"
#include "cli/CliCommand.h"
#include "cli/OutputText.h"
#include "model/CatalogueLoader.h"
#include "model/CatalogueStore.h"
#include "model/DisplayText.h"
#include "model/Manage_Objects.h"

#include <QTextStream>

#include <array>

namespace
{

constexpr std::array<const char*, 4> kCategoryTypes{"Image", "Music", "Video", "Other"};

QString typeText(int imageIndex)
{
    if (imageIndex >= 0 && imageIndex < int(kCategoryTypes.size()))
        return QLatin1String(kCategoryTypes[imageIndex]);
    return QString::number(imageIndex);
}

QString indent(int depth)
{
    return QString(depth * 2, QLatin1Char(' '));
}

// As the catalogue tree shows it: a category, its subcategories, then its volumes.
void printCategory(QTextStream& out, const TCategory& category, int depth,
                   const QHash<qint64, VolumeTotals>& totals)
{
    out << indent(depth) << terminalText(category.Name) << " [" << typeText(category.ImageIndex)
        << "]\n";
    for (const auto& sub : category.SubCategories)
        printCategory(out, *sub, depth + 1, totals);
    for (const auto& volumn : category.Volumns) {
        const VolumeTotals volume = totals.value(volumn->ID);
        out << indent(depth + 1) << '#' << volumn->ID << ' ' << terminalText(volumn->Name) << ": "
            << folderFileCountText(volume.folders, volume.files) << ", "
            << kilobyteText(volume.bytes) << '\n';
    }
}

int runList(CliContext& ctx)
{
    if (!ctx.args.isEmpty())
        return cliUsageError(ctx, QStringLiteral("list"),
                             QStringLiteral("list takes no arguments"));
    // A catalogue that cannot be read ends the command through its caller's error report.
    // The folders are counted by the catalogue, not built: a list of a million files needs
    // none of them.
    DBConnection& connection = ctx.session.connection();
    const TCategoryList categories = CatalogueLoader(connection).loadCategoriesAndVolumes();
    const QHash<qint64, VolumeTotals> totals = CatalogueStore(connection).volumeTotals();
    ctx.out << "Categories\n";
    for (const auto& category : categories)
        printCategory(ctx.out, *category, 1, totals);
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("list"),
                    QStringLiteral("list                      the category tree with its volumes "
                                   "and their folder/file counts"),
                    20, false, runList);
