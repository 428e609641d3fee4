#pragma once

#include "app/DataProvider.h"
#include "model/CatalogueStore.h"

#include <QDateTime>
#include <QString>

// The size criterion: none, or a bound on the file's size that the bound itself meets.
enum class SizeCondition { Any, AtLeast, AtMost };
// The unit of the size bound: 1024 or 1048576 bytes.
enum class SizeUnit { Kilobytes, Megabytes };
// The date criterion: none, or the modification date between DateFrom and DateTo, both
// included.
enum class DateCondition { Any, Range };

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
    void SetSizeCondition(SizeCondition condition) { m_sizeCondition = condition; }
    void SetSizeValue(qint32 value) { m_sizeValue = value; }
    void SetSizeUnit(SizeUnit unit) { m_sizeUnit = unit; }
    void SetDateCondition(DateCondition condition) { m_dateCondition = condition; }
    void SetDateFrom(const QDateTime& from) { m_dateFrom = from; }
    void SetDateTo(const QDateTime& to) { m_dateTo = to; }
    // Also read each file's VolumnID, for callers that name the volume.
    void SetWithVolumn(bool with) { m_withVolumn = with; }

    SizeCondition sizeCondition() const { return m_sizeCondition; }
    SizeUnit sizeUnit() const { return m_sizeUnit; }
    DateCondition dateCondition() const { return m_dateCondition; }

    // The statement the criteria give and its parameters, in order. Throws PixloreError
    // (Usage) when the date range is in use and a bound is not a valid date-time.
    using Statement = SearchStatement;
    Statement buildQuery() const;

    // Runs the query; the caller reads the rows as the engine finds them, in no defined
    // order, with each file's key, folder, name, size, type, info, date and description
    // (and volume, when asked for). The rows must not outlive the connection. Errors of
    // the engine reach the caller as SqlError.
    FileRows Execute();

private:
    // The criteria in the engine's terms; throws as buildQuery does.
    SearchCriteria criteria() const;

    DBConnection& m_connection;
    QString m_fileName;
    QString m_description;
    // A fresh search has no criteria.
    SizeCondition m_sizeCondition = SizeCondition::Any;
    qint32 m_sizeValue = 0;
    SizeUnit m_sizeUnit = SizeUnit::Kilobytes;
    DateCondition m_dateCondition = DateCondition::Any;
    QDateTime m_dateFrom;
    QDateTime m_dateTo;
    bool m_withVolumn = false;
};

// The engine's form of a search text: every "*" becomes the wildcard "%".
QString searchPattern(const QString& text);
