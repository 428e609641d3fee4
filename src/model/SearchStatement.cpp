#include "model/CatalogueStore.h"

#include "app/SqlDialect.h"

namespace
{

// Files.FileID is named: the facts' table has a FileID column too.
const char* const kColumns = "SELECT Files.FileID AS FileID,FolderID,FileName,\"Size\",FileType,"
                             "FileInfo,DateModified,Description";
const char* const kVolumnColumn = ",VolumnID";
const char* const kFrom = " FROM Files";
const char* const kWithFacts = " JOIN FileFacts ON FileFacts.FileID = Files.FileID";
const char* const kWhere = " WHERE Files.FileID > 0";
const char* const kFileNameRangeClause =
    " AND FileName >= ? COLLATE NOCASE AND FileName < ? COLLATE NOCASE";
const char* const kFileNameClause = " AND pixlore_like(?, FileName)";
const char* const kDescriptionClause = " AND pixlore_like(?, Description)";
const char* const kAtLeastClause = " AND \"Size\" >= ?";
const char* const kAtMostClause = " AND \"Size\" <= ?";
const char* const kDateClause = " AND DateModified BETWEEN ? AND ?";
// The type lists go as one parameter per type ("%1" is their "?,?,..."); an empty list of
// wanted types matches nothing, an empty list of types left out excludes nothing.
const char* const kTypesInClause = " AND FileType IN (%1)";
const char* const kNoTypeClause = " AND 1 = 0";
const char* const kTypesExcludedClause = " AND (FileType IS NULL OR FileType NOT IN (%1))";
const char* const kTakenFromClause = " AND DateTaken >= ?";
const char* const kTakenToClause = " AND DateTaken <= ?";
const char* const kRatingClause = " AND Rating >= ?";
// A keyword search walks the keyword index, which holds one word's files in FileID order,
// and joins each file to it, so the rows come out as the index is read; a list of the
// matching files (IN) would be gathered whole before the first row. A file that holds the
// word in two spellings is in the index twice: only its first position joins.
const char* const kWithKeyword = " JOIN FileKeywords ON FileKeywords.FileID = Files.FileID";
const char* const kKeywordClause =
    " AND FileKeywords.Folded = ? AND NOT EXISTS (SELECT 1 FROM FileKeywords AS Earlier"
    " WHERE Earlier.FileID = FileKeywords.FileID AND Earlier.Folded = FileKeywords.Folded"
    " AND Earlier.Position < FileKeywords.Position)";
const char* const kPositionClause = " AND Latitude IS NOT NULL AND Longitude IS NOT NULL";
const char* const kDurationAtLeastClause = " AND Duration >= ?";
const char* const kDurationAtMostClause = " AND Duration <= ?";

void add(SearchStatement& statement, const char* clause)
{
    statement.sql += QLatin1String(clause);
}

void addTypes(SearchStatement& statement, const char* clause, const QStringList& types)
{
    statement.sql += QLatin1String(clause).arg(inListParams(types, statement.params));
}

// The test of one column against a pattern, in parentheses. A pattern with a fixed beginning
// reads only that stretch of the column's index.
QString patternTest(const ColumnPattern& pattern, const char* column, SqlParams& params)
{
    const QLatin1String name(column);
    QString test = QStringLiteral("(");
    if (!pattern.indexFrom.isEmpty()) {
        test += QStringLiteral("%1 >= ? COLLATE NOCASE AND %1 < ? COLLATE NOCASE AND ").arg(name);
        params << pattern.indexFrom << pattern.indexBefore;
    }
    test += QStringLiteral("pixlore_like(?, %1))").arg(name);
    params << pattern.pattern;
    return test;
}

// The statement being made; `matchesNames`: its engine runs the program's name matching (the
// embedded one), else the patterns go to the statement's rowPatterns and their columns are
// selected (`patternColumns`).
struct Builder {
    SearchStatement statement;
    bool matchesNames = true;
    QString patternColumns;

