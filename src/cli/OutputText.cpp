#include "cli/OutputText.h"

#include <cstring>

namespace
{

const char kHex[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at `p` (at most `left` bytes), or 0.
int sequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // no overlong forms
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Whether none of the 8 bytes at `p` needs a look of its own: each is printable ASCII and
// neither a backslash nor a double quote. Most names and texts are, and are passed over 8
// bytes at a time.
bool plainEight(const unsigned char* p)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    // Nonzero when some byte of x is zero, or below n (n at most 0x80).
    auto zeroByte = [](quint64 x) { return (x - kOnes) & ~x & kHighs; };
    auto byteBelow = [](quint64 x, unsigned n) { return (x - kOnes * n) & ~x & kHighs; };
    return !((v & kHighs) | byteBelow(v, 0x20) | zeroByte(v ^ (kOnes * 0x7F)) |
             zeroByte(v ^ (kOnes * '\\')) | zeroByte(v ^ (kOnes * '"')));
}

enum class Style { OneLine, Json };

void appendControl(QByteArray& out, unsigned int code, Style style)
{
    const char* shortForm = nullptr;
    switch (code) {
    case '\t':
        shortForm = "\\t";
        break;
    case '\n':
        shortForm = "\\n";
        break;
    case '\r':
        shortForm = "\\r";
        break;
    case '\b':
        shortForm = style == Style::Json ? "\\b" : nullptr;
        break;
    case '\f':
        shortForm = style == Style::Json ? "\\f" : nullptr;
        break;
    default:
        break;
    }
    if (shortForm) {
        out.append(shortForm);
        return;
    }
    if (style == Style::OneLine && code < 0x80) {
        const char text[] = {'\\', 'x', kHex[code >> 4], kHex[code & 15]};
        out.append(text, 4);
        return;
    }
    const char text[] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 15]};
    out.append(text, 6);
}

void appendEscaped(QByteArray& out, QByteArrayView utf8, Style style)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    qsizetype plainFrom = 0;
    auto flush = [&](qsizetype to) {
        if (to > plainFrom)
            out.append(reinterpret_cast<const char*>(p) + plainFrom, to - plainFrom);
    };
    for (qsizetype i = 0; i < size;) {
        if (size - i >= 8 && plainEight(p + i)) {
            i += 8;
            continue;
        }
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            ++i;
            continue;
        }
        if (c == '"' && style == Style::OneLine) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const int length = sequenceLength(p + i, size - i);
            if (length > 0 && !(c == 0xC2 && p[i + 1] < 0xA0)) {
                i += length;
                continue;
            }
            flush(i);
            if (length > 0) // a C1 control character
                appendControl(out, p[i + 1], style);
            else
                out.append("\xEF\xBF\xBD");
            i += length > 0 ? length : 1;
            plainFrom = i;
            continue;
        }
        flush(i);
        if (c == '\\')
            out.append("\\\\");
        else if (c == '"')
            out.append("\\\"");
        else
            appendControl(out, c, style);
        plainFrom = ++i;
    }
    flush(size);
}

} // namespace

void appendOneLine(QByteArray& out, QByteArrayView utf8)
{
    appendEscaped(out, utf8, Style::OneLine);
}

QString oneLineText(const QString& text)
{
    QByteArray out;
    appendOneLine(out, text.toUtf8());
    return QString::fromUtf8(out);
}

void appendJsonString(QByteArray& out, QByteArrayView utf8)
{
    out.append('"');
    appendEscaped(out, utf8, Style::Json);
    out.append('"');
}
