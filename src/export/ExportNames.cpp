/*
 * Turns catalogue names into directory and file names the export can write, and turns texts into
 * forms a page can hold. safeEntryName and EntryNames::claim both cut by UTF-8 size through
 * cutToUtf8Bytes. claim keeps a case-folded set per directory and numbers repeats. htmlText
 * escapes text for page bodies, and urlElement encodes link parts.
 */
#include "export/ExportNames.h"

#include <QUrl>

namespace
{

constexpr qsizetype kMaxNameBytes = 255;

// The longest beginning of the text whose UTF-8 form fits into `maxBytes`, never splitting
// a surrogate pair.
QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = text.at(i).unicode();
        qsizetype units = 1;
        // UTF-8 size of one UTF-16 unit: one byte below 0x80, two below 0x800, else three, and a
        // lone surrogate counts as three.
        qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // A valid pair is one code point of four bytes. For example, "aé😀" with maxBytes 5 counts
        // 1 + 2 = 3, the pair would reach 7, so "aé" is returned.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            units = 2;
            size = 4;
        }
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
    }
    return text.left(i);
}

bool refusedInNames(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/:*?\"<>|\\").contains(c);
}

} // namespace

QString safeEntryName(const QString& name)
{
    // A single "." needs no case of its own here; the trailing-dot loop turns it into "_".
    if (name == QLatin1String(".."))
        return QStringLiteral("__");
    QString safe = cutToUtf8Bytes(name, kMaxNameBytes);
    for (QChar& c : safe) {
        if (refusedInNames(c))
            c = QLatin1Char('_');
    }
    // Trailing dots and blanks are replaced back to the first other character, not removed: "a. ."
    // becomes "a___".
    for (qsizetype i = safe.size() - 1;
         i >= 0 && (safe.at(i) == QLatin1Char('.') || safe.at(i) == QLatin1Char(' ')); --i)
        safe[i] = QLatin1Char('_');
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

EntryNames::EntryNames(std::initializer_list<QString> reserved)
{
    for (const QString& name : reserved)
        m_used.insert(name.toCaseFolded());
}

QString EntryNames::claim(const QString& name)
{
    QString candidate = name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading-dot name such as ".htaccess" whole as its stem.
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; m_used.contains(candidate.toCaseFolded()); ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n);
        // The stem is cut to 239 bytes to leave room for the suffix and extension, and the second
        // cut bounds the whole name when the extension is long. With "photo.jpg" taken, this gives
        // "photo_2.jpg", then "photo_3.jpg".
        candidate = cutToUtf8Bytes(stem, kMaxNameBytes - 16) + suffix + extension;
        candidate = cutToUtf8Bytes(candidate, kMaxNameBytes);
    }
    m_used.insert(candidate.toCaseFolded());
    return candidate;
}

QString htmlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            if (c.unicode() < 0x80) {
                out += c;
            } else {
                // A surrogate pair becomes one reference (U+1F600 gives "&#128512;"), while a lone
                // surrogate is written as its own number.
                char32_t code = c.unicode();
                if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                    code = QChar::surrogateToUcs4(c, text.at(++i));
                out += QStringLiteral("&#%1;").arg(quint32(code));
            }
        }
    }
    return out;
}

QString urlElement(const QString& name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}
