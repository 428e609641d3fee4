#include "app/LocaleText.h"

#include <optional>

QLocale displayLocale()
{
    // Every catalogued file's text asks for it, so the locale is made once per thread and
    // made again only when the program's default locale changes. A locale made from the
    // default's name formats from its own tables; the system locale object would ask the
    // platform again for every number.
    struct Made {
        QLocale from;
        QLocale locale;
    };
    thread_local std::optional<Made> made;
    const QLocale current; // the system's, unless the program set another default
    if (!made || !(made->from == current)) {
        QLocale named(current.name());
        named.setNumberOptions(named.numberOptions() & ~QLocale::OmitGroupSeparator);
        made = Made{current, named};
    }
    return made->locale;
}

QString shortDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString longTimeFormat(const QLocale& locale)
{
    // The time-zone letters ("t" outside quotes) go, with the blanks that set them apart.
    const QString format = locale.timeFormat(QLocale::LongFormat);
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

QString dateTimeText(const QDateTime& when, const QLocale& locale)
{
    if (!when.isValid())
        return QString();
    QString text = shortDateText(when.date(), locale);
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(when.time(), longTimeFormat(locale));
    return text;
}
