#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Small text tools shared by the metadata readers. The stored texts of this program are
// 8-bit (Windows-1252) texts: every byte of a value becomes exactly one character.

// One character per byte, by the Windows-1252 code page.
QString ansiToString(const QByteArray& bytes);
inline QString ansiToString(const char* text)
{
    return ansiToString(QByteArray(text));
}

// Removes the characters at or below the blank (controls and zero bytes too) at both ends.
QString trimBlanks(const QString& text);

// A decimal integer with optional leading blanks and sign; false when the text is anything
// else or does not fit in 32 bits.
bool parseInteger(const QString& text, int32_t* value);

// A number in fixed notation with prec decimals, padded on the left with blanks to width.
// Rounds half away from zero on the decimal digits (15 significant digits), so a quotient
// such as 5.625 prints 5.63 and 2675/1000 prints 2.68. A value that is not finite raises
// ParseError.
QString formatFixed(double value, int width, int prec, QChar decimalPoint);

// Applies a value pattern: with "%s" the text goes in its place, otherwise the single
// "%<width>.<prec>f" of the pattern is filled with the number.
QString applyPattern(const QString& pattern, const QString& text, double number,
                     QChar decimalPoint);

// "[whole ]numerator/denominator" read as a number; 0 for anything that is not such a text.
double readFraction(const QString& text);
