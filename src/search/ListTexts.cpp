#include "search/ListTexts.h"

namespace
{

// The format without its time-zone letters ("t" outside quotes) and the blanks that set
// them apart.
QString withoutTimeZone(const QString& format)
{
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.simplified();
}

} // namespace

QString fileSizeText(qint64 bytes, const QLocale& locale)
{
    const qint64 kilobytes = bytes / 1024 + 1;
    return locale.toString(kilobytes) + QStringLiteral(" KB  ");
}

QString fileDateText(const QDateTime& when, const QLocale& locale)
{
    if (!when.isValid())
        return QString();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0))
        text +=
            QLatin1Char(' ') +
            locale.toString(when.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return text;
}
