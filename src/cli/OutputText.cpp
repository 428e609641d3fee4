#include "cli/OutputText.h"

#include "app/Utf8.h"

#include <charconv>
#include <cstring>

namespace
{

const char kHex[] = "0123456789abcdef";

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

// OneLine: a field of a tab-separated line; Terminal: a line a person reads, its
// backslashes as they are; Json: a JSON string's content.
enum class Style { OneLine, Terminal, Json };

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
    if (style != Style::Json && code < 0x80) {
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
        if ((c == '"' && style != Style::Json) || (c == '\\' && style == Style::Terminal)) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            char32_t codePoint = 0;
            const int length = utf8SequenceAt(p + i, size - i, &codePoint);
            if (length > 0 && codePoint >= 0xA0) {
                i += length;
                continue;
            }
            flush(i);
            if (length > 0) // a C1 control character
                appendControl(out, codePoint, style);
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

QString terminalText(const QString& text)
{
    QByteArray out;
    appendEscaped(out, text.toUtf8(), Style::Terminal);
    return QString::fromUtf8(out);
}

void appendJsonString(QByteArray& out, QByteArrayView utf8)
{
    out.append('"');
    appendEscaped(out, utf8, Style::Json);
    out.append('"');
}

void appendNumber(QByteArray& out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}
