#include "model/CatalogueStore.h"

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

} // namespace

SearchStatement searchStatement(const SearchCriteria& criteria)
{
    SearchStatement statement;
    statement.sql = QLatin1String(kColumns) +
                    (criteria.withVolumn ? QLatin1String(kVolumnColumn) : QLatin1String()) +
                    QLatin1String(kFrom);
    if (!criteria.namePattern.isEmpty()) {
        // A pattern with a fixed beginning reads only that stretch of the name index.
        if (!criteria.namesFrom.isEmpty()) {
            statement.sql += QLatin1String(kFileNameRangeClause);
            statement.params << criteria.namesFrom << criteria.namesBefore;
        }
        statement.sql += QLatin1String(kFileNameClause);
        statement.params << criteria.namePattern;
    }
    if (!criteria.descriptionPattern.isEmpty()) {
        statement.sql += QLatin1String(kDescriptionClause);
        statement.params << criteria.descriptionPattern;
    }
    if (criteria.atLeastBytes) {
        statement.sql += QLatin1String(kAtLeastClause);
        statement.params << *criteria.atLeastBytes;
    }
    if (criteria.atMostBytes) {
        statement.sql += QLatin1String(kAtMostClause);
        statement.params << *criteria.atMostBytes;
    }
    if (!criteria.datesFrom.isEmpty()) {
        statement.sql += QLatin1String(kDateClause);
        statement.params << criteria.datesFrom << criteria.datesTo;
    }
    return statement;
}

qint64 countStatementRows(DBConnection& connection, const QString& sql, const SqlParams& params)
{
    SqlQuery count(connection, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql), params);
    return count.next() ? count.int64(0) : 0;
}
