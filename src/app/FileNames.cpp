#include "app/FileNames.h"

#include "app/Utf8.h"

#include <algorithm>

namespace
{

constexpr char16_t kEscapeBase = 0xDC00; // byte b is held as U+DC00 + b (b >= 0x80)

bool isEscapedByte(QChar c)
{
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

// Whether the character at `i` of a decoded name is a byte that is not UTF-8 (a low
// surrogate right after a high one is half of an ordinary character).
bool escapedByteAt(const QString& decoded, qsizetype i)
{
    return isEscapedByte(decoded.at(i)) && !(i > 0 && decoded.at(i - 1).isHighSurrogate());
}

int hexDigit(QChar digit)
{
    const char16_t c = digit.unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
}

// The byte spelled "xHH" at `at` (two upper-case hex digits, 80 to FF), or -1.
int spelledByteAt(const QString& text, qsizetype at)
{
    if (at + 2 >= text.size() || text.at(at) != QLatin1Char('x'))
        return -1;
    const int high = hexDigit(text.at(at + 1));
    const int low = hexDigit(text.at(at + 2));
    return high >= 8 && low >= 0 ? high * 16 + low : -1;
}

void appendByteEscape(QString& text, int byte)
{
    text.append(QLatin1String("\\x") + QString::number(byte, 16).toUpper());
}

} // namespace

QString decodeFileName(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (std::all_of(s, s + size, [](unsigned char c) { return c < 0x80; }))
        return QString::fromLatin1(bytes); // the common case, at a fraction of the cost
    QString text;
    text.reserve(size);
    for (qsizetype at = 0; at < size;) {
        char32_t codePoint = 0;
        const int length = utf8SequenceAt(s + at, size - at, &codePoint);
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + s[at])));
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        at += length;
    }
    return text;
}

QByteArray encodeFileName(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!escapedByteAt(path, i))
            continue;
        bytes.append(QStringView(path).mid(runStart, i - runStart).toUtf8());
        bytes.append(char(path.at(i).unicode() - kEscapeBase));
        runStart = i + 1;
    }
    bytes.append(QStringView(path).mid(runStart).toUtf8());
    return bytes;
}

bool hasUndecodedBytes(const QString& decoded)
{
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        if (escapedByteAt(decoded, i))
            return true;
    }
    return false;
}

QString fileNameText(const QString& decoded)
{
    if (!decoded.contains(QLatin1Char('\\')) && !hasUndecodedBytes(decoded))
        return decoded;
    QString text;
    text.reserve(decoded.size() + 8);
    qsizetype backslashes = 0; // the run of real backslashes not yet written
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded.at(i);
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        const bool escaped = escapedByteAt(decoded, i);
        // A run before an escape, real or spelled, is doubled so as not to be read as one.
        const bool beforeEscape = escaped || (backslashes > 0 && spelledByteAt(decoded, i) >= 0);
        text.append(QString(beforeEscape ? 2 * backslashes : backslashes, QLatin1Char('\\')));
        backslashes = 0;
        if (escaped)
            appendByteEscape(text, c.unicode() - kEscapeBase);
        else
            text.append(c);
    }
    text.append(QString(backslashes, QLatin1Char('\\')));
    return text;
}

QString fileNameFromText(const QString& text)
{
    if (!text.contains(QLatin1String("\\x")))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\\')) {
            decoded.append(text.at(i));
            continue;
        }
        qsizetype run = 1;
        while (i + run < text.size() && text.at(i + run) == QLatin1Char('\\'))
            ++run;
        const int byte = spelledByteAt(text, i + run);
        if (byte < 0) {
            decoded.append(QString(run, QLatin1Char('\\')));
        } else {
            // Doubled backslashes are real ones; an odd one out starts a byte's escape.
            decoded.append(QString(run / 2, QLatin1Char('\\')));
            if (run % 2 == 1) {
                decoded.append(QChar(char16_t(kEscapeBase + byte)));
                run += 3;
            }
        }
        i += run - 1;
    }
    return decoded;
}

QString fileNameTextFromEarlierForm(const QString& text)
{
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = text.at(i) == QLatin1Char('\\') ? spelledByteAt(text, i + 1) : -1;
        if (byte < 0) {
            decoded.append(text.at(i));
            continue;
        }
        decoded.append(QChar(char16_t(kEscapeBase + byte)));
        i += 3;
    }
    return fileNameText(decoded);
}
