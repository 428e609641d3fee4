/*
 * Turns TIFF-typed tag values from raw bytes into numbers and display texts. FormatValue cuts the
 * bytes into components of BytesPerFormat size, shows integers through BytesToInt (mapped by
 * LegendLookup when a legend is given) and rationals as "n/d", then hands the joined text and
 * NumericValue's number to applyPattern.
 */
#include "metadata/ValueFormat.h"

#include "metadata/TextHelpers.h"

#include <algorithm>

namespace
{

// Size 0 for type 0 makes FormatValue return "0" without reading bytes.
constexpr int kBytesPerFormat[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr int kMaxComponents = 128;
constexpr int kPrintableLength = 50;

bool isIntegerFormat(int format)
{
    // Types 2 and 7 are neither integer nor rational, so FormatValue shows each of their
    // components as "?".
    return format == 1 || format == 3 || format == 4 || format == 6 || format == 8 || format == 9;
}

bool isRationalFormat(int format)
{
    return format == 5 || format == 10;
}

} // namespace

int BytesPerFormat(int format)
{
    return format >= 0 && format <= 12 ? kBytesPerFormat[format] : 0;
}

int32_t BytesToInt(const QByteArray& bytes, bool bigEndian)
{
    // Only the last four bytes accumulated survive in the low 32 bits: the last four of the
    // buffer in big-endian order, the first four (reversed) otherwise.
    const qsizetype n = bytes.size();
    const qsizetype first = bigEndian ? std::max<qsizetype>(0, n - 4) : 0;
    const qsizetype last = bigEndian ? n : std::min<qsizetype>(n, 4);
    uint32_t value = 0;
    for (qsizetype i = first; i < last; ++i) {
        // Little-endian walks the first min(n,4) bytes backwards: bytes 01 00 read index 1 then 0,
        // giving 1.
        const qsizetype index = bigEndian ? i : last - 1 - (i - first);
        value = value << 8 | static_cast<uint8_t>(bytes[index]);
    }
    return static_cast<int32_t>(value);
}

double NumericValue(const QByteArray& bytes, int format, bool bigEndian)
{
    if (isIntegerFormat(format))
        return BytesToInt(bytes, bigEndian);
    if (isRationalFormat(format)) {
        const int32_t numerator = BytesToInt(bytes.left(4), bigEndian);
        const int32_t denominator = BytesToInt(bytes.mid(4, 4), bigEndian);
        // A zero denominator gives 0 rather than infinity, which formatFixed would refuse.
        return denominator == 0 ? 0.0 : double(numerator) / double(denominator);
    }
    return 0.0;
}

QString FormatValue(const QByteArray& bytes, int format, const QString& legend,
                    const QString& pattern, const ValueContext& context)
{
    const int b = BytesPerFormat(format);
    if (b == 0)
        return QStringLiteral("0");
    // A trailing partial component is dropped: 7 bytes of a 2-byte type give 3 components.
    const qsizetype count = std::min<qsizetype>(bytes.size() / b, kMaxComponents);
    QString result;
    for (qsizetype i = 0; i < count; ++i) {
        if (!result.isEmpty())
            result += QLatin1String(", ");
        const QByteArray component = bytes.mid(i * b, b);
        if (isIntegerFormat(format)) {
            const QString number = QString::number(BytesToInt(component, context.BigEndian));
            result += legend.isEmpty() ? number : LegendLookup(legend, number);
        } else if (isRationalFormat(format)) {
            result += QString::number(BytesToInt(component.left(4), context.BigEndian)) +
                      QLatin1Char('/') +
                      QString::number(BytesToInt(component.mid(4), context.BigEndian));
            if (!legend.isEmpty())
                result += LegendLookup(legend, result);
        } else if (format == 11 || format == 12) {
            result += QLatin1String("-9999.99");
        } else {
            result += QLatin1Char('?');
        }
    }
    if (pattern.isEmpty())
        return result;
    // The pattern gets both the text (for %s) and one number (for %f).
    return applyPattern(pattern, result, NumericValue(bytes, format, context.BigEndian),
                        context.decimalPoint);
}

QString LegendLookup(const QString& legend, const QString& key)
{
    // The comma and colon make keys match whole: key "3" in "1:Yes,3:No" finds ",3:" and gives
    // "No", but not in ",13:".
    const QString k = QLatin1Char(',') + trimBlanks(key) + QLatin1Char(':');
    const QString l = QLatin1Char(',') + legend + QLatin1Char(',');
    const qsizetype at = l.indexOf(k);
    if (at < 0)
        return {};
    const qsizetype start = at + k.size();
    // The comma appended to the legend ensures a following comma exists.
    return l.mid(start, l.indexOf(QLatin1Char(','), start) - start);
}

QString Printable(const QString& text)
{
    QString result = text.left(kPrintableLength);
    for (QChar& c : result) {
        if (c.unicode() < 32)
            c = QLatin1Char('.');
    }
    return result;
}
