#pragma once

#include <QString>
#include <QStringList>

// An INI file edited in place: reading looks keys up by section and name (letter case
// ignored, as the desktop's INI files do), writing changes the value of an existing line or
// appends the key to its section (or a new section at the end). Every other line, comments
// and unknown keys included, is written back as it was.
class IniFile
{
public:
    // A missing or unreadable file gives an empty document. A file that is not text
    // (NUL bytes, or not UTF-8) is marked malformed: it must not be rewritten.
    static IniFile load(const QString& path);
    bool isMalformed() const { return m_malformed; }

    // The value, with blanks around it removed; `fallback` when the key is absent.
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    bool contains(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // Takes the key's line out of its section; nothing when the key is absent.
    void remove(const QString& section, const QString& key);

    // Writes the whole file atomically (temporary file, then rename). On failure returns
    // false and fills `error` with "Unable to write to <path>".
    bool save(const QString& path, QString* error = nullptr) const;

    QString text() const;

private:
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;

    QStringList m_lines;
    bool m_malformed = false;
};

// A 32-bit integer as the INI reader takes it: decimal, or hexadecimal with a leading "0x"
// or "$", with an optional sign; anything else gives `fallback`.
int parseIniInteger(const QString& text, int fallback);
