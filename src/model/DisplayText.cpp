#include "model/DisplayText.h"

#include "app/DataProvider.h"

QLocale displayLocale()
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

QString NumberText(double value, int decimals, const QLocale& locale)
{
    if (!(locale.numberOptions() & QLocale::OmitGroupSeparator))
        return locale.toString(value, 'f', decimals);
    QLocale withGroups = locale;
    withGroups.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return withGroups.toString(value, 'f', decimals);
}

QString BasicFileInfoText(const QString& fileType, const QDateTime& modified, qint64 size,
                          const QLocale& locale)
{
    // One more than the exact kilobyte count, as the record has always shown it.
    const double kilobytes = double(size) / 1024.0 + 1.0;
    return QStringLiteral("Type: %1 Date Modified: %2 Size: %3 KB")
        .arg(fileType, DbDateText(modified), NumberText(kilobytes, 2, locale));
}

QString FolderFileCountText(qint64 folders, qint64 files, const QLocale& locale)
{
    return QStringLiteral("%1 Folders, %2 Files")
        .arg(NumberText(double(folders), 0, locale), NumberText(double(files), 0, locale));
}

QString KilobyteText(qint64 bytes, const QLocale& locale)
{
    return NumberText(double(bytes) / 1024.0, 0, locale) + QStringLiteral(" KB");
}

QString ShortDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString DateTimeText(const QDateTime& when, const QLocale& locale)
{
    QString text = ShortDateText(when.date(), locale);
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(when.time(), QLocale::LongFormat);
    return text;
}
