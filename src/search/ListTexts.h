#pragma once

#include "app/LocaleText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>

#include <vector>

// The texts the contents list shows for a file, shared by the list and the search output.

// The size in whole kilobytes, rounded up by one (0 and 1023 bytes read "1 KB", 1024 bytes
// "2 KB"), with the locale's thousands separator, followed by " KB" and two blanks.
// The date text of a row is dateTimeText (app/LocaleText.h).
QString fileSizeText(qint64 bytes, const QLocale& locale = displayLocale());

// Makes the list texts of many rows at the speed the catalogue gives them, as UTF-8: each
// distinct day and each time of day is formatted once, and sizes are grouped by hand when
// that gives the locale's own text. The texts equal fileSizeText and dateTimeText.
class ListTextMaker
{
public:
    explicit ListTextMaker(const QLocale& locale = displayLocale());

    void appendSizeText(QByteArray& out, qint64 bytes);
    // `stored` is a date as the catalogue stores it ("yyyy-mm-dd hh:mm:ss"); anything else
    // is read as a date-time first. An empty or unreadable date gives "".
    void appendDateText(QByteArray& out, QByteArrayView stored);

private:
    QLocale m_locale;
    bool m_groupByHand = false;
    QByteArray m_groupSeparator;
    QHash<int, QByteArray> m_dates; // by yyyymmdd
    // By minute of the day, then by second; each minute's texts are made room for when the
    // first of them is used, so that a few rows do not pay for a whole day's table.
    std::vector<std::vector<QByteArray>> m_times;
    QString m_timeFormat;
};
