// pixlore-cli search: the desktop's file search, one output row per file as it is found.
#include "app/AppSession.h"
#include "cli/CliCommand.h"
#include "cli/FileLocations.h"
#include "cli/OutputText.h"
#include "model/CatalogueStore.h"
#include "search/ListTexts.h"
#include "search/Manage_Search.h"

#include <QCommandLineParser>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <limits>
#include <optional>

namespace
{

// One name serves both the usage errors and the registration, so the two always agree.
const char* const kCommand = "search";

// The parsed option values. An optional member stays empty when its option is absent:
// configureSearch turns an empty from or to into an open end of the range, and leaves the taken
// dates unset.
struct SearchOptions {
    QString name;
    QString description;
    SizeCondition sizeCondition = SizeCondition::Any;
    // Read only together with sizeCondition, which stays Any unless --at-least or --at-most is
    // given.
    qint32 sizeValue = 0;
    SizeUnit sizeUnit = SizeUnit::Kilobytes;
    std::optional<QDate> from;
    std::optional<QDate> to;
    MediaKind kind = MediaKind::Any;
    QString camera;
    std::optional<QDate> takenFrom;
    std::optional<QDate> takenTo;
    QString artist;
    QString album;
    QString title;
    std::optional<int> ratingAtLeast;
    QString keyword;
    bool hasPosition = false;
    std::optional<double> durationAtLeast;
    std::optional<double> durationAtMost;
    bool json = false;
};

// The least and the greatest rating a file can have: rejected, and five stars.
constexpr int kLowestRating = -1;
constexpr int kHighestRating = 5;

// "500KB", "2 MB", "0mb": a number from 0 to 2147483647 and its unit.
bool parseSize(const QString& text, SearchOptions& options)
{
    // Ten digits can exceed qint32, so the bound is checked after reading. For example,
    // "3000000000KB" fails while "2147483647KB" passes. The static pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,10})\\s*(KB|MB)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    qint64 value = 0;
    QString unit;
    if (!readNumberAndUnit(text, pattern, value, unit) ||
        value > std::numeric_limits<qint32>::max())
        return false;
    options.sizeValue = qint32(value);
    // The pattern admits only KB or MB in any case, so anything that is not KB is MB: "2 mb" gives
    // 2 and Megabytes.
    options.sizeUnit = unit.compare(QLatin1String("KB"), Qt::CaseInsensitive) == 0
                           ? SizeUnit::Kilobytes
                           : SizeUnit::Megabytes;
    return true;
}

// A date option yyyy-mm-dd into `date` when it is given; returns an error text, empty when
// the value is fine.
QString parseDate(const CliContext& ctx, const char* name, std::optional<QDate>& date)
{
    // An absent option leaves the date empty and returns no error.
    if (!ctx.isSet(QLatin1String(name)))
        return QString();
    const QString value = ctx.value(QLatin1String(name));
    // The exact layout is required; a day that does not exist in its month, or text in another
    // layout, gives an invalid date and the error text.
    const QDate parsed = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    if (!parsed.isValid())
        return QStringLiteral("--%1 wants a date yyyy-mm-dd, not '%2'")
            .arg(QLatin1String(name), value);
    date = parsed;
    return QString();
}

// A number of seconds, 0 or more, with or without a fraction ("90", "2.5").
QString parseSeconds(const CliContext& ctx, const char* name, std::optional<double>& seconds)
{
    if (!ctx.isSet(QLatin1String(name)))
        return QString();
    // There is no sign, and at least one digit must come before any point. So "90" and "2.5" pass,
    // while "-1" and ".5" are refused. Surrounding spaces are allowed, hence the trimmed() before
    // conversion.
    static const QRegularExpression pattern(QStringLiteral("^\\s*\\d{1,9}(\\.\\d+)?\\s*$"));
    const QString value = ctx.value(QLatin1String(name));
    if (!pattern.match(value).hasMatch())
        return QStringLiteral("--%1 wants a number of seconds such as 90 or 2.5, not '%2'")
            .arg(QLatin1String(name), value);
    seconds = value.trimmed().toDouble();
    return QString();
}

QString parseRating(const CliContext& ctx, std::optional<int>& rating)
{
    // Accepts integers from -1 to 5 after trimming: " 3 " gives 3, while "6", "2.5" or "x" return
    // the error text.
    const QString name = QStringLiteral("rating-at-least");
    if (!ctx.isSet(name))
        return QString();
    const QString value = ctx.value(name);
    bool ok = false;
    const int parsed = value.trimmed().toInt(&ok);
    if (!ok || parsed < kLowestRating || parsed > kHighestRating)
        return QStringLiteral("--%1 wants a rating from %2 (rejected) to %3, not '%4'")
            .arg(name)
            .arg(kLowestRating)
            .arg(kHighestRating)
            .arg(value);
    rating = parsed;
    return QString();
}

QString parseKind(const CliContext& ctx, MediaKind& kind)
{
    const QString name = QStringLiteral("kind");
    if (!ctx.isSet(name))
        return QString();
    const QString value = ctx.value(name);
    // A result of Any is taken as an unrecognised name and refused. When --kind is absent, kind
    // keeps its default Any.
    kind = mediaKindNamed(value);
    if (kind == MediaKind::Any)
        return QStringLiteral("--kind wants image, music, video or other, not '%1'").arg(value);
    return QString();
}

// The options on what a file is; returns an error text, empty when they are fine.
QString parseFactOptions(const CliContext& ctx, SearchOptions& options)
{
    // These text options are stored without checks and passed to the search as they are.
    options.camera = ctx.value(QStringLiteral("camera"));
    options.artist = ctx.value(QStringLiteral("artist"));
    options.album = ctx.value(QStringLiteral("album"));
    options.title = ctx.value(QStringLiteral("title"));
    options.keyword = ctx.value(QStringLiteral("keyword"));
    options.hasPosition = ctx.isSet(QStringLiteral("has-position"));
    // The whole initializer list is built, left to right, before the loop looks at it. So every
    // parser runs and stores its value, and the first non-empty error in this order is returned.
    for (const QString& error :
         {parseKind(ctx, options.kind), parseDate(ctx, "taken-from", options.takenFrom),
          parseDate(ctx, "taken-to", options.takenTo), parseRating(ctx, options.ratingAtLeast),
          parseSeconds(ctx, "duration-at-least", options.durationAtLeast),
          parseSeconds(ctx, "duration-at-most", options.durationAtMost)}) {
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

// Reads the command's options; returns an error text, empty when they are fine.
QString parseOptions(const CliContext& ctx, SearchOptions& options)
{
    // Positional arguments are refused, and the first one is quoted in the error.
    if (!ctx.args.isEmpty())
        return QStringLiteral("search takes only options, not '%1'").arg(ctx.args.first());
    options.name = ctx.value(QStringLiteral("name"));
    options.description = ctx.value(QStringLiteral("description"));
    options.json = ctx.isSet(QStringLiteral("json"));
    // Values of both options are gathered together. More than one value means both were given, or
    // one was given twice: "--at-least 1KB --at-most 2MB" is refused.
    const QStringList sizes = ctx.options->values(QStringLiteral("at-least")) +
                              ctx.options->values(QStringLiteral("at-most"));
    if (sizes.size() > 1)
        return QStringLiteral("give only one of --at-least and --at-most");
    if (!sizes.isEmpty()) {
        // Exactly one value is present here, so if --at-least is set, that value is its; otherwise
        // it belongs to --at-most.
        const bool atLeast = ctx.isSet(QStringLiteral("at-least"));
        const QString option = atLeast ? QStringLiteral("--at-least") : QStringLiteral("--at-most");
        if (!parseSize(sizes.first(), options))
            return QStringLiteral("%1 wants a size such as 500KB or 2MB, not '%2'")
                .arg(option, sizes.first());
        options.sizeCondition = atLeast ? SizeCondition::AtLeast : SizeCondition::AtMost;
    }
    for (const QString& error :
         {parseDate(ctx, "from", options.from), parseDate(ctx, "to", options.to)}) {
        if (!error.isEmpty())
            return error;
    }
    // The fact options are parsed last, so a size or date error is reported before any of theirs.
    return parseFactOptions(ctx, options);
}

// Makes the output rows into a buffer that goes to the standard output in large writes.
class RowPrinter
{
public:
    // The reserved room covers the flush threshold plus slack, so appending the row that crosses
    // the threshold usually needs no new allocation.
    RowPrinter(CliContext& ctx, DBConnection& connection, bool json)
        : m_ctx(ctx), m_locations(connection), m_json(json)
    {
        m_buffer.reserve(kFlushAt + 4096);
    }

    // Must come before the first row: JSON opens its array here, and text output needs no header.
    void begin() { m_buffer.append(m_json ? "[" : ""); }

    // Text form: six tab-separated columns ending in a newline (name, size text, date text, type,
    // volume, folder). The volume and folder come from FileLocations by the row's IDs.
    void row(const FileRows& row)
    {
        const qint64 size = row.size();
        const QByteArray& volume = m_locations.volumeName(row.volumnID());
        const QByteArray& folder = m_locations.folderPath(row.folderID());
        if (!m_json) {
            appendOneLine(m_buffer, row.nameUtf8());
            m_buffer.append('\t');
            m_texts.appendSizeText(m_buffer, size);
            m_buffer.append('\t');
            m_texts.appendDateText(m_buffer, row.dateUtf8());
            m_buffer.append('\t');
            appendOneLine(m_buffer, row.typeUtf8());
            m_buffer.append('\t');
            appendOneLine(m_buffer, volume);
            m_buffer.append('\t');
            appendOneLine(m_buffer, folder);
            m_buffer.append('\n');
        } else {
            // The keys in the order of their names.
            m_buffer.append(m_rows ? ",\n  {\"dateModified\":" : "\n  {\"dateModified\":");
            appendJsonString(m_buffer, row.dateUtf8());
            m_buffer.append(",\"dateText\":\"");
            m_texts.appendDateText(m_buffer, row.dateUtf8());
            m_buffer.append("\",\"description\":");
            appendJsonString(m_buffer, row.descriptionUtf8());
            appendNumber(m_buffer.append(",\"fileId\":"), row.fileID());
            m_buffer.append(",\"folder\":");
            appendJsonString(m_buffer, folder);
            appendNumber(m_buffer.append(",\"folderId\":"), row.folderID());
            m_buffer.append(",\"info\":");
            appendJsonString(m_buffer, row.infoUtf8());
            m_buffer.append(",\"name\":");
            appendJsonString(m_buffer, row.nameUtf8());
            appendNumber(m_buffer.append(",\"size\":"), size);
            m_buffer.append(",\"sizeText\":\"");
            m_texts.appendSizeText(m_buffer, size);
            m_buffer.append("\",\"type\":");
            appendJsonString(m_buffer, row.typeUtf8());
            m_buffer.append(",\"volume\":");
            appendJsonString(m_buffer, volume);
            m_buffer.append('}');
        }
        // The count is raised before the check, so the first row sees m_rows == 1 and goes out at
        // once.
        ++m_rows;
        // The first row goes out at once, so that a reader of a search whose matches lie far
        // apart in the catalogue sees it come without waiting for a full buffer; the rest go
        // in large writes.
        if (m_buffer.size() >= kFlushAt || m_rows == 1)
            flush();
    }

    void end()
    {
        // With no rows the output is "[]" and a newline; otherwise the closing bracket gets its
        // own line.
        if (m_json)
            m_buffer.append(m_rows ? "\n]\n" : "]\n");
        flush();
    }

    // False once a write to the standard output has failed.
    bool flush()
    {
        // After one failed write m_ok stays false, and every later buffer is discarded unwritten.
        if (!m_buffer.isEmpty() && m_ok)
            m_ok = writeCliOutput(m_ctx, m_buffer);
        // Emptied, not released: a buffer made anew would grow again from nothing, copying
        // itself at every step, for every 64 KiB written.
        m_buffer.resize(0);
        if (m_buffer.capacity() < kFlushAt + 4096)
            m_buffer.reserve(kFlushAt + 4096); // the device kept the old one
        return m_ok;
    }

private:
    // 65536 bytes.
    static constexpr qsizetype kFlushAt = 1 << 16;
    CliContext& m_ctx;
    FileLocations m_locations;
    ListTextMaker m_texts;
    QByteArray m_buffer;
    const bool m_json;
    qint64 m_rows = 0;
    bool m_ok = true;
};

void configureSearch(TSearch& search, const SearchOptions& options)
{
    search.SetFileName(options.name);
    search.SetDescription(options.description);
    search.SetSizeCondition(options.sizeCondition);
    search.SetSizeValue(options.sizeValue);
    search.SetSizeUnit(options.sizeUnit);
    // The range condition applies when either end is given. The missing end is filled in below.
    const bool dates = options.from || options.to;
    search.SetDateCondition(dates ? DateCondition::Range : DateCondition::Any);
    // An open end of the range reaches as far as stored dates can.
    search.SetDateFrom(QDateTime(options.from.value_or(QDate(1, 1, 1)), QTime(0, 0)));
    // The end includes the whole last day, down to its final millisecond.
    search.SetDateTo(QDateTime(options.to.value_or(QDate(9999, 12, 31)), QTime(23, 59, 59, 999)));
    search.SetKind(options.kind);
    search.SetCamera(options.camera);
    // Whole days: from the first moment of the first to the last of the last.
    if (options.takenFrom)
        search.SetTakenFrom(QDateTime(*options.takenFrom, QTime(0, 0)));
    if (options.takenTo)
        search.SetTakenTo(QDateTime(*options.takenTo, QTime(23, 59, 59, 999)));
    search.SetArtist(options.artist);
    search.SetAlbum(options.album);
    search.SetTitle(options.title);
    search.SetRatingAtLeast(options.ratingAtLeast);
    search.SetKeyword(options.keyword);
    search.SetHasPosition(options.hasPosition);
    search.SetDurationAtLeast(options.durationAtLeast);
    search.SetDurationAtMost(options.durationAtMost);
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
    // Set on every search, regardless of the options parsed.
    search.SetWithVolumn(true);
    RowPrinter printer(ctx, connection, options.json);
    // Execute or rows.next may throw SqlError part-way through. Rows printed so far are flushed
    // before the failure message, so they come out ahead of it.
    try {
        FileRows rows = search.Execute();
        printer.begin();
        while (rows.next()) {
            printer.row(rows);
        }
        printer.end();
    } catch (const SqlError& e) {
        printer.flush();
        ctx.out.flush();
        return cliFailure(ctx, e.message());
    }
    // end() has already flushed, so this returns the stored result, which is false if any write to
    // the standard output failed.
    if (!printer.flush())
        return CliFailed; // reported as output that could not be written

    return CliOk;
}

} // namespace

// The option names listed here must match those read in parseOptions and parseFactOptions.
// has-position and json are flags, and only whether they are set is checked.
PIXLORE_CLI_COMMAND(
    QLatin1String(kCommand),
    QStringLiteral(
        "search [--name PAT] [--description PAT] [--at-least SIZE | --at-most SIZE]\n"
        "         [--from DATE] [--to DATE] [--kind image|music|video|other]\n"
        "         [--camera PAT] [--taken-from DATE] [--taken-to DATE] [--artist PAT]\n"
        "         [--album PAT] [--title PAT] [--rating-at-least N] [--keyword WORD]\n"
        "         [--has-position] [--duration-at-least SECONDS]\n"
        "         [--duration-at-most SECONDS] [--json]\n"
        "                            the desktop's search; SIZE such as 500KB or 2MB, DATE\n"
        "                            yyyy-mm-dd; a file is found when it meets every\n"
        "                            option given; --camera matches the camera's make or\n"
        "                            model, N is -1 (rejected) to 5, SECONDS such as 90\n"
        "                            or 2.5; one row per file: name, size text, date\n"
        "                            text, type, volume name, folder path"),
    40, false, runSearch,
    {cliOption(QStringLiteral("name")), cliOption(QStringLiteral("description")),
     cliOption(QStringLiteral("at-least")), cliOption(QStringLiteral("at-most")),
     cliOption(QStringLiteral("from")), cliOption(QStringLiteral("to")),
     cliOption(QStringLiteral("kind")), cliOption(QStringLiteral("camera")),
     cliOption(QStringLiteral("taken-from")), cliOption(QStringLiteral("taken-to")),
     cliOption(QStringLiteral("artist")), cliOption(QStringLiteral("album")),
     cliOption(QStringLiteral("title")), cliOption(QStringLiteral("rating-at-least")),
     cliOption(QStringLiteral("keyword")), cliFlag(QStringLiteral("has-position")),
     cliOption(QStringLiteral("duration-at-least")), cliOption(QStringLiteral("duration-at-most")),
     cliFlag(QStringLiteral("json"))});
