/*
 * Formats a row's size and modification date for the contents list. fileSizeText returns one
 * QString, while a ListTextMaker appends UTF-8 to a buffer and caches the text of each day and
 * each second. Its constructor also checks whether grouping digits by hand gives the locale's own
 * text.
 */
#include "search/ListTexts.h"

#include "app/DataProvider.h"

QString fileSizeText(qint64 bytes, const QLocale& locale)
{
    // For example, 2048 bytes give 2048 / 1024 + 1 = 3, which reads "3 KB  ".
    const qint64 kilobytes = bytes / 1024 + 1;
    return locale.toString(kilobytes) + QStringLiteral(" KB  ");
}

namespace
{

// Digits grouped by three from the right with `separator`.
void appendGrouped(QByteArray& out, qint64 value, const QByteArray& separator)
{
    char digits[24];
    int n = 0;
    // Negating in this form cannot overflow, so the smallest qint64 still gives its digits; 24
    // places hold all 20 of them.
    quint64 v = value < 0 ? quint64(-(value + 1)) + 1 : quint64(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        out.append('-');
    for (int i = n - 1; i >= 0; --i) {
        out.append(digits[i]);
        // A separator follows each digit that has a multiple of three digits after it: 1234567
        // gives 1, 234, 567.
        if (i > 0 && i % 3 == 0)
            out.append(separator);
    }
}

} // namespace

ListTextMaker::ListTextMaker(const QLocale& locale)
    : m_locale(locale), m_groupSeparator(locale.groupSeparator().toUtf8()),
      m_timeFormat(longTimeFormat(locale))
{
    // Grouping by hand is used only where it gives the locale's own text.
    m_groupByHand = true;
    // If any probe differs from the locale's own text, for example with other digits or another
    // grouping, every size is made with QLocale instead.
    for (qint64 probe : {qint64(0), qint64(7), qint64(999), qint64(1000), qint64(12345),
                         qint64(123456), qint64(1234567), qint64(1234567890123)}) {
        QByteArray mine;
        appendGrouped(mine, probe, m_groupSeparator);
        if (mine != m_locale.toString(probe).toUtf8()) {
            m_groupByHand = false;
            break;
        }
    }
}

void ListTextMaker::appendSizeText(QByteArray& out, qint64 bytes)
{
    const qint64 kilobytes = bytes / 1024 + 1;
    if (m_groupByHand)
        appendGrouped(out, kilobytes, m_groupSeparator);
    else
        out.append(m_locale.toString(kilobytes).toUtf8());
    out.append(" KB  ");
}

void ListTextMaker::appendDateText(QByteArray& out, QByteArrayView stored)
{
    StoredDateParts parts;
    const bool plain = readStoredDate(stored, parts);
    const QDate date = parts.date();
    const QTime time = parts.time();
    if (!plain || !date.isValid() || !time.isValid()) {
        if (!stored.isEmpty())
            out.append(dateTimeText(dbDateFromText(QString::fromUtf8(stored)), m_locale).toUtf8());
        return;
    }
    const int dayKey = parts.year * 10000 + parts.month * 100 + parts.day;
    auto it = m_dates.constFind(dayKey);
    if (it == m_dates.constEnd())
        it = m_dates.insert(dayKey, shortDateText(date, m_locale).toUtf8());
    out.append(*it);
    // For example, 13:05:07 is second 47107 of the day, which is minute 785 and second 7 of that
    // minute.
    const int secondOfDay = parts.hour * 3600 + parts.minute * 60 + parts.second;
    // A time of exactly midnight adds no time text.
    if (secondOfDay == 0)
        return;
    if (m_times.empty())
        m_times.resize(24 * 60);
    std::vector<QByteArray>& minute = m_times[size_t(secondOfDay / 60)];
    if (minute.empty())
        minute.resize(60);
    QByteArray& text = minute[size_t(secondOfDay % 60)];
    // The leading blank is stored inside the cached text.
    if (text.isEmpty())
        text = ' ' + m_locale.toString(time, m_timeFormat).toUtf8();
    out.append(text);
}