    void leaveToProgram(const QString& pattern, const QStringList& columns)
    {
        statement.rowPatterns.push_back({pattern, columns});
        for (const QString& column : columns)
            patternColumns += QLatin1Char(',') + column;
    }
};

void addPattern(Builder& builder, const ColumnPattern& pattern, const char* column)
{
    if (pattern.pattern.isEmpty())
        return;
    if (!builder.matchesNames) {
        builder.leaveToProgram(pattern.pattern, {QLatin1String(column)});
        return;
    }
    SearchStatement& statement = builder.statement;
    statement.sql += QStringLiteral(" AND ") + patternTest(pattern, column, statement.params);
}

void addCamera(Builder& builder, const ColumnPattern& pattern)
{
    if (pattern.pattern.isEmpty())
        return;
    if (!builder.matchesNames) {
        builder.leaveToProgram(pattern.pattern,
                               {QStringLiteral("CameraModel"), QStringLiteral("CameraMake")});
        return;
    }
    SearchStatement& statement = builder.statement;
    statement.sql += QStringLiteral(" AND (") +
                     patternTest(pattern, "CameraModel", statement.params) +
                     QStringLiteral(" OR ") + patternTest(pattern, "CameraMake", statement.params) +
                     QStringLiteral(")");
}

void addNamePatterns(Builder& builder, const SearchCriteria& criteria)
{
    SearchStatement& statement = builder.statement;
    if (!builder.matchesNames) {
        // FileName and Description are selected anyway.
        if (!criteria.namePattern.isEmpty())
            statement.rowPatterns.push_back({criteria.namePattern, {QStringLiteral("FileName")}});
        if (!criteria.descriptionPattern.isEmpty())
            statement.rowPatterns.push_back(
                {criteria.descriptionPattern, {QStringLiteral("Description")}});
        return;
    }
    if (!criteria.namePattern.isEmpty()) {
        // A pattern with a fixed beginning reads only that stretch of the name index.
        if (!criteria.namesFrom.isEmpty()) {
            add(statement, kFileNameRangeClause);
            statement.params << criteria.namesFrom << criteria.namesBefore;
        }
        add(statement, kFileNameClause);
        statement.params << criteria.namePattern;
    }
    if (!criteria.descriptionPattern.isEmpty()) {
        add(statement, kDescriptionClause);
        statement.params << criteria.descriptionPattern;
    }
}

void addFileCriteria(Builder& builder, const SearchCriteria& criteria)
{
    addNamePatterns(builder, criteria);
    SearchStatement& statement = builder.statement;
    if (criteria.atLeastBytes) {
        add(statement, kAtLeastClause);
        statement.params << *criteria.atLeastBytes;
    }
    if (criteria.atMostBytes) {
        add(statement, kAtMostClause);
        statement.params << *criteria.atMostBytes;
    }
    if (!criteria.datesFrom.isEmpty()) {
        add(statement, kDateClause);
        statement.params << criteria.datesFrom << criteria.datesTo;
    }
    if (criteria.typesIn) {
        if (criteria.typesIn->isEmpty())
            add(statement, kNoTypeClause);
        else
            addTypes(statement, kTypesInClause, *criteria.typesIn);
    }
    if (criteria.typesExcluded && !criteria.typesExcluded->isEmpty())
        addTypes(statement, kTypesExcludedClause, *criteria.typesExcluded);
}

void addFactCriteria(Builder& builder, const SearchCriteria& criteria)
{
    SearchStatement& statement = builder.statement;
    addCamera(builder, criteria.camera);
    if (!criteria.takenFrom.isEmpty()) {
        add(statement, kTakenFromClause);
        statement.params << criteria.takenFrom;
    }
    if (!criteria.takenTo.isEmpty()) {
        add(statement, kTakenToClause);
        statement.params << criteria.takenTo;
    }
    addPattern(builder, criteria.artist, "Artist");
    addPattern(builder, criteria.album, "Album");
    addPattern(builder, criteria.title, "Title");
    if (criteria.ratingAtLeast) {
        add(statement, kRatingClause);
        statement.params << *criteria.ratingAtLeast;
    }
    if (!criteria.keyword.isEmpty()) {
        add(statement, kKeywordClause);
        statement.params << criteria.keyword;
    }
    if (criteria.withPosition)
        add(statement, kPositionClause);
    if (criteria.durationAtLeast) {
        add(statement, kDurationAtLeastClause);
        statement.params << *criteria.durationAtLeast;
    }
    if (criteria.durationAtMost) {
        add(statement, kDurationAtMostClause);
        statement.params << *criteria.durationAtMost;
    }
}

} // namespace

bool SearchCriteria::asksFacts() const
{
    return !camera.pattern.isEmpty() || !takenFrom.isEmpty() || !takenTo.isEmpty() ||
           !artist.pattern.isEmpty() || !album.pattern.isEmpty() || !title.pattern.isEmpty() ||
           ratingAtLeast || withPosition || durationAtLeast || durationAtMost;
}

SearchStatement searchStatement(const SearchCriteria& criteria, DBConnection::Engine engine)
{
    Builder builder;
    builder.matchesNames = engine == DBConnection::Engine::Sqlite;
    addFileCriteria(builder, criteria);
    addFactCriteria(builder, criteria);
    SearchStatement& statement = builder.statement;
    statement.sql = QLatin1String(kColumns) +
                    (criteria.withVolumn ? QLatin1String(kVolumnColumn) : QLatin1String()) +
                    builder.patternColumns + QLatin1String(kFrom) +
                    (criteria.asksFacts() ? QLatin1String(kWithFacts) : QLatin1String()) +
                    (criteria.keyword.isEmpty() ? QLatin1String() : QLatin1String(kWithKeyword)) +
                    QLatin1String(kWhere) + statement.sql;
    return std::move(statement);
}

qint64 countStatementRows(DBConnection& connection, const QString& sql, const SqlParams& params)
{
    SqlQuery count(connection, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql), params);
    return count.next() ? count.int64(0) : 0;
}
