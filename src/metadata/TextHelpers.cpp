/*
 * Converts stored 8-bit texts to QString, trims and parses integers and fractions, and formats
 * numbers for value patterns. formatFixed avoids printf's rounding: it takes 15 significant digits
 * in scientific notation, places them around the decimal point by the exponent, and rounds half up
 * on the decimal digits itself, carrying through incrementDecimal. applyPattern supplies the width
 * and precision it reads from a "%w.pf" pattern.
 */
#include "metadata/TextHelpers.h"

#include "metadata/TagEntry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{

// Windows-1252 characters for the bytes 0x80..0x9F; the five unassigned bytes keep their
// own code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Adds one to a digit string with carry: "199" gives "200", "99" grows to "100".
std::string incrementDecimal(std::string digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return "1" + digits;
}

} // namespace

QString ansiToString(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        // Bytes outside 0x80..0x9F keep their own value as code point.
        text[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Any code unit at or below 32 counts, so trailing zero bytes of fixed-size fields go too.
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

bool parseInteger(const QString& text, int32_t* value)
{
    qsizetype i = 0;
    // Only spaces are skipped; a trailing blank makes the text invalid.
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    int64_t result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
        result = result * 10 + (text[i].unicode() - '0');
        // The limit is INT32_MAX + 1 so "-2147483648" passes; stopping early also keeps long digit
        // strings from overflowing the 64-bit sum.
        if (result > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    result = negative ? -result : result;
    // A positive 2147483648 passes the loop and is refused here.
    if (result > std::numeric_limits<int32_t>::max())
        return false;
    *value = static_cast<int32_t>(result);
    return true;
}

QString formatFixed(double value, int width, int prec, QChar decimalPoint)
{
    if (!std::isfinite(value))
        throw ParseError("Invalid floating point operation");
    char buffer[40];
    // One digit, a point and 14 more: 5.625 gives "5.62500000000000e+00"; the sign is dealt with
    // later.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const std::string text(buffer);
    const std::string mantissa = text.substr(0, 1) + text.substr(2, 14);
    const int exponent = std::atoi(text.c_str() + text.find('e') + 1);

    std::string whole;
    std::string fraction;
    if (exponent >= 0) {
        std::string padded = mantissa;
        if (static_cast<int>(padded.size()) < exponent + 1)
            padded.append(exponent + 1 - padded.size(), '0');
        // Exponent 0 puts one digit in the whole part: whole "5", fraction "62500000000000".
        whole = padded.substr(0, exponent + 1);
        fraction = padded.substr(exponent + 1);
    } else {
        whole = "0";
        // For 0.05 (exponent -2) one zero precedes the digits: whole "0", fraction "0500...".
        fraction = std::string(-exponent - 1, '0') + mantissa;
    }
    if (static_cast<int>(fraction.size()) > prec) {
        // With prec 2, 5.625 sees '5' after "62", so "562" becomes "563", printing 5.63.
        const bool roundUp = fraction[prec] >= '5';
        fraction.resize(prec);
        if (roundUp) {
            std::string all = incrementDecimal(whole + fraction);
            // The carry can add a digit: 9.996 at prec 2 gives "999" + 1 = "1000", whole "10",
            // fraction "00".
            whole = all.substr(0, all.size() - prec);
            fraction = all.substr(all.size() - prec);
        }
    } else {
        fraction.append(prec - fraction.size(), '0');
    }
    // A value rounding to zero, such as -0.001 at prec 2, prints without a minus sign.
    const bool isZero = (whole + fraction).find_first_not_of('0') == std::string::npos;
    QString result = QString::fromLatin1(whole.c_str());
    if (prec > 0)
        result += decimalPoint + QString::fromLatin1(fraction.c_str());
    if (value < 0 && !isZero)
        result.prepend(QLatin1Char('-'));
    // Pads only; a longer result is not cut to width.
    return result.rightJustified(width, QLatin1Char(' '));
}

QString applyPattern(const QString& pattern, const QString& text, double number, QChar decimalPoint)
{
    const qsizetype textSpec = pattern.indexOf(QLatin1String("%s"));
    if (textSpec >= 0)
        return pattern.left(textSpec) + text + pattern.mid(textSpec + 2);
    const qsizetype start = pattern.indexOf(QLatin1Char('%'));
    if (start < 0)
        return pattern;
    qsizetype i = start + 1;
    int width = 0;
    // Without ".prec" six decimals apply; a "." without digits gives 0.
    int prec = 6;
    while (i < pattern.size() && pattern[i].isDigit())
        width = width * 10 + pattern[i++].digitValue();
    if (i < pattern.size() && pattern[i] == QLatin1Char('.')) {
        prec = 0;
        ++i;
        while (i < pattern.size() && pattern[i].isDigit())
            prec = prec * 10 + pattern[i++].digitValue();
    }
    // Any conversion other than f returns the pattern as it is, number unused.
    if (i >= pattern.size() || pattern[i] != QLatin1Char('f'))
        return pattern;
    return pattern.left(start) + formatFixed(number, width, prec, decimalPoint) +
           pattern.mid(i + 1);
}

double readFraction(const QString& text)
{
    QString rest = trimBlanks(text);
    int32_t whole = 0;
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        // "1 1/2" gives whole 1 and rest "1/2", so the result is 1.5.
        if (!parseInteger(rest.left(blank), &whole))
            return 0;
        rest = rest.mid(blank + 1);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    int32_t numerator = 0;
    int32_t denominator = 0;
    if (slash < 0 || !parseInteger(rest.left(slash), &numerator) ||
        !parseInteger(rest.mid(slash + 1), &denominator) || denominator == 0)
        return 0;
    return (double(whole) * denominator + numerator) / denominator;
}
