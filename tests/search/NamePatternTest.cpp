/*
 * Checks name matching where "%" is the only wildcard and letter case is folded for every script,
 * through three paths that must agree on one case table: NamePattern on a QString, NamePattern on
 * raw UTF-8 bytes, and the pixlore_like function registered on a catalogue database. It also
 * checks indexPrefix and prefixUpperBound, which give the ASCII prefix and its upper end for an
 * index range. A brute-force scan over all code points confirms that kAsciiReachedByFolding holds
 * every ASCII character that folding can reach from beyond ASCII, because the index prefix relies
 * on that list.
 */
#include "CatalogueFixture.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "search/NamePattern.h"

#include <cstring>

using namespace testing_support;

namespace
{

// One row of the shared table, used both by the NamePattern tests and by the database function
// test, so both paths are held to the same expectations.
struct PatternCase {
    const char* pattern;
    const char* value;
    bool matches;
};

// "%" is the only wildcard; letter case is folded for every script; every other character,
// "_" included, stands for itself.
const PatternCase kCases[] = {
    {"holiday", "holiday", true},
    {"holiday", "HOLIDAY", true},
    {"holiday", "holiday.jpg", false},
    {"holiday", "my holiday", false},
    {"holiday%", "holiday.jpg", true},
    {"holiday%", "Holiday", true},
    {"%.jpg", "IMG_0001.JPG", true},
    {"%.jpg", "IMG_0001.jpeg", false},
    {"%.jpg", ".jpg", true},
    {"%", "", true},
    {"%", "anything", true},
    {"", "", true},
    {"", "a", false},
    {"a%b%c", "abc", true},
    {"a%b%c", "aXbYc", true},
    {"a%b%c", "acb", false},
    {"%ab%ab%", "xabyab", true},
    {"%ab%ab%", "xaby", false},
    {"ab%ba", "aba", false}, // prefix and suffix may not share a character
    {"a%%b", "ab", true},
    {"IMG_1%", "IMG_1234.jpg", true},
    {"IMG_1%", "IMGX1234.jpg", false}, // "_" is a plain character
    {"ärger%", "Ärger.jpg", true},
    {"ÄRGER%", "ärger.jpg", true},
    {"%über%", "Ölfässer ÜBER alles", true},
    {"straße", "STRASSE", false}, // folding keeps one character for one
    {"ΣΟΦΙΑ", "σοφια", true},
    {"дача%", "ДАЧА 2005.jpg", true},
    {"日本%", "日本の写真.jpg", true},
    {"%写真%", "日本の写真.jpg", true},
    {"k%", "\u212Aelvin", true}, // the Kelvin sign folds to k
    {"o'brien%", "O'Brien.txt", true},
    {"a;b", "A;B", true},
};

// Each case goes through both entry points with the same UTF-8 bytes, so the QString path and the
// byte path must give the same answer.
TEST(NamePatternTest, MatchesWithFoldedCaseAndPercentAsTheOnlyWildcard)
{
    for (const PatternCase& c : kCases) {
        const NamePattern pattern(QString::fromUtf8(c.pattern));
        const QByteArray value = QByteArray(c.value);
        EXPECT_EQ(pattern.matches(QString::fromUtf8(value)), c.matches)
            << c.pattern << " / " << c.value;
        EXPECT_EQ(pattern.matchesUtf8(value.constData(), int(value.size())), c.matches)
            << "bytes: " << c.pattern << " / " << c.value;
    }
}

// Both directions are checked: a decomposed value against a composed pattern, and a decomposed
// pattern against a composed value.
TEST(NamePatternTest, ComposedAndDecomposedLettersAreTheSame)
{
    const QString decomposed = QStringLiteral("A\u0308rger.jpg"); // A + combining diaeresis
    EXPECT_TRUE(NamePattern(QStringLiteral("ärger%")).matches(decomposed));
    EXPECT_TRUE(
        NamePattern(QStringLiteral("a\u0308rger.jpg")).matches(QStringLiteral("Ärger.jpg")));
}

// The prefix is the folded text before the first "%", cut before any non-ASCII character and
// before characters such as "k", which the Kelvin sign folds to, and ";", "`" and DEL. For
// example, "tok%" gives "to" and "abcä%" gives "abc".
TEST(NamePatternTest, IndexPrefixStopsWhereAnIndexRangeCouldMissAMatch)
{
    struct Case {
        const char* pattern;
        const char* prefix;
    };
    const Case cases[] = {
        {"Holiday%", "holiday"},
        {"IMG_0001.JPG", "img_0001.jpg"},
        {"%.jpg", ""},
        {"ärger%", ""},
        {"abcä%", "abc"},
        {"dsc_1%", "d"},
        {"tok%", "to"},
        {"a;b", "a"},
        {"a`b", "a"},
        {"a\x7F", "a"},
        {"", ""},
        {"O'Brien%", "o'brien"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexPrefix(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.prefix))
            << c.pattern;
    // The upper bound raises the last character by one: "_" (0x5F) becomes "`" (0x60). An empty
    // prefix gives an empty bound.
    EXPECT_EQ(prefixUpperBound("img_"), "img`");
    EXPECT_EQ(prefixUpperBound(""), "");
}

// The scan covers all code points from 0x80 to 0x10FFFF, over a million of them.
TEST(NamePatternTest, OnlyTheListedAsciiCharactersAreReachedByFoldingFromBeyondAscii)
{
    // The index range relies on this list being complete for the Unicode tables in use.
    QString reached;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        // Surrogate code points are skipped because they are not characters on their own and
        // cannot form a one-character string.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        for (QChar folded : foldedForSearch(QString::fromUcs4(&c, 1))) {
            if (folded.unicode() < 0x80 && !reached.contains(folded))
                reached += folded;
        }
    }
    // Each ASCII character found this way must appear in kAsciiReachedByFolding. A missing one
    // would let indexPrefix keep a character that a non-ASCII name can also match.
    for (QChar c : reached)
        EXPECT_NE(std::strchr(kAsciiReachedByFolding, c.toLatin1()), nullptr)
            << "missing: " << c.toLatin1();
}

