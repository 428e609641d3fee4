#include "search/Manage_Search.h"

#include "app/DBUtils.h"
#include "app/PixloreError.h"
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

} // namespace

QString searchPattern(const QString& text)
{
    QString pattern = text;
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    return pattern;
}

TSearch::TSearch(DBConnection& connection) : m_connection(connection) {}

SearchCriteria TSearch::criteria() const
{
    SearchCriteria criteria;
    criteria.withVolumn = m_withVolumn;
    if (!m_fileName.isEmpty()) {
        criteria.namePattern = searchPattern(m_fileName);
        criteria.namesFrom = indexPrefix(criteria.namePattern);
        if (!criteria.namesFrom.isEmpty())
            criteria.namesBefore = prefixUpperBound(criteria.namesFrom);
    }
    if (!m_description.isEmpty())
        criteria.descriptionPattern = searchPattern(m_description);
    const qint64 bytes =
        qint64(m_sizeValue) * (m_sizeUnit == SizeUnit::Kilobytes ? kKilobyte : kMegabyte);
    if (m_sizeCondition == SizeCondition::AtLeast)
        criteria.atLeastBytes = bytes;
    else if (m_sizeCondition == SizeCondition::AtMost)
        criteria.atMostBytes = bytes;
    if (m_dateCondition == DateCondition::Range) {
        criteria.datesFrom = dateBound(m_dateFrom, "from");
        criteria.datesTo = dateBound(m_dateTo, "to");
    }
    return criteria;
}

SearchStatement TSearch::buildQuery() const
{
    return searchStatement(criteria());
}

FileRows TSearch::Execute()
{
    const SearchCriteria wanted = criteria();
    registerSearchFunctions(m_connection);
    ensureFileNameIndex(m_connection);
    return CatalogueStore(m_connection).searchFiles(wanted);
}
