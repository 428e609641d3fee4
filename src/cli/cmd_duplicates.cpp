// pixlore-cli duplicates: groups of files of equal size and content across and within
// volumes, the largest waste first.
#include "app/AppSession.h"
#include "app/DataProvider.h"
#include "app/LocaleText.h"
#include "cli/CliCommand.h"
#include "cli/CliVolume.h"
#include "cli/FileLocations.h"
#include "cli/OutputText.h"
#include "model/DigestStore.h"
#include "search/ListTexts.h"

#include <QRegularExpression>
#include <QTextStream>

#include <limits>

namespace
{

const char* const kCommand = "duplicates";

// minSize is 1 byte unless --min-size is given; an empty volume means the query is not narrowed to
// one volume.
struct DuplicatesOptions {
    QString volume;
    qint64 minSize = 1;
    bool json = false;
};

// "4096", "500K", "2 M", "1g": a number of bytes, or of 1024, 1024² or 1024³ bytes.
bool parseMinSize(const QString& text, qint64& bytes)
{
    // Accepts up to 19 digits and an optional K, M or G in either case, with spaces allowed around
    // and between them, e.g. " 2 m ".
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,19})\\s*([KMG]?)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    qint64 value = 0;
    QString unit;
    if (!readNumberAndUnit(text, pattern, value, unit))
        return false;
    unit = unit.toUpper();
    // No unit gives a shift of 0, K gives 10 and M gives 20; anything else, which the pattern
    // limits to G, gives 30.
    const int shift = unit.isEmpty()               ? 0
                      : unit == QLatin1String("K") ? 10
                      : unit == QLatin1String("M") ? 20
                                                   : 30;
    // Rejects values whose shifted result would not fit in qint64; "500K" passes and gives 500 <<
    // 10 = 512000 bytes.
    if (value > (std::numeric_limits<qint64>::max() >> shift))
        return false;
    // bytes is written only on success, so a rejected --min-size leaves the option's default
    // untouched.
    bytes = value << shift;
    return true;
}

QString parseOptions(const CliContext& ctx, DuplicatesOptions& options)
{
    if (!ctx.args.isEmpty())
        return QStringLiteral("duplicates takes no arguments, only options");
    options.volume = ctx.value(QStringLiteral("volume"));
    // A --volume given as an empty string is a usage error, because runDuplicates reads an empty
    // volume as no filter at all.
    if (ctx.isSet(QStringLiteral("volume")) && options.volume.isEmpty())
        return QStringLiteral("--volume needs a volume's key or name");
    if (ctx.isSet(QStringLiteral("min-size"))) {
        const QString value = ctx.value(QStringLiteral("min-size"));
        if (!parseMinSize(value, options.minSize))
            return QStringLiteral("--min-size wants a number of bytes, or one with K, M or G, "
                                  "not '%1'")
                .arg(value);
    }
    options.json = ctx.isSet(QStringLiteral("json"));
    return QString();
}

// "3 files of 1,000 bytes (1 KB), 2,000 bytes wasted, probably identical"
void appendHeader(QByteArray& out, const DuplicateGroup& group, ListTextMaker& texts)
{
    const QLocale locale = displayLocale();
    out.append(QStringLiteral("%1 files of %2 bytes (")
                   .arg(group.files.size())
                   .arg(locale.toString(group.size))
                   .toUtf8());
    // The size text is built in its own buffer and trimmed before it goes into the parentheses,
    // while the rows below append it untrimmed.
    QByteArray sizeText;
    texts.appendSizeText(sizeText, group.size);
    out.append(sizeText.trimmed());
    out.append(QStringLiteral("), %1 bytes wasted").arg(locale.toString(group.waste())).toUtf8());
    if (group.probablyIdentical)
        out.append(", probably identical");
    out.append('\n');
}

// One line per file: name, size text, volume name, folder path, as search writes them.
void appendTextGroup(QByteArray& out, const DuplicateGroup& group, FileLocations& locations,
                     ListTextMaker& texts)
{
    appendHeader(out, group, texts);
    for (const DuplicateFile& file : group.files) {
        appendOneLine(out, file.name.toUtf8());
        out.append('\t');
        // Every row carries the group's size, since all the files of a group have that size.
        texts.appendSizeText(out, group.size);
        out.append('\t');
        appendOneLine(out, locations.volumeName(file.volumnID));
        out.append('\t');
        appendOneLine(out, locations.folderPath(file.folderID));
        out.append('\n');
    }
}

