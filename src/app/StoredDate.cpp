/*
 * Writes and reads the catalogue's fixed 19-character date text by hand, with Qt's own date
 * formatting and parsing only as a fallback. readParts() and writeParts() are templates over
 * QString and byte views, joined by the codeAt() overloads. StoredDateParts::stamp() and
 * dateOfStoredStamp() turn the same fields into one sortable number and back.
 */
#include "app/StoredDate.h"

namespace
{

const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss";
constexpr int kStoredLength = 19;

// These overloads let readParts() and digitsAt() read both UTF-16 text and bytes; a byte is taken
// unsigned.
char16_t codeAt(QStringView text, int at)
{
    return text[at].unicode();
}

char16_t codeAt(QByteArrayView text, int at)
{
    return char16_t(uchar(text[at]));
}

// Digits at [from, from + count) as a number; -1 when one is not a digit.
template <typename Text> int digitsAt(const Text& text, int from, int count)
{
    // Example: "07" gives 0*10+7 = 7, while "0a" gives -1 at its second character.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = codeAt(text, i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

template <typename Text> bool readParts(const Text& text, StoredDateParts& parts)
{
    // The separators must sit at fixed places (4, 7, 10, 13, 16) and each field must be all
    // digits. Anything after character 19 is ignored, and the fields are not range-checked.
    if (text.size() < kStoredLength || codeAt(text, 4) != u'-' || codeAt(text, 7) != u'-' ||
        codeAt(text, 10) != u' ' || codeAt(text, 13) != u':' || codeAt(text, 16) != u':')
        return false;
    const int fields[6] = {digitsAt(text, 0, 4),  digitsAt(text, 5, 2),  digitsAt(text, 8, 2),
                           digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2)};
    for (const int field : fields)
        if (field < 0)
            return false;
    parts = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    return true;
}

// The stored form of the parts into out[0..19), the year in four digits.
template <typename Char> void writeParts(const StoredDateParts& parts, Char* out)
{
    // put writes the digits from right to left into out[0..digits) and then moves out past them,
    // so a value wider than `digits` keeps only its low digits.
    auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = Char('0' + value % 10);
        out += digits;
    };
    auto sep = [&out](char c) { *out++ = Char(c); };
    put(parts.year, 4), sep('-'), put(parts.month, 2), sep('-'), put(parts.day, 2), sep(' ');
    put(parts.hour, 2), sep(':'), put(parts.minute, 2), sep(':'), put(parts.second, 2);
}

StoredDateParts partsOf(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

} // namespace

qint64 StoredDateParts::stamp() const
{
    // Each later field adds two decimal digits: the year is multiplied by 10^10 in the end, the
    // month by 10^8, down to the second. The number therefore orders as the text does.
    qint64 value = year;
    for (const int field : {month, day, hour, minute, second})
        value = value * 100 + field;
    return value;
}

bool readStoredDate(QStringView text, StoredDateParts& parts)
{
    return readParts(text, parts);
}

bool readStoredDate(QByteArrayView text, StoredDateParts& parts)
{
    return readParts(text, parts);
}

QString dbDateText(const QDateTime& when)
{
    if (!when.isValid())
        return QString();
    const StoredDateParts parts = partsOf(when);
    // Four digits cannot hold such a year, so Qt's formatter writes it instead.
    if (parts.year < 0 || parts.year > 9999)
        return when.toString(QLatin1String(kDateFormat));
    QString text(kStoredLength, Qt::Uninitialized);
    writeParts(parts, text.data());
    return text;
}

QLatin1String storedDateText(const std::tm& local, char (&out)[20])
{
    // std::tm counts years from 1900 and months from 0. The 20-byte buffer holds the 19 characters
    // and a terminating NUL.
    const StoredDateParts parts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour,        local.tm_min,     local.tm_sec};
    if (parts.year < 0 || parts.year > 9999)
        return QLatin1String();
    writeParts(parts, out);
    out[kStoredLength] = '\0';
    return QLatin1String(out, kStoredLength);
}

QDateTime dbDateFromText(QStringView text)
{
    StoredDateParts parts;
    if (readParts(text, parts)) {
        const QDate date = parts.date();
        const QTime time = parts.time();
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    // Text not in the fixed form, or whose fields make no real date or time, goes to Qt's parser
    // with the same format.
    return QDateTime::fromString(text.left(kStoredLength).toString(), QLatin1String(kDateFormat));
}

qint64 storedDateStamp(QStringView text)
{
    StoredDateParts parts;
    // On this path the fields are used just as they were read.
    if (readParts(text, parts))
        return parts.stamp();
    const QDateTime when = dbDateFromText(text);
    return when.isValid() ? partsOf(when).stamp() : -1;
}

QDateTime dateOfStoredStamp(qint64 stamp)
{
    if (stamp < 0)
        return QDateTime();
    // part takes two decimal digits: stamp / divisor % 100. The year is whatever stands above the
    // lowest ten digits.
    const auto part = [&](qint64 divisor, int modulo) { return int(stamp / divisor % modulo); };
    return QDateTime(QDate(int(stamp / 10000000000LL), part(100000000LL, 100), part(1000000, 100)),
                     QTime(part(10000, 100), part(100, 100), part(1, 100)));
}
