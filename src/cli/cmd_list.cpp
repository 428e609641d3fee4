#include "app/AppSession.h"
#include "cli/CliCommand.h"
#include "cli/OutputText.h"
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
void printCategory(QTextStream& out, const TCategory& category, int depth)
{
    out << indent(depth) << terminalText(category.Name) << " [" << typeText(category.ImageIndex)
        << "]\n";
    for (const auto& sub : category.SubCategories)
        printCategory(out, *sub, depth + 1);
    for (const auto& volumn : category.Volumns) {
        out << indent(depth + 1) << '#' << volumn->ID << ' ' << terminalText(volumn->Name) << ": "
            << folderFileCountText(volumn->FolderCount(), volumn->FileCount()) << ", "
            << kilobyteText(volumn->TotalSize()) << '\n';
    }
}

int runList(CliContext& ctx)
{
    if (!ctx.args.isEmpty())
        return cliUsageError(ctx, QStringLiteral("list"),
                             QStringLiteral("list takes no arguments"));
    // A catalogue that cannot be read ends the command through its caller's error report.
    const TCatalog catalog(ctx.session.connection());
    ctx.out << "Categories\n";
    for (const auto& category : catalog.Categories)
        printCategory(ctx.out, *category, 1);
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("list"),
                    QStringLiteral("list                      the category tree with its volumes "
                                   "and their folder/file counts"),
                    20, false, runList);
