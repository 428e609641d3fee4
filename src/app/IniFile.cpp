/*
 * Keeps an INI file as its list of text lines, so that edits change only the line concerned and
 * leave comments, blank lines and order as they were. load decodes the bytes as UTF-8 and splits
 * them into lines. The lookups scan those lines with the two line parsers, matching names
 * case-insensitively, and the first match wins. save writes text() back. parseIniInteger reads a
 * setting's integer and is independent of the class.
 */
#include "app/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <limits>

namespace
{

// A section line is one whose trimmed text starts with '[' and holds a ']'; the name is what lies
// between them, trimmed, and anything after ']' is ignored: "[ Main ] x" gives "Main".
bool isSectionLine(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// The key runs to the first '=' and the value is everything after it, both trimmed: "a = b=c"
// gives key "a" and value "b=c". A line starting with '=' is not a key line.
bool keyOfLine(const QString& line, QString* key, QString* value = nullptr)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

IniFile IniFile::load(const QString& path)
{
    IniFile ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ini;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Invalid UTF-8 or a NUL byte gives an empty IniFile flagged malformed, never partial lines.
    if (decoder.hasError() || bytes.contains('\0')) {
        ini.m_malformed = true;
        return ini;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ini.m_lines = text.split(QLatin1Char('\n'));
    // A final newline would leave an empty last element; dropping it lets text() add the newline
    // back.
    if (!ini.m_lines.isEmpty() && ini.m_lines.last().isEmpty())
        ini.m_lines.removeLast();
    return ini;
}

int IniFile::findSection(const QString& section) const
{
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (isSectionLine(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::findKey(int sectionLine, const QString& key) const
{
    QString name;
    // The search ends at the next section line, so a key found belongs to this section only.
    for (int i = sectionLine + 1; i < m_lines.size() && !isSectionLine(m_lines[i]); ++i) {
        if (keyOfLine(m_lines[i], &name) && name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const int s = findSection(section);
    const int k = s >= 0 ? findKey(s, key) : -1;
    if (k < 0)
        return fallback;
    QString name, value;
    keyOfLine(m_lines[k], &name, &value);
    return value;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + QLatin1Char('=') + value;
    int s = findSection(section);
    if (s < 0) {
        // A missing section is appended at the end of the file with its one key.
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        m_lines[k] = line;
        return;
    }
    // Append after the section's last key, before any blank lines that end it.
    int end = s + 1;
    while (end < m_lines.size() && !isSectionLine(m_lines[end]))
        ++end;
    // For "[A]", "k=1", "", "[B]", end moves to 3 and then back to 2, so the key lands before the
    // blank line.
    while (end > s + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

void IniFile::remove(const QString& section, const QString& key)
{
    const int s = findSection(section);
    const int k = s < 0 ? -1 : findKey(s, key);
    if (k >= 0)
        m_lines.removeAt(k);
}

QString IniFile::text() const
{
    return m_lines.isEmpty() ? QString() : m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool IniFile::save(const QString& path, QString* error) const
{
    QSaveFile file(path);
    const QByteArray bytes = text().toUtf8();
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Unable to write to %1").arg(path);
        return false;
    }
    return true;
}

int parseIniInteger(const QString& text, int fallback)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    } else if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t = t.mid(1);
    }
    // The sign must come before any prefix, so "0x-5" and "--5" give the fallback.
    if (t.isEmpty() || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        return fallback;
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return fallback;
    // "0xFFFFFFFF" gives -1, its 32-bit pattern.
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFull)
        return int(quint32(magnitude)); // hexadecimal may name the full 32-bit pattern
    const qlonglong v = negative ? -qlonglong(magnitude) : qlonglong(magnitude);
    // "-2147483648" passes, while "2147483648" and "-0x80000001" give the fallback.
    if (magnitude > 0x80000000ull || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return fallback;
    return int(v);
}
