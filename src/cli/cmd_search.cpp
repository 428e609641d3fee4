// pixlore-cli search: the desktop's file search, one output row per file as it is found.
#include "app/AppSession.h"
#include "app/Messages.h"
#include "cli/CliCommand.h"
#include "search/ListTexts.h"
#include "search/Manage_Search.h"

#include <QCommandLineParser>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <optional>

namespace
{

const char* const kCommand = "search";

struct SearchOptions {
    QString name;
    QString description;
    QString sizeCondition = QLatin1String(SearchTexts::kDontKnow);
    qint32 sizeValue = 0;
    QString sizeUnit = QLatin1String(SearchTexts::kKilobytes);
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool json = false;
};

// "500KB", "2 MB", "0mb": a number from 0 to 2147483647 and its unit.
bool parseSize(const QString& text, SearchOptions& options)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,10})\\s*(KB|MB)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const qint64 value = match.captured(1).toLongLong();
    if (value > std::numeric_limits<qint32>::max())
        return false;
    options.sizeValue = qint32(value);
    options.sizeUnit = match.captured(2).toUpper() == QLatin1String(SearchTexts::kKilobytes)
                           ? QLatin1String(SearchTexts::kKilobytes)
                           : QLatin1String(SearchTexts::kMegabytes);
    return true;
}

// Reads the command's options; returns an error text, empty when they are fine.
QString parseOptions(const CliContext& ctx, SearchOptions& options)
{
    if (!ctx.args.isEmpty())
        return QStringLiteral("search takes only options, not '%1'").arg(ctx.args.first());
    options.name = ctx.value(QStringLiteral("name"));
    options.description = ctx.value(QStringLiteral("description"));
    options.json = ctx.isSet(QStringLiteral("json"));
    const QStringList sizes = ctx.options->values(QStringLiteral("at-least")) +
                              ctx.options->values(QStringLiteral("at-most"));
    if (sizes.size() > 1)
        return QStringLiteral("give only one of --at-least and --at-most");
    if (!sizes.isEmpty()) {
        const bool atLeast = ctx.isSet(QStringLiteral("at-least"));
        const QString option = atLeast ? QStringLiteral("--at-least") : QStringLiteral("--at-most");
        if (!parseSize(sizes.first(), options))
            return QStringLiteral("%1 wants a size such as 500KB or 2MB, not '%2'")
                .arg(option, sizes.first());
        options.sizeCondition =
            QLatin1String(atLeast ? SearchTexts::kAtLeast : SearchTexts::kAtMost);
    }
    for (const char* name : {"from", "to"}) {
        if (!ctx.isSet(QLatin1String(name)))
            continue;
        const QString value = ctx.value(QLatin1String(name));
        const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return QStringLiteral("--%1 wants a date yyyy-mm-dd, not '%2'")
                .arg(QLatin1String(name), value);
        (qstrcmp(name, "from") == 0 ? options.from : options.to) = date;
    }
    return QString();
}

// Where a found file lives: its volume's name and the path of its folder inside the
// volume ("" for the volume's root), looked up once per folder and volume.
class FileLocations
{
public:
    explicit FileLocations(DBConnection& connection) : m_connection(connection) {}

    QString volumeName(qint64 fileId)
    {
        const QVariant volume = QueryValue(
            m_connection, QStringLiteral("SELECT VolumnID FROM Files WHERE FileID = ?"), {fileId});
        const qint64 volumeId = volume.toLongLong();
        auto it = m_volumes.constFind(volumeId);
        if (it != m_volumes.constEnd())
            return *it;
        const QString name =
            QueryValue(m_connection,
                       QStringLiteral("SELECT VolumnName FROM Volumns WHERE VolumnID = ?"),
                       {volumeId})
                .toString();
        m_volumes.insert(volumeId, name);
        return name;
    }

    QString folderPath(qint64 folderId)
    {
        QStringList names;
        QSet<qint64> seen;
        qint64 id = folderId;
        // A damaged catalogue could chain folders in a circle; each folder is named once.
        while (id > 0 && !seen.contains(id)) {
            auto it = m_paths.constFind(id);
            if (it != m_paths.constEnd()) {
                if (!it->isEmpty())
                    names.prepend(*it);
                break;
            }
            seen.insert(id);
            const QVariant row = QueryValue(
                m_connection,
                QStringLiteral("SELECT FolderName, ParentFolderID FROM Folders WHERE FolderID = ?"),
                {id});
            if (row.isNull())
                break;
            const QVariantList columns = row.toList();
            names.prepend(columns.value(0).toString());
            id = columns.value(1).toLongLong();
        }
        const QString path = names.join(QLatin1Char('/'));
        m_paths.insert(folderId, path);
        return path;
    }

private:
    DBConnection& m_connection;
    QHash<qint64, QString> m_volumes;
    QHash<qint64, QString> m_paths;
};