// The keys in the order of their names, as search writes its rows.
void appendJsonGroup(QByteArray& out, const DuplicateGroup& group, FileLocations& locations)
{
    // Each group object starts on its own line, indented two spaces, with its file objects
    // indented four; a comma is written before every file but the first.
    out.append("\n  {\"count\":");
    appendNumber(out, qint64(group.files.size()));
    out.append(",\"files\":[");
    bool first = true;
    for (const DuplicateFile& file : group.files) {
        out.append(first ? "\n    {\"fileId\":" : ",\n    {\"fileId\":");
        first = false;
        appendNumber(out, file.fileID);
        out.append(",\"folder\":");
        appendJsonString(out, locations.folderPath(file.folderID));
        out.append(",\"folderId\":");
        appendNumber(out, file.folderID);
        out.append(",\"location\":");
        appendJsonString(out, file.location.toUtf8());
        out.append(",\"name\":");
        appendJsonString(out, file.name.toUtf8());
        out.append(",\"volume\":");
        appendJsonString(out, locations.volumeName(file.volumnID));
        out.append(",\"volumeId\":");
        appendNumber(out, file.volumnID);
        out.append('}');
    }
    // The group's remaining keys follow files in name order: probablyIdentical, size, waste.
    out.append("\n  ],\"probablyIdentical\":");
    out.append(group.probablyIdentical ? "true" : "false");
    out.append(",\"size\":");
    appendNumber(out, group.size);
    out.append(",\"waste\":");
    appendNumber(out, group.waste());
    out.append('}');
}

// Builds the whole output in memory. As text, groups are separated by a blank line. As JSON it is
// one array; no groups give "[]\n", otherwise the closing bracket stands on a line of its own.
QByteArray groupsText(const std::vector<DuplicateGroup>& groups, DBConnection& connection,
                      bool json)
{
    FileLocations locations(connection);
    ListTextMaker texts;
    QByteArray out;
    if (json)
        out.append('[');
    for (size_t i = 0; i < groups.size(); ++i) {
        if (json) {
            if (i > 0)
                out.append(',');
            appendJsonGroup(out, groups[i], locations);
        } else {
            if (i > 0)
                out.append('\n');
            appendTextGroup(out, groups[i], locations, texts);
        }
    }
    if (json)
        out.append(groups.empty() ? "]\n" : "\n]\n");
    return out;
}

int runDuplicates(CliContext& ctx)
{
    DuplicatesOptions options;
    const QString usage = parseOptions(ctx, options);
    if (!usage.isEmpty())
        return cliUsageError(ctx, QLatin1String(kCommand), usage);
    DBConnection& connection = ctx.session.connection();
    try {
        DuplicateQuery query;
        query.minSize = options.minSize;
        // The query is narrowed only when --volume is given; a volume argument that resolves to 0
        // fails with resolveVolumeArgument's message.
        if (!options.volume.isEmpty()) {
            QString error;
            query.volumnID = resolveVolumeArgument(connection, options.volume, error);
            if (query.volumnID == 0)
                return cliFailure(ctx, error);
        }
        const std::vector<DuplicateGroup> groups = DigestStore(connection).duplicateGroups(query);
        // The output is written once, after every group has been formatted; a write that fails
        // returns CliFailed.
        if (!writeCliOutput(ctx, groupsText(groups, connection, options.json)))
            return CliFailed; // reported as output that could not be written
    } catch (const SqlError& e) {
        return cliFailure(ctx, e.message());
    }
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(
    QLatin1String(kCommand),
    QStringLiteral("duplicates [--volume VOLUME] [--min-size SIZE] [--json]\n"
                   "                            groups of files of equal size and content\n"
                   "                            across and within volumes, the largest waste\n"
                   "                            first (VOLUME a key or a name: the groups with\n"
                   "                            a file on it); SIZE in bytes, or with K, M or G\n"
                   "                            (1024, 1024^2, 1024^3 bytes), such as 4096 or\n"
                   "                            500K; each group a line saying its files'\n"
                   "                            count and size, then one row per file: name,\n"
                   "                            size text, volume name, folder path"),
    45, false, runDuplicates,
    {cliOption(QStringLiteral("volume")), cliOption(QStringLiteral("min-size")),
     cliFlag(QStringLiteral("json"))});
