/*
 * Formats the shared record texts: durationText rounds a length to whole seconds and splits it
 * into hours, minutes and seconds, and positionText prints unsigned degrees followed by hemisphere
 * letters.
 */
#include "cataloguing/MediaTexts.h"

#include <QtMath>

#include <cmath>

QString durationText(double seconds)
{
    // NaN, infinities, zero and negative lengths all become 0 here, which gives "0:00".
    const qint64 total =
        std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds)) : qint64(0);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 secs = total % 60;
    const QString mmss = QStringLiteral("%1").arg(secs, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(mmss);
    // Minutes are zero-padded only after an hour. For 3725 s: 3725 / 3600 = 1, 3725 / 60 % 60 = 2,
    // and 3725 % 60 = 5, which gives "1:02:05".
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(mmss);
}

QString positionText(double latitude, double longitude)
{
    // Zero counts as north or east. The sign moves into the letter, so -33.5 prints as "33.500000
    // S".
    const QChar ns = latitude < 0 ? QLatin1Char('S') : QLatin1Char('N');
    const QChar ew = longitude < 0 ? QLatin1Char('W') : QLatin1Char('E');
    return QStringLiteral("%1 %2, %3 %4")
        .arg(std::fabs(latitude), 0, 'f', 6)
        .arg(ns)
        .arg(std::fabs(longitude), 0, 'f', 6)
        .arg(ew);
}