void configureSearch(TSearch& search, const SearchOptions& options)
{
    search.SetFileName(options.name);
    search.SetDescription(options.description);
    search.SetSizeCondition(options.sizeCondition);
    search.SetSizeValue(options.sizeValue);
    search.SetSizeUnit(options.sizeUnit);
    const bool dates = options.from || options.to;
    search.SetDateCondition(
        QLatin1String(dates ? SearchTexts::kSpecifyDate : SearchTexts::kDontKnow));
    // An open end of the range reaches as far as stored dates can.
    search.SetDateFrom(QDateTime(options.from.value_or(QDate(1, 1, 1)), QTime(0, 0)));
    search.SetDateTo(QDateTime(options.to.value_or(QDate(9999, 12, 31)), QTime(23, 59, 59, 999)));
}

void printRow(CliContext& ctx, const SqlQuery& row, FileLocations& locations, bool json, bool first)
{
    const qint64 fileId = row.int64("FileID");
    const qint64 folderId = row.int64("FolderID");
    const qint64 size = row.int64("Size");
    const QDateTime modified = row.dateTime("DateModified");
    const QString volume = locations.volumeName(fileId);
    const QString folder = locations.folderPath(folderId);
    if (!json) {
        ctx.out << row.text("FileName") << '\t' << fileSizeText(size) << '\t'
                << fileDateText(modified) << '\t' << row.text("FileType") << '\t' << volume << '\t'
                << folder << '\n';
        return;
    }
    QJsonObject object;
    object.insert(QStringLiteral("fileId"), fileId);
    object.insert(QStringLiteral("folderId"), folderId);
    object.insert(QStringLiteral("name"), row.text("FileName"));
    object.insert(QStringLiteral("size"), size);
    object.insert(QStringLiteral("sizeText"), fileSizeText(size));
    object.insert(QStringLiteral("dateModified"), row.text("DateModified"));
    object.insert(QStringLiteral("dateText"), fileDateText(modified));
    object.insert(QStringLiteral("type"), row.text("FileType"));
    object.insert(QStringLiteral("info"), row.text("FileInfo"));
    object.insert(QStringLiteral("description"), row.text("Description"));
    object.insert(QStringLiteral("volume"), volume);
    object.insert(QStringLiteral("folder"), folder);
    ctx.out << (first ? "\n  " : ",\n  ")
            << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

int runSearch(CliContext& ctx)
{
    SearchOptions options;
    const QString error = parseOptions(ctx, options);
    if (!error.isEmpty())
        return cliUsageError(ctx, QLatin1String(kCommand), error);

    DBConnection& connection = ctx.session.connection();
    TSearch search(connection);
    configureSearch(search, options);
    FileLocations locations(connection);
    try {
        std::unique_ptr<SqlQuery> rows = search.Execute();
        if (options.json)
            ctx.out << '[';
        bool first = true;
        while (rows->next()) {
            printRow(ctx, *rows, locations, options.json, first);
            first = false;
        }
        if (options.json)
            ctx.out << (first ? "]\n" : "\n]\n");
    } catch (const SqlError& e) {
        ctx.out.flush();
        ShowError(e.message());
        return CliFailed;
    }
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(
    QLatin1String(kCommand),
    QStringLiteral("search [--name PAT] [--description PAT] [--at-least SIZE | --at-most "
                   "SIZE]\n         [--from DATE] [--to DATE] [--json]\n"
                   "                            the desktop's search; SIZE such as 500KB or "
                   "2MB, DATE\n                            yyyy-mm-dd; one row per file: "
                   "name, size text, date text,\n                            type, volume "
                   "name, folder path"),
    40, false, runSearch,
    {cliOption(QStringLiteral("name")), cliOption(QStringLiteral("description")),
     cliOption(QStringLiteral("at-least")), cliOption(QStringLiteral("at-most")),
     cliOption(QStringLiteral("from")), cliOption(QStringLiteral("to")),
     cliFlag(QStringLiteral("json"))});
