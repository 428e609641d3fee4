/*
 * Turns the criteria set on a TSearch into a SearchCriteria, checking the dates and converting the
 * patterns, sizes and kinds, and then runs the resulting statement. criteria() is rebuilt on each
 * buildQuery and Execute call, so the setters may change between runs. Before it queries, Execute
 * prepares the connection's search functions and file-name index, and it passes the rows it gets
 * back through keepMatchingRows.
 */
#include "search/Manage_Search.h"

#include "app/DBUtils.h"
#include "app/PixloreError.h"
#include "model/FactsStore.h"
#include "search/NamePattern.h"

namespace
{

constexpr qint64 kKilobyte = 1024;
constexpr qint64 kMegabyte = 1048576;

// Dates are stored as "yyyy-mm-dd hh:mm:ss", which sorts as the moments do, so the range
// compares the texts. The bounds drop their milliseconds: 23:59:59.999 still takes in a
// file stored at 23:59:59.
QString dateBound(const QDateTime& when, const char* which)
{
    if (!when.isValid())
        throw PixloreError(
            ErrorKind::Usage,
            QStringLiteral("The search date '%1' is not valid.").arg(QLatin1String(which)));
    return dbDateText(when);
}

// An open end of the date taken when null.
QString takenBound(const QDateTime& when, const char* which)
{
    if (when.isNull())
        return QString();
    if (!when.isValid())
        throw PixloreError(
            ErrorKind::Usage,
            QStringLiteral("The date taken '%1' is not valid.").arg(QLatin1String(which)));
    return dbDateText(when);
}

// An empty text sets no criterion; the index bounds are filled only when indexPrefix gives a
// non-empty prefix of the pattern.
ColumnPattern columnPattern(const QString& text)
{
    ColumnPattern column;
    if (text.isEmpty())
        return column;
    column.pattern = searchPattern(text);
    column.indexFrom = indexPrefix(column.pattern);
    if (!column.indexFrom.isEmpty())
        column.indexBefore = prefixUpperBound(column.indexFrom);
    return column;
}

void addKind(SearchCriteria& criteria, MediaKind kind)
{
    if (kind == MediaKind::Any)
        return;
    // For Other, the texts that typeTextsOfKind gives are excluded instead of required.
    if (kind == MediaKind::Other)
        criteria.typesExcluded = typeTextsOfKind(kind);
    else
        criteria.typesIn = typeTextsOfKind(kind);
}

} // namespace

QString searchPattern(const QString& text)
{
    QString pattern = text;
    // A "%" already in the text is left as it is, so both signs work as the wildcard.
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    return pattern;
}

TSearch::TSearch(DBConnection& connection) : m_connection(connection) {}

SearchCriteria TSearch::criteria() const
{
    SearchCriteria criteria;
    criteria.withVolumn = m_withVolumn;
    const ColumnPattern name = columnPattern(m_fileName);
    criteria.namePattern = name.pattern;
    criteria.namesFrom = name.indexFrom;
    criteria.namesBefore = name.indexBefore;
    if (!m_description.isEmpty())
        criteria.descriptionPattern = searchPattern(m_description);
    // The value is widened before the multiplication because 3000 MB is 3145728000 bytes, which
    // does not fit in a qint32. With SizeCondition Any, the value is ignored.
    const qint64 bytes =
        qint64(m_sizeValue) * (m_sizeUnit == SizeUnit::Kilobytes ? kKilobyte : kMegabyte);
    if (m_sizeCondition == SizeCondition::AtLeast)
        criteria.atLeastBytes = bytes;
    else if (m_sizeCondition == SizeCondition::AtMost)
        criteria.atMostBytes = bytes;
    // Both dates are checked only when the range is in use, and either invalid one throws.
    if (m_dateCondition == DateCondition::Range) {
        criteria.datesFrom = dateBound(m_dateFrom, "from");
        criteria.datesTo = dateBound(m_dateTo, "to");
    }
    addKind(criteria, m_kind);
    criteria.camera = columnPattern(m_camera);
    criteria.takenFrom = takenBound(m_takenFrom, "from");
    criteria.takenTo = takenBound(m_takenTo, "to");
    criteria.artist = columnPattern(m_artist);
    criteria.album = columnPattern(m_album);
    criteria.title = columnPattern(m_title);
    criteria.ratingAtLeast = m_ratingAtLeast;
    if (!m_keyword.isEmpty())
        criteria.keyword = keywordMatchText(m_keyword);
    criteria.withPosition = m_hasPosition;
    criteria.durationAtLeast = m_durationAtLeast;
    criteria.durationAtMost = m_durationAtMost;
    return criteria;
}

SearchStatement TSearch::buildQuery() const
{
    return searchStatement(criteria(), m_connection.engine());
}

FileRows TSearch::Execute()
{
    // The criteria are built first, so an invalid date throws before anything touches the
    // connection.
    const SearchCriteria wanted = criteria();
    const SearchStatement statement = searchStatement(wanted, m_connection.engine());
    registerSearchFunctions(m_connection);
    ensureFileNameIndex(m_connection);
    FileRows rows = CatalogueStore(m_connection).searchFiles(statement, wanted);
    // The rows the engine gave are passed through keepMatchingRows together with the statement
    // that produced them.
    keepMatchingRows(rows, statement);
    return rows;
}
