// The texts a video file's facts make, and the ISO 6709 position its location tag holds.
#include "cataloguing/VideoProbe.h"

#include "cataloguing/MediaTexts.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace
{

// One coordinate of an ISO 6709 text: sign, degrees (with minutes and seconds run
// together when `degreeDigits` digits are followed by more), decimals.
std::optional<double> coordinate(const QString& sign, const QString& whole, const QString& part,
                                 int degreeDigits, double limit)
{
    // part keeps its leading dot as the pattern captured it, so joined to the whole digits it
    // makes a decimal number.
    const QString fraction = part.isEmpty() ? QStringLiteral("0") : part;
    double value = 0;
    // The count of whole digits says which form it is: for a latitude "4851" with ".50" is 48
    // degrees and 51.50 minutes, 48 + 51.50 / 60 = 48.858.
    if (whole.size() == degreeDigits) {
        value = (whole + fraction).toDouble();
    } else if (whole.size() == degreeDigits + 2) {
        value = whole.left(degreeDigits).toDouble() +
                (whole.mid(degreeDigits) + fraction).toDouble() / 60.0;
    } else if (whole.size() == degreeDigits + 4) {
        value = whole.left(degreeDigits).toDouble() + whole.mid(degreeDigits, 2).toDouble() / 60.0 +
                (whole.mid(degreeDigits + 2) + fraction).toDouble() / 3600.0;
    } else {
        return std::nullopt;
    }
    // Only the upper limit is checked here; the sign is applied after, so -90 and -180 still pass.
    if (value > limit)
        return std::nullopt;
    return sign == QLatin1String("-") ? -value : value;
}

} // namespace

std::optional<std::pair<double, double>> parseIso6709(const QString& text)
{
    // Groups 1 to 3 are the latitude and 4 to 6 the longitude; the altitude and CRS groups are
    // matched but not used, so "+48.8584+002.2945+035.000/" gives 48.8584 and 2.2945.
    static const QRegularExpression form(QStringLiteral(
        "^([+-])(\\d+)(\\.\\d+)?([+-])(\\d+)(\\.\\d+)?([+-][\\d.]+)?(CRS[^/]*)?/?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const auto latitude =
        coordinate(match.captured(1), match.captured(2), match.captured(3), 2, 90);
    const auto longitude =
        coordinate(match.captured(4), match.captured(5), match.captured(6), 3, 180);
    if (!latitude || !longitude)
        return std::nullopt;
    return std::make_pair(*latitude, *longitude);
}

namespace
{

QString rateText(double rate)
{
    // Rounded to hundredths, then shown whole when that is a whole number: 25 and 24.999 both show
    // as "25", 29.97 as "29.97".
    const double rounded = std::round(rate * 100) / 100;
    return std::fabs(rounded - std::round(rounded)) < 0.005 ? QString::number(std::lround(rounded))
                                                            : QString::number(rounded, 'f', 2);
}

QString sampleRateText(int hertz)
{
    // 44100 is "44.1", 48000 "48", 22050 "22.05".
    return QString::number(hertz / 1000.0, 'g', 6);
}

} // namespace

// The date keeps only the day, with colons: "2024-07-14 10:22:33" becomes "2024:07:14". The size
// is whole kilobytes, 1536000 bytes being "1500k"; an unknown date or duration leaves its field
// empty.
QString videoFileInfo(const VideoInfo& info, const QString& fileName, qint64 size)
{
    QString date = info.createdLocal.left(10);
    date.replace(QLatin1Char('-'), QLatin1Char(':'));
    return QStringLiteral("%1 %2k %3 %4w %5h %6")
        .arg(fileName)
        .arg(size / 1024)
        .arg(date)
        .arg(info.width)
        .arg(info.height)
        .arg(info.durationSeconds ? durationText(*info.durationSeconds) : QString());
}

QString videoExtraInfo(const VideoInfo& info)
{
    QStringList lines;
    if (info.durationSeconds)
        lines << QStringLiteral("Duration: ") + durationText(*info.durationSeconds);
    // A size with either side unknown gives no Dimensions line.
    if (info.width > 0 && info.height > 0)
        lines << QStringLiteral("Dimensions: %1 x %2").arg(info.width).arg(info.height);
    if (!info.videoCodec.isEmpty()) {
        QString video = QStringLiteral("Video: ") + info.videoCodec;
        if (info.framesPerSecond > 0)
            video += QStringLiteral(", %1 fps").arg(rateText(info.framesPerSecond));
        lines << video;
    }
    if (!info.audioCodec.isEmpty()) {
        QString audio = QStringLiteral("Audio: ") + info.audioCodec;
        if (info.sampleRate > 0)
            audio += QStringLiteral(", %1 kHz").arg(sampleRateText(info.sampleRate));
        if (info.channels > 0)
            audio += info.channels == 1 ? QStringLiteral(", 1 channel")
                                        : QStringLiteral(", %1 channels").arg(info.channels);
        lines << audio;
    }
    if (!info.createdLocal.isEmpty())
        lines << QStringLiteral("Date: ") + info.createdLocal;
    if (info.latitude && info.longitude)
        lines << QStringLiteral("GPS: ") + positionText(*info.latitude, *info.longitude);
    // Lines are joined with CR LF and only the known facts make one, so a file with nothing known
    // gives an empty text.
    return lines.join(QLatin1String("\r\n"));
}
