#pragma once

#include <QSet>
#include <QString>

// Names and texts as the export writes them to disk and into its pages.

// A name from the catalogue made safe as one directory or file name inside the export:
// "/" and NUL become "_", an empty name becomes "_", "." and ".." become "_" and "__",
// and a name longer than the file system allows (255 bytes) is cut at a character border.
QString safeEntryName(const QString& name);

// The names already given inside one directory. claim() hands out the name itself when it
// is free, else the name with "_2", "_3"... before its extension, so two catalogue names
// that come out the same never share one entry.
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
