#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

class DBConnection;
class FileRows;
struct SearchStatement;

// A search pattern as the search sends it to the engine: "%" stands for any run of
// characters (also none); every other character stands for itself, compared without regard
// to letter case for every letter (Ärger matches ärger%), not only for A to Z. Without a "%"
// the pattern matches the whole value only.
class NamePattern
{
public:
    explicit NamePattern(const QString& pattern);

    bool matches(const QString& value) const;
    // The value as UTF-8 bytes, the form the engine hands over. ASCII values, the common
    // case, are compared without building a QString.
    bool matchesUtf8(const char* value, int size) const;

private:
    static bool matchSegments(const std::vector<std::string>& segments, std::string_view value);
    static bool matchSegments(const QStringList& segments, QStringView value);

    QStringList m_segments;                   // folded, split at every "%"
    std::vector<std::string> m_asciiSegments; // the same, when the folded pattern is ASCII
    bool m_asciiPattern = false;
};

// The text folded for comparison: composed (NFC) and case-folded.
QString foldedForSearch(const QString& text);

// The ASCII characters that some character beyond ASCII turns into when folded: the long s
// (s), the Kelvin sign (k), the Greek question mark (;) and the Greek varia (`).
inline constexpr const char* kAsciiReachedByFolding = "ks;`";

// The beginning that the folded form of every value the pattern matches starts with, cut
// where it would stop telling a range of an index on FileName COLLATE NOCASE from the rest:
// before the first wildcard, the first character beyond ASCII, DEL, or a character of
// kAsciiReachedByFolding. Every match then lies in [prefix, prefixUpperBound(prefix)) of
// such an index. Empty when the pattern has no such beginning.
QString indexPrefix(const QString& pattern);
// The prefix with its last character raised by one.
QString prefixUpperBound(const QString& prefix);

// Makes `rows` keep only those that the statement's patterns left to the program match
// (SearchStatement::rowPatterns), each as pixlore_like matches it on the embedded engine.
void keepMatchingRows(FileRows& rows, const SearchStatement& statement);
// How many rows the statement gives, its rowPatterns tested; read on the caller's connection.
// Throws SqlError.
qint64 countSearchRows(DBConnection& connection, const SearchStatement& statement);

// The SQL function pixlore_like(pattern, value) on the connection: 1 when the value matches
// the pattern as NamePattern does, 0 when not, NULL when either is NULL. Registered once
// per connection; calling it again is cheap.
void registerSearchFunctions(DBConnection& connection);
