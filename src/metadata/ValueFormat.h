#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>

// How the readers turn a tag's stored bytes into a number or a printable text.

// Byte order and decimal separator of the value being formatted.
struct ValueContext {
    bool BigEndian = false;
    QChar decimalPoint = QLatin1Char('.');
};

// Bytes per component of the TIFF field types 0..12; 0 for any other type.
int BytesPerFormat(int format);

// The bytes accumulated in buffer order (big-endian) or reversed; the low 32 bits as a
// signed value. No sign extension from the value's own width: an SSHORT of -1 gives 65535.
int32_t BytesToInt(const QByteArray& bytes, bool bigEndian);

// The value as a number: integers over all the bytes, the first rational as a quotient
// (0 for a zero denominator), 0 for every other type.
double NumericValue(const QByteArray& bytes, int format, bool bigEndian);

// The value text: at most 128 components joined by ", ", integers through the legend when
// there is one, rationals as "n/d", floating types as "-9999.99"; then the pattern.
QString FormatValue(const QByteArray& bytes, int format, const QString& legend,
                    const QString& pattern, const ValueContext& context);

// The text after ",key:" in ",legend," up to the next comma; empty when the key is absent.
QString LegendLookup(const QString& legend, const QString& key);

// The first 50 characters with every control character shown as ".".
QString Printable(const QString& text);
