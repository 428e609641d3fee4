/*
 * Builds the number and size texts the program shows. numberText formats a value with a fixed
 * count of decimals and turns the locale's group separator on if it was off. The other functions
 * scale a byte count to kilobytes, megabytes or gigabytes and pass it through numberText, so their
 * numbers carry separators too.
 */
#include "model/DisplayText.h"

#include "app/DataProvider.h"

#include <QStringBuilder>

QString numberText(double value, int decimals, const QLocale& locale)
{
    // A locale that already shows separators is used as it is; otherwise a copy with
    // OmitGroupSeparator cleared does the formatting, and the caller's locale is left unchanged.
    if (!(locale.numberOptions() & QLocale::OmitGroupSeparator))
        return locale.toString(value, 'f', decimals);
    QLocale withGroups = locale;
    withGroups.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return withGroups.toString(value, 'f', decimals);
}

QString basicFileInfoText(const QString& fileType, const QDateTime& modified, qint64 size,
                          const QLocale& locale)
{
    // One more than the exact kilobyte count, as the record has always shown it.
    const double kilobytes = double(size) / 1024.0 + 1.0;
    // A 2048-byte file gives 2048 / 1024 + 1 = 3, shown with two decimals; an empty file shows 1
    // with two decimals.
    return QLatin1String("Type: ") % fileType % QLatin1String(" Date Modified: ") %
           dbDateText(modified) % QLatin1String(" Size: ") % numberText(kilobytes, 2, locale) %
           QLatin1String(" KB");
}

QString folderFileCountText(qint64 folders, qint64 files, const QLocale& locale)
{
    return QStringLiteral("%1 Folders, %2 Files")
        .arg(numberText(double(folders), 0, locale), numberText(double(files), 0, locale));
}

QString kilobyteText(qint64 bytes, const QLocale& locale)
{
    // Rounding is left to QLocale::toString with no decimals: 1600 bytes is 1.5625 and shows as 2
    // KB.
    return numberText(double(bytes) / 1024.0, 0, locale) + QStringLiteral(" KB");
}

QString fileSizeInUnitsText(qint64 bytes, const QLocale& locale)
{
    constexpr qint64 kMB = qint64(1) << 20;
    constexpr qint64 kGB = qint64(1) << 30;
    // The tests run from the top. Exactly 2^30 bytes is 1.0 GB and exactly 2^20 bytes is 1.0 MB.
    // 1048575 bytes stays in kilobytes and rounds to 1024.0 KB.
    if (bytes >= kGB)
        return numberText(double(bytes) / double(kGB), 1, locale) + QStringLiteral(" GB");
    if (bytes < kMB)
        return numberText(double(bytes) / 1024.0, 1, locale) + QStringLiteral(" KB");
    return numberText(double(bytes) / double(kMB), 1, locale) + QStringLiteral(" MB");
}
