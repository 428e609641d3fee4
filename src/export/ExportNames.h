#pragma once

#include <QSet>
#include <QString>

// Names and texts as the export writes them to disk and into its pages.

// A name from the catalogue made safe as one directory or file name inside the export, on
// any file system an export may be written to (memory sticks are FAT or exFAT): "/", NUL,
// control characters and the characters those systems refuse (: * ? " < > | \) become "_",
// and so do dots and blanks at the end of a name, which they drop; an empty name becomes
// "_", ".." becomes "__"; a name longer than the file system allows (255 bytes) is cut at
// a character border.
QString safeEntryName(const QString& name);

// The names already given inside one directory. claim() hands out the name itself when it
// is free, else the name with "_2", "_3"... before its extension, so two catalogue names
// that come out the same never share one entry. Names differing only in letter case count
// as the same: FAT and exFAT would give them one entry.
class EntryNames
{
public:
    EntryNames() = default;
    EntryNames(std::initializer_list<QString> reserved);
    QString claim(const QString& name);

private:
    QSet<QString> m_used;
};

// The text for a page: the HTML special characters & < > " as character references, and
// every character beyond ASCII as a numeric reference, so the page reads the same in
// whatever encoding a browser assumes.
QString htmlText(const QString& text);

// One path element of a link, percent-encoded from its UTF-8 bytes (letters, digits and
// "-._~" stay as they are).
QString urlElement(const QString& name);
