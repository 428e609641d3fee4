#pragma once

#include "app/DataProvider.h"

#include <QDateTime>
#include <QString>

#include <memory>

// Texts of the Search page's boxes that the search tells apart; compared exactly.
namespace SearchTexts
{
inline const char* const kDontKnow = "Don't know";
inline const char* const kAtLeast = "At least";
inline const char* const kAtMost = "At most";
inline const char* const kKilobytes = "KB";
inline const char* const kMegabytes = "MB";
inline const char* const kSpecifyDate = "Specify date";
} // namespace SearchTexts

// Finds catalogued files across all volumes by up to four criteria: a file-name pattern, a
// description pattern, a size bound and a modification date range. It reads the Files
// table only. In the patterns "*" (and "%") stands for any run of characters; without one
// a pattern matches the whole value; letter case never matters. Every value reaches the
// engine as a bound parameter.
class TSearch
{
public:
    explicit TSearch(DBConnection& connection);

    void SetFileName(const QString& pattern) { m_fileName = pattern; }
    void SetDescription(const QString& pattern) { m_description = pattern; }
    void SetSizeCondition(const QString& condition) { m_sizeCondition = condition; }
    void SetSizeValue(qint32 value) { m_sizeValue = value; }
    void SetSizeUnit(const QString& unit) { m_sizeUnit = unit; }
    void SetDateCondition(const QString& condition) { m_dateCondition = condition; }
    void SetDateFrom(const QDateTime& from) { m_dateFrom = from; }
    void SetDateTo(const QDateTime& to) { m_dateTo = to; }
    // Also select each file's VolumnID, as a ninth column, for callers that name the volume.
    void SetWithVolumn(bool with) { m_withVolumn = with; }

    // The statement the criteria give and its parameters, in order.
    struct Statement {
        QString sql;
        SqlParams params;
    };
    // Throws std::invalid_argument when the date range is in use and a bound is not a
    // valid date-time.
    Statement buildQuery() const;

    // Runs the query; the caller reads the rows as the engine finds them, in no defined
    // order, with the columns FileID, FolderID, FileName, Size, FileType, FileInfo,
    // DateModified, Description. The reader must not outlive the connection. Errors of
    // the engine reach the caller as SqlError.
    std::unique_ptr<SqlQuery> Execute();

private:
    DBConnection& m_connection;
    QString m_fileName;
    QString m_description;
    // A fresh search has no criteria: both operators start as "Don't know".
    QString m_sizeCondition = QLatin1String(SearchTexts::kDontKnow);
    qint32 m_sizeValue = 0;
    QString m_sizeUnit;
    QString m_dateCondition = QLatin1String(SearchTexts::kDontKnow);
    QDateTime m_dateFrom;
    QDateTime m_dateTo;
    bool m_withVolumn = false;
};

// Creates the index on FileName (letter case of A to Z aside) that name patterns with a
// fixed beginning read, unless the catalogue has it.
void ensureSearchIndex(DBConnection& connection);

// The engine's form of a search text: every "*" becomes the wildcard "%".
QString searchPattern(const QString& text);
