/*
 * A '%'-wildcard name matcher that ignores letter case, used both as an SQLite function and as a
 * row filter on engines that run no program functions. NamePattern folds the pattern once, using
 * NFC plus case folding, and splits it at '%'. When the folded pattern is ASCII it also keeps byte
 * copies of the segments, so that ASCII values need only byte-wise lowering. likeFunction keeps a
 * compiled pattern with the statement as auxdata, while keepMatchingRows and countSearchRows test
 * rows read through FileRows. indexPrefix and prefixUpperBound bound the NOCASE index range that
 * can hold matches.
 */
#include "search/NamePattern.h"

#include "app/DataProvider.h"
#include "model/CatalogueStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{

constexpr char kWildcard = '%';
const char* const kFunctionName = "pixlore_like";

bool isAscii(const char* data, int size)
{
    for (int i = 0; i < size; ++i) {
        // In UTF-8 every byte of a multi-byte character has the high bit set, so a value without
        // such bytes is pure ASCII.
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// For ASCII text, case folding changes only A to Z, so this gives the same result as
// foldedForSearch. The output buffer is reused and resized to the input size.
void lowerAscii(const char* data, int size, std::string& out)
{
    out.resize(size_t(size));
    for (int i = 0; i < size; ++i) {
        const char c = data[i];
        out[size_t(i)] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
}

} // namespace

QString foldedForSearch(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

NamePattern::NamePattern(const QString& pattern)
{
    const QString folded = foldedForSearch(pattern);
    // "a%b%c" gives ["a","b","c"], "abc" gives ["abc"], and "%x" gives ["","x"]; the list always
    // has at least one element.
    m_segments = folded.split(QLatin1Char(kWildcard));
    // This is tested after folding, because folding can turn a character beyond ASCII into an
    // ASCII one, such as the Kelvin sign into "k".
    m_asciiPattern = isAscii(folded);
    if (m_asciiPattern) {
        for (const QString& segment : std::as_const(m_segments))
            m_asciiSegments.push_back(segment.toStdString());
    }
}

// The first segment anchors at the start, the last at the end, and the ones between are
// found left to right in what remains. With "%" as the only wildcard, taking the leftmost
// place of each middle segment never misses a match.
bool NamePattern::matchSegments(const std::vector<std::string>& segments, std::string_view value)
{
    const std::string& first = segments.front();
    if (segments.size() == 1)
        return value == first;
    const std::string& last = segments.back();
    // The two ends must not overlap: "ab%ba" against "aba" fails here, even though "aba" both
    // starts with "ab" and ends with "ba".
    if (value.size() < first.size() + last.size())
        return false;
    if (value.compare(0, first.size(), first) != 0 ||
        value.compare(value.size() - last.size(), last.size(), last) != 0)
        return false;
    size_t position = first.size();
    // Middle segments are searched from just after the first segment up to just before the last,
    // so they never reuse the anchored characters.
    const std::string_view middle = value.substr(0, value.size() - last.size());
    for (size_t i = 1; i + 1 < segments.size(); ++i) {
        const std::string& segment = segments[i];
        // Empty segments come from "%%" or from a leading or trailing "%", and they match
        // anywhere.
        if (segment.empty())
            continue;
        // With ["","x","y",""] and "axbyc", "x" is found at 1, position becomes 2, and "y" is
        // found at 3.
        const size_t found = middle.find(segment, position);
        if (found == std::string_view::npos)
            return false;
        position = found + segment.size();
    }
    return true;
}

bool NamePattern::matchSegments(const QStringList& segments, QStringView value)
{
    const QString& first = segments.front();
    if (segments.size() == 1)
        return value == first;
    const QString& last = segments.back();
    if (value.size() < first.size() + last.size())
        return false;
    if (!value.startsWith(first) || !value.endsWith(last))
        return false;
    qsizetype position = first.size();
    const QStringView middle = value.left(value.size() - last.size());
    for (qsizetype i = 1; i + 1 < segments.size(); ++i) {
        const QString& segment = segments[i];
        if (segment.isEmpty())
            continue;
        const qsizetype found = middle.indexOf(segment, position);
        if (found < 0)
            return false;
        position = found + segment.size();
    }
    return true;
}

bool NamePattern::matches(const QString& value) const
{
    // The value is folded on every call; the pattern was folded once, in the constructor.
    return matchSegments(m_segments, foldedForSearch(value));
}

bool NamePattern::matchesUtf8(const char* value, int size) const
{
    if (isAscii(value, size)) {
        // An ASCII value folds to ASCII, so it never matches a pattern that keeps a
        // character beyond ASCII after folding.
        if (!m_asciiPattern)
            return false;
        // One buffer per thread, reused across rows, so lowering a row does not allocate each
        // time.
        thread_local std::string lowered;
        lowerAscii(value, size, lowered);
        return matchSegments(m_asciiSegments, lowered);
    }
    // A value beyond ASCII takes the full path: it is decoded, composed and case-folded.
    return matches(QString::fromUtf8(value, size));
}

QString indexPrefix(const QString& pattern)
{
    const QString folded = foldedForSearch(pattern);
    qsizetype length = 0;
    while (length < folded.size()) {
        const char16_t c = folded.at(length).unicode();
        // "Foo%bar" gives "foo", and "kat" gives "" because "k" can come from folding the Kelvin
        // sign.
        if (c == kWildcard || c >= 0x7F || std::strchr(kAsciiReachedByFolding, char(c)))
            break;
        ++length;
    }
    return folded.left(length);
}

QString prefixUpperBound(const QString& prefix)
{
    QString bound = prefix;
    // "foo" gives "fop", and an empty prefix stays empty.
    if (!bound.isEmpty())
        bound.back() = QChar(bound.back().unicode() + 1);
    return bound;
}

namespace
{

void deletePattern(void* pattern)
{
    delete static_cast<NamePattern*>(pattern);
}

QString valueText(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void likeFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // If either argument is NULL the result is NULL, and no pattern is compiled.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        // The pattern is the same for every row of a query; it is compiled once and kept
        // with the statement for as long as the engine keeps the argument constant.
        auto* pattern = static_cast<NamePattern*>(sqlite3_get_auxdata(context, 0));
        // fresh owns a newly compiled pattern until it is handed to the engine; if matching
        // throws, the pattern is freed here.
        std::unique_ptr<NamePattern> fresh;
        if (!pattern) {
            fresh = std::make_unique<NamePattern>(valueText(argv[0]));
            pattern = fresh.get();
        }
        const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        const bool match = pattern->matchesUtf8(value, sqlite3_value_bytes(argv[1]));
        sqlite3_result_int(context, match ? 1 : 0);
        // The handover comes after the last use of the pattern, because from then on the engine
        // may delete it at any time.
        if (fresh)
            sqlite3_set_auxdata(context, 0, fresh.release(), deletePattern);
    } catch (const std::bad_alloc&) {
        // bad_alloc must not cross the C engine's frames, so it becomes the engine's out-of-memory
        // result.
        sqlite3_result_error_nomem(context);
    }
}

} // namespace

void keepMatchingRows(FileRows& rows, const SearchStatement& statement)
{
    if (statement.rowPatterns.empty())
        return;
    struct Test {
        NamePattern pattern;
        QStringList names;
        std::vector<int> columns; // found in the first row
    };
    // Shared, so that every copy of the filter keeps one set of tests, including the column
    // indexes resolved on the first row.
    auto tests = std::make_shared<std::vector<Test>>();
    for (const RowPattern& wanted : statement.rowPatterns)
        tests->push_back({NamePattern(wanted.pattern), wanted.columns, {}});
    rows.keepOnly([tests](const SqlQuery& row) {
        for (Test& test : *tests) {
            // Columns are looked up by name on the first row only. A negative index is later
            // treated as a column without a value.
            if (test.columns.empty()) {
                for (const QString& name : test.names)
                    test.columns.push_back(row.columnIndex(name.toLatin1().constData()));
            }
            // A test passes when any of its columns matches, and a row is kept only when every
            // test passes.
            const bool matched =
                std::any_of(test.columns.begin(), test.columns.end(), [&](int column) {
                    if (column < 0 || row.isNull(column))
                        return false;
                    const QByteArrayView text = row.utf8(column);
                    // An empty view may have no data pointer, so a real empty string is passed
                    // instead.
                    return test.pattern.matchesUtf8(text.isEmpty() ? "" : text.data(),
                                                    int(text.size()));
                });
            if (!matched)
                return false;
        }
        return true;
    });
}

qint64 countSearchRows(DBConnection& connection, const SearchStatement& statement)
{
    // Without row patterns the counting is left to countStatementRows. With them, each row is read
    // and filtered here.
    if (statement.rowPatterns.empty())
        return countStatementRows(connection, statement.sql, statement.params);
    FileRows rows(connection, statement.sql, statement.params);
    keepMatchingRows(rows, statement);
    qint64 count = 0;
    while (rows.next())
        ++count;
    return count;
}

void registerSearchFunctions(DBConnection& connection)
{
    // A server runs no function of the program: there the rows are matched as they are read.
    if (connection.engine() != DBConnection::Engine::Sqlite)
        return;
    sqlite3* db = connection.handle();
    if (!db)
        throw SqlError(QStringLiteral("The catalogue is not open."), QString());
    // Registering again would fail while a statement that calls the function is running.
    if (CatalogueStore(connection).hasNameMatchFunction())
        return;
    // Two arguments, UTF-8 text, and no user data or destructor; the function keeps its state only
    // in the auxdata.
    const int rc = sqlite3_create_function_v2(db, kFunctionName, 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              nullptr, likeFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError(QString::fromUtf8(sqlite3_errmsg(db)), QString());
}