class LikeFunctionTest : public CatalogueFixture
{
protected:
    // The search functions are registered after the base setup, on the fixture's open database, so
    // every test here can call pixlore_like in SQL.
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        registerSearchFunctions(db);
    }
};

// The SQL function takes the pattern first and the value second, and returns 1 or 0.
TEST_F(LikeFunctionTest, TheEngineFunctionMatchesAsThePatternDoes)
{
    for (const PatternCase& c : kCases) {
        const QVariant result =
            QueryValue(db, "SELECT pixlore_like(?, ?)",
                       {QString::fromUtf8(c.pattern), QString::fromUtf8(c.value)});
        EXPECT_EQ(result.toInt(), c.matches ? 1 : 0) << c.pattern << " / " << c.value;
    }
}

TEST_F(LikeFunctionTest, NullOnEitherSideGivesNull)
{
    EXPECT_TRUE(QueryValue(db, "SELECT pixlore_like(NULL, 'a')").isNull());
    EXPECT_TRUE(QueryValue(db, "SELECT pixlore_like('a', NULL)").isNull());
}

// Of the three names, "a1" and "a2" match "A%" and "b1" does not. The query must therefore yield
// exactly two rows, one read before registering again and one after.
TEST_F(LikeFunctionTest, RegisteringAgainWhileAQueryRunsKeepsTheQueryGoing)
{
    db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES (1, 0, 'v')");
    for (const char* name : {"a1", "a2", "b1"})
        db.exec("INSERT INTO Files (VolumnID, FileName) VALUES (1, ?)", {QString(name)});
    SqlQuery rows(db, "SELECT FileName FROM Files WHERE pixlore_like(?, FileName)", {"A%"});
    ASSERT_TRUE(rows.next());
    registerSearchFunctions(db);
    ASSERT_TRUE(rows.next());
    EXPECT_FALSE(rows.next());
}

} // namespace
