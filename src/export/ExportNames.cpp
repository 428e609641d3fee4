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
        qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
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

} // namespace

QString safeEntryName(const QString& name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    safe.replace(QChar(u'\0'), QLatin1Char('_'));
    if (safe.isEmpty() || safe == QLatin1String("."))
        return QStringLiteral("_");
    if (safe == QLatin1String(".."))
        return QStringLiteral("__");
    return cutToUtf8Bytes(safe, kMaxNameBytes);
}

EntryNames::EntryNames(std::initializer_list<QString> reserved)
{
    for (const QString& name : reserved)
        m_used.insert(name);
}

QString EntryNames::claim(const QString& name)
{
    QString candidate = name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; m_used.contains(candidate); ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n);
        candidate = cutToUtf8Bytes(stem, kMaxNameBytes - 16) + suffix + extension;
        candidate = cutToUtf8Bytes(candidate, kMaxNameBytes);
    }
    m_used.insert(candidate);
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
