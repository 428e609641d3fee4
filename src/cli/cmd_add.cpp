/*
 * Registers the add command, which catalogues one readable folder as a new volume or, unless --new
 * is given, offers to update the volume already catalogued at the same place. runAdd parses the
 * options through parseAddOptions and checks the path. On confirmation it hands over to
 * runVolumeUpdate; otherwise it resolves a category with resolveCategory, fills a TVolumn from the
 * medium and the options, and runs an AddVolumeJob, waiting on it through waitForScanJob. Usage
 * errors, failures, cancellation and success each return their own status, and only success prints
 * the new volume's key and counts.
 */
#include "app/AppSession.h"
#include "app/DataProvider.h"
#include "app/Messages.h"
#include "cataloguing/AddVolume.h"
#include "cli/CliCommand.h"
#include "cli/CliScanJob.h"
#include "metadata/SourceFile.h"
#include "model/CatalogueStore.h"
#include "model/Manage_Objects.h"
#include "model/VolumeMedium.h"

#include <QTextStream>

namespace
{

// hasName and hasDescription record whether the option was given at all, so an empty --name ""
// still replaces the name read from the medium, while an absent option leaves that name as it is.
struct AddOptions {
    QString path;
    QString category;
    QString type;
    QString name;
    QString description;
    bool hasName = false;
    bool hasDescription = false;
    bool forceNew = false;    // --new: never offer to update a volume found at the same place
    bool fullDigests = false; // --full-digests: digest every file's whole content
};

// Index of type in kTypes, compared without case: "Music" gives 1, "audio" gives -1.
// resolveCategory stores this index as a new category's ImageIndex, so the order of kTypes
// matters.
int categoryType(const QString& type)
{
    static const char* const kTypes[] = {"image", "music", "video", "other"};
    for (int i = 0; i < 4; ++i) {
        if (type.compare(QLatin1String(kTypes[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Returns a usage message, or an empty string when the options are valid. --type is checked only
// when it is set, so an unset type stays empty and resolveCategory falls back to Other.
QString parseAddOptions(const CliContext& ctx, AddOptions& o)
{
    o.category = ctx.value(QStringLiteral("category"));
    o.type = ctx.value(QStringLiteral("type"));
    if (ctx.isSet(QStringLiteral("type")) && categoryType(o.type) < 0)
        return QStringLiteral("--type takes image, music, video or other");
    o.hasName = ctx.isSet(QStringLiteral("name"));
    o.name = ctx.value(QStringLiteral("name"));
    o.hasDescription = ctx.isSet(QStringLiteral("description"));
    o.description = ctx.value(QStringLiteral("description"));
    o.forceNew = ctx.isSet(QStringLiteral("new"));
    o.fullDigests = ctx.isSet(QStringLiteral("full-digests"));
    // Exactly one PATH is accepted; two or more, or none, each give their own message.
    if (ctx.args.size() > 1)
        return QStringLiteral("only one PATH can be added at a time");
    if (ctx.args.isEmpty())
        return QStringLiteral("add needs a PATH");
    o.path = ctx.args.first();
    return QString();
}

// The category named, preferring a top-level one; created at the top level when missing.
// Without a name, the first category by name, as the volume dialog preselects it.
qint64 resolveCategory(DBConnection& db, const AddOptions& o, QString& error)
{
    // Without --category the catalogue's first category is used; 0 means there is none, and 0 is
    // returned together with the error.
    if (o.category.isEmpty()) {
        const qint64 first = CatalogueStore(db).firstCategory();
        if (first == 0)
            error = QStringLiteral("The catalogue has no category yet: name one with --category.");
        return first;
    }
    // An existing category is used as it is, so it keeps its own ImageIndex whatever --type says.
    const qint64 found = CatalogueStore(db).categoryNamed(o.category);
    if (found)
        return found;
    TCategory category(db);
    category.Name = o.category;
    category.ParentCategoryID = 0;
    // Without --type the new category is Other; otherwise it is categoryType's index, e.g. "video"
    // gives 2.
    category.ImageIndex = o.type.isEmpty() ? TCategory::Other : categoryType(o.type);
    // A save that fails, or one that leaves ID at 0, sets error; runAdd treats either an error or
    // a zero key as failure.
    if (!category.Save(WriteErrors::Report) || category.ID == 0)
        error = QStringLiteral("The category %1 could not be created.").arg(o.category);
    return category.ID;
}

int runAdd(CliContext& ctx)
{
    AddOptions o;
    const QString usage = parseAddOptions(ctx, o);
    if (!usage.isEmpty())
        return cliUsageError(ctx, QStringLiteral("add"), usage);
    const QString path = absoluteFileName(o.path);
    if (path.isEmpty() || pathKindOf(path) != PathKind::Folder)
        return cliFailure(
            ctx, QStringLiteral("%1 is not a folder that can be read.").arg(fileNameText(o.path)));
    DBConnection& db = ctx.session.connection();
    // A volume already catalogued at this path and medium place may be updated instead; declining
    // falls through to adding a new volume beside it.
    if (!o.forceNew) {
        const CataloguedVolume found = findCataloguedVolume(db, path, mediumPlaceOf(path));
        if (found.id != 0 &&
            ConfirmYesNo(alreadyCataloguedQuestion(found), QStringLiteral("Confirm")))
            return runVolumeUpdate(ctx, found.id, path, o.fullDigests);
    }
    QString error;
    const qint64 categoryID = resolveCategory(db, o, error);
    if (!error.isEmpty() || categoryID == 0)
        return cliFailure(ctx, error);

    // The volume's fields start from what readVolumeMedium reads at the path; the name and
    // description options override them only when given.
    auto volumn = std::make_unique<TVolumn>(db);
    readVolumeMedium(*volumn, path);
    volumn->CategoryID = categoryID;
    if (o.hasName)
        volumn->Name = o.name;
    if (o.hasDescription)
        volumn->Description = o.description;

    // Scan settings come from the preferences, with --full-digests overriding only the digest
    // setting.
    ScanSettings settings = ScanSettings::fromPreferences(ctx.session.preferences());
    settings.fullDigests = o.fullDigests;
    AddVolumeJob job(db, *volumn, settings);
    // The interrupt is created before the job starts and stays alive until waitForScanJob, which
    // receives it, returns.
    CliInterrupt interrupt;
    // When the job cannot start, its message, if any, is shown; the status is CliFailed either
    // way.
    if (!job.start()) {
        if (!job.startError().isEmpty())
            ShowError(job.startError()); // logged by the job
        return CliFailed;
    }
    const AddVolumeResult result =
        waitForScanJob(ctx, interrupt, job, [&job] { return job.finish(); });
    // Cancellation is checked before errors, so a cancelled scan is reported as cancelled even if
    // it also carries an error.
    if (result.cancelled) {
        ctx.err << "Cancelled: the volume was not added.\n";
        return CliCancelled;
    }
    if (!result.error.isEmpty())
        return cliFailure(ctx, QStringLiteral("the scan ended early: %1\nThe volume was not added.")
                                   .arg(result.error));
    // The key is read from volumn only once the job has finished.
    ctx.out << QStringLiteral("Volume %1: %2 folders, %3 files, %4 errors")
                   .arg(volumn->ID)
                   .arg(result.counts.folders)
                   .arg(result.counts.files)
                   .arg(result.counts.errors)
            << '\n';
    return CliOk;
}

} // namespace

// Registers add with its usage text; category, type, name and description take a value, while new
// and full-digests are flags.
PIXLORE_CLI_COMMAND(QStringLiteral("add"),
                    QStringLiteral("add PATH [--category NAME] [--type image|music|video|other] "
                                   "[--name NAME] [--description TEXT] [--new] "
                                   "[--full-digests]"),
                    30, true, runAdd,
                    {cliOption(QStringLiteral("category")), cliOption(QStringLiteral("type")),
                     cliOption(QStringLiteral("name")), cliOption(QStringLiteral("description")),
                     cliFlag(QStringLiteral("new")), cliFlag(QStringLiteral("full-digests"))});
