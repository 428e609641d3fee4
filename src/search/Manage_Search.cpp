#include "search/Manage_Search.h"

#include "app/DBUtils.h"
#include "search/NamePattern.h"

#include <stdexcept>

namespace
{

const char* const kColumns =
    "SELECT FileID,FolderID,FileName,[Size],FileType,FileInfo,DateModified,Description";
const char* const kVolumnColumn = ",VolumnID";
const char* const kFrom = " FROM Files WHERE FileID > 0";
const char* const kFileNameRangeClause =
    " AND FileName >= ? COLLATE NOCASE AND FileName < ? COLLATE NOCASE";
const char* const kFileNameClause = " AND pixlore_like(?, FileName)";
const char* const kDescriptionClause = " AND pixlore_like(?, Description)";
const char* const kAtLeastClause = " AND [Size] >= ?";
const char* const kAtMostClause = " AND [Size] <= ?";
const char* const kDateClause = " AND DateModified BETWEEN ? AND ?";

constexpr qint64 kKilobyte = 1024;
constexpr qint64 kMegabyte = 1048576;

// Dates are stored as "yyyy-mm-dd hh:mm:ss", which sorts as the moments do, so the range
// compares the texts. The bounds drop their milliseconds: 23:59:59.999 still takes in a
// file stored at 23:59:59.
QString dateBound(const QDateTime& when, const char* which)
{
    if (!when.isValid())
        throw std::invalid_argument(std::string("The search date '") + which + "' is not valid.");
    return DbDateText(when);
}

} // namespace

QString searchPattern(const QString& text)
{
    QString pattern = text;
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    return pattern;
}

TSearch::TSearch(DBConnection& connection) : m_connection(connection) {}

TSearch::Statement TSearch::buildQuery() const
{
    Statement statement;
    statement.sql = QLatin1String(kColumns) +
                    (m_withVolumn ? QLatin1String(kVolumnColumn) : QLatin1String()) +
                    QLatin1String(kFrom);
    if (!m_fileName.isEmpty()) {
        const QString pattern = searchPattern(m_fileName);
        // A pattern with a fixed beginning reads only that stretch of the name index.
        const QString prefix = indexPrefix(pattern);
        if (!prefix.isEmpty()) {
            statement.sql += QLatin1String(kFileNameRangeClause);
            statement.params << prefix << prefixUpperBound(prefix);
        }
        statement.sql += QLatin1String(kFileNameClause);
        statement.params << pattern;
    }
    if (!m_description.isEmpty()) {
        statement.sql += QLatin1String(kDescriptionClause);
        statement.params << searchPattern(m_description);
    }
    const qint64 bytes =
        qint64(m_sizeValue) * (m_sizeUnit == SizeUnit::Kilobytes ? kKilobyte : kMegabyte);
    switch (m_sizeCondition) {
    case SizeCondition::Any:
        break;
    case SizeCondition::AtLeast:
        statement.sql += QLatin1String(kAtLeastClause);
        statement.params << bytes;
        break;
    case SizeCondition::AtMost:
        statement.sql += QLatin1String(kAtMostClause);
        statement.params << bytes;
        break;
    }
    if (m_dateCondition == DateCondition::Range) {
        statement.sql += QLatin1String(kDateClause);
        statement.params << dateBound(m_dateFrom, "from") << dateBound(m_dateTo, "to");
    }
    return statement;
}

std::unique_ptr<SqlQuery> TSearch::Execute()
{
    const Statement statement = buildQuery();
    registerSearchFunctions(m_connection);
    EnsureFileNameIndex(m_connection);
    return std::make_unique<SqlQuery>(m_connection, statement.sql, statement.params);
}
