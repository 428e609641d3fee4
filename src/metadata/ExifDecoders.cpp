/*
 * Turns EXIF values, already given as text, into display strings. Each decoder takes that text and
 * a DecoderContext, of which only the decimal point is used here. A number that cannot be read
 * raises ParseError. Multi-part values, whose parts are separated by ", ", are cut apart by
 * splitFields.
 */
#include "metadata/ExifDecoders.h"

#include "metadata/TextHelpers.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace
{

constexpr const char* kComponentNames[7] = {"", "Y", "Cb", "Cr", "R", "G", "B"};
constexpr int kFieldRemainder = 64;

} // namespace

// Always gives count parts, padding with empty ones: "1, 2" with count 3 gives "1", "2", "". With
// count 1, the whole text comes back.
QStringList splitFields(const QString& text, int count)
{
    QStringList parts;
    QString rest = text;
    for (int i = 0; i < count - 1; ++i) {
        const qsizetype comma = rest.indexOf(QLatin1String(", "));
        if (comma < 0) {
            parts << rest;
            rest.clear();
        } else {
            parts << rest.left(comma);
            // Each remainder after a separator is cut to kFieldRemainder characters.
            rest = rest.mid(comma + 2, kFieldRemainder);
        }
    }
    parts << rest;
    return parts;
}

QString decodeComponents(const QString& text, DecoderContext&)
{
    QString result;
    // Only the characters at indexes 1 to 4 are read, and codes outside 1 to 6 are dropped: codes
    // 1, 2, 3, 0 give "YCbCr".
    for (qsizetype i = 1; i <= 4 && i < text.size(); ++i) {
        const ushort code = text[i].unicode();
        if (code >= 1 && code <= 6)
            result += QLatin1String(kComponentNames[code]);
    }
    return result;
}

QString decodeShutterSpeed(const QString& text, DecoderContext& context)
{
    const double apex = readFraction(text);
    // The APEX value gives seconds = 2^-apex. An APEX value of 7 gives 1/128 s.
    const double seconds = 1.0 / std::pow(2.0, apex);
    QString result = formatFixed(seconds, 4, 4, context.decimalPoint) + QLatin1String(" sec");
    // Only exposures of half a second or less get a fraction, such as " (1/128)".
    if (seconds <= 0.5) {
        const double inverse = std::round(1.0 / seconds);
        // A large APEX value drives seconds to 0 and the inverse to infinity, which is reported as
        // a parse error.
        if (!std::isfinite(inverse) || inverse > std::numeric_limits<int32_t>::max())
            throw ParseError("Invalid floating point operation");
        result += QStringLiteral(" (1/%1)").arg(static_cast<int32_t>(inverse));
    }
    return result;
}

QString decodeFlash(const QString& text, DecoderContext&)
{
    int32_t value = 0;
    if (!parseInteger(text, &value))
        throw ParseError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    QString result = (value & 1) ? QStringLiteral("On") : QStringLiteral("Off");
    // Bit 0 is firing, bits 1 and 2 are the return, bits 3 and 4 are the mode. Value 25 gives "On,
    // auto mode".
    switch ((value >> 1) & 3) {
    case 1:
        result += QLatin1String(", UNKNOWN");
        break;
    case 2:
        result += QLatin1String(", no strobe return");
        break;
    case 3:
        result += QLatin1String(", strobe return");
        break;
    default:
        break;
    }
    switch ((value >> 3) & 3) {
    case 1:
        result += QLatin1String(", forced");
        break;
    case 2:
        result += QLatin1String(", surpressed");
        break;
    case 3:
        result += QLatin1String(", auto mode");
        break;
    default:
        break;
    }
    if (value & 0x20)
        result += QLatin1String(", no flash function");
    if (value & 0x40)
        result += QLatin1String(", red-eye reduction");
    return result;
}

QString decodeUserComment(const QString& text, DecoderContext&)
{
    // The first 8 characters, the character-code header of an EXIF user comment, are dropped.
    return text.mid(8);
}

QString decodeUnicodeText(const QString& text, DecoderContext&)
{
    // Numbers are taken from every second comma-separated field, and only their low byte is used;
    // zero bytes are skipped. "65,0,66,0" reads fields 0 and 2, giving "AB".
    const QStringList fields = text.split(QLatin1Char(','));
    const qsizetype commas = fields.size() - 1;
    QString result;
    for (qsizetype f = 1; f <= commas; f += 2) {
        int32_t value = 0;
        if (!parseInteger(fields[f - 1], &value))
            throw ParseError(
                QStringLiteral("'%1' is not a valid integer value").arg(fields[f - 1]));
        const auto low = static_cast<uint8_t>(value & 0xFF);
        if (low != 0)
            result += ansiToString(QByteArray(1, static_cast<char>(low)));
    }
    return result;
}

QString decodeGpsDegrees(const QString& text, DecoderContext& context)
{
    const QStringList parts = splitFields(text, 3);
    const double degrees = readFraction(parts[0]);
    double minutes = readFraction(parts[1]);
    double seconds = readFraction(parts[2]);
    // When seconds is zero, the fraction of the minutes becomes seconds: 12.25 minutes gives 12
    // minutes and 15 seconds.
    if (seconds == 0) {
        seconds = (minutes - std::trunc(minutes)) * 100 * 0.6;
        minutes = std::trunc(minutes);
    }
    const QChar dp = context.decimalPoint;
    return formatFixed(degrees, 0, 0, dp) + QLatin1String(" Degrees ") +
           formatFixed(minutes, 0, 0, dp) + QLatin1String(" Minutes ") +
           formatFixed(seconds, 0, 0, dp) + QLatin1String(" Seconds");
}

QString decodeGpsTime(const QString& text, DecoderContext& context)
{
    const QStringList parts = splitFields(text, 3);
    const QChar dp = context.decimalPoint;
    return formatFixed(readFraction(parts[0]), 0, 0, dp) + QLatin1Char(':') +
           formatFixed(readFraction(parts[1]), 0, 0, dp) + QLatin1Char(':') +
           formatFixed(readFraction(parts[2]), 0, 0, dp);
}
