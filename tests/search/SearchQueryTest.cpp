/*
 * Checks how TSearch turns its criteria into an SQL query over Files and which rows Execute
 * returns. Each test fills Files through the fixture, sets criteria on a fresh TSearch and
 * compares the sorted names from find. Several tests also inspect the parameters from buildQuery
 * or the query plan. Together they pin down these rules: criteria combine so a file must meet all
 * of them; a size or date bound counts only when its condition is set; name and description
 * patterns are case-insensitive parameters with * and % as wildcards; sizes are 64-bit byte
 * counts.
 */
#include "SearchFixture.h"

#include "search/Manage_Search.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace
{

class SearchQueryTest : public SearchFixture
{
protected:
    // Each call executes the query again and drains every row into a sorted list.
    QStringList find(TSearch& search)
    {
        FileRows rows = search.Execute();
        return names(rows);
    }
    // Uses dbDateFromText, which the row test also compares against dateModified for the same
    // text.
    QDateTime at(const char* text) { return dbDateFromText(QString::fromLatin1(text)); }
};

TEST_F(SearchQueryTest, WithoutCriteriaEveryFileIsFound)
{
    addFile("a.jpg");
    addFile("b.txt");
    // A file whose volume row is gone is still a row of Files.
    db.exec("PRAGMA foreign_keys=OFF");
    // Foreign keys are off only so this row can name volume 99, which has no Volumns row.
    db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (99, 0, 'orphan.jpg')");
    const QStringList all = {"a.jpg", "b.txt", "orphan.jpg"};
    TSearch search(db);
    // Setting Any for both conditions must give the same rows as leaving them unset.
    search.SetSizeCondition(SizeCondition::Any);
    search.SetDateCondition(DateCondition::Any);
    EXPECT_EQ(find(search), all);
    // A fresh search has no criteria either.
    TSearch fresh(db);
    EXPECT_EQ(find(fresh), all);
}

TEST_F(SearchQueryTest, AFileIsFoundOnlyWhenItMeetsEveryCriterion)
{
    // Each file but the first and the last misses exactly one criterion.
    addFile({"match.jpg", 3145728, "2005-06-15 12:00:00", QString("by the sea")});
    // 3 MB is 3 × 1048576 = 3145728, so this file is one byte over and only the size keeps it out.
    addFile({"larger.jpg", 3145729, "2005-06-15 12:00:00", QString("by the sea")});
    addFile({"other.png", 1000, "2005-06-15 12:00:00", QString("by the sea")});
    addFile({"hills.jpg", 1000, "2005-06-15 12:00:00", QString("in the hills")});
    addFile({"undescribed.jpg", 1000, "2005-06-15 12:00:00", QVariant()});
    addFile({"earlier.jpg", 1000, "2004-12-31 23:59:59", QString("sea")});
    addFile({"later.jpg", 1000, "2006-01-01 00:00:00", QString("sea")});
    // This file passes every criterion despite case: .JPG matches *.jpg, SEA matches *sea*, size 0
    // is under the bound and 23:59:59 lies before the end bound.
    addFile({"last second.JPG", 0, "2005-12-31 23:59:59", QString("SEA")});
    TSearch search(db);
    search.SetDateCondition(DateCondition::Range);
    search.SetDateFrom(at("2005-01-01 00:00:00"));
    search.SetDateTo(QDateTime(QDate(2005, 12, 31), QTime(23, 59, 59, 999)));
    search.SetSizeCondition(SizeCondition::AtMost);
    search.SetSizeValue(3);
    search.SetSizeUnit(SizeUnit::Megabytes);
    search.SetDescription("*sea*");
    search.SetFileName("*.jpg");
    EXPECT_EQ(find(search), QStringList({"last second.JPG", "match.jpg"}));
}

TEST_F(SearchQueryTest, EachCriterionAloneFiltersByItselfOnly)
{
    addFile({"x", 0, "2005-06-15 12:00:00", QVariant()});
    addFile({"ax", 2048, "2005-01-01 12:00:00", QString("x")});
    addFile({"xb.jpg", 5242881, "2006-01-01 00:00:00", QString("y")});
    // Each case gets a fresh TSearch, so its result reflects that one criterion alone. all is the
    // result when nothing filters.
    const QStringList all = {"ax", "x", "xb.jpg"};
    struct Case {
        const char* what;
        std::function<void(TSearch&)> set;
        QStringList found;
    };
    const Case cases[] = {
        {"name with a leading wildcard", [](TSearch& s) { s.SetFileName("*x"); }, {"ax", "x"}},
        {"name with a fixed beginning", [](TSearch& s) { s.SetFileName("x*"); }, {"x", "xb.jpg"}},
        {"description", [](TSearch& s) { s.SetDescription("x"); }, {"ax"}},
        {"at least",
         [](TSearch& s) {
             // 2 KB is 2048 bytes and both bounds are inclusive, so ax at exactly 2048 is found
             // under at least and under at most.
             s.SetSizeCondition(SizeCondition::AtLeast);
             s.SetSizeValue(2);
             s.SetSizeUnit(SizeUnit::Kilobytes);
         },
         {"ax", "xb.jpg"}},
        {"at most",
         [](TSearch& s) {
             s.SetSizeCondition(SizeCondition::AtMost);
             s.SetSizeValue(2);
             s.SetSizeUnit(SizeUnit::Kilobytes);
         },
         {"ax", "x"}},
        {"a size without its operator",
         [](TSearch& s) {
             // A value and unit with no condition leave size unfiltered, so every file is found.
             s.SetSizeValue(5);
             s.SetSizeUnit(SizeUnit::Megabytes);
         },
         all},
        {"dates",
         [this](TSearch& s) {
             // Only ax, modified at noon on the first day, falls between the two midnights.
             s.SetDateCondition(DateCondition::Range);
             s.SetDateFrom(at("2005-01-01 00:00:00"));
             s.SetDateTo(at("2005-01-02 00:00:00"));
         },
         {"ax"}},
        {"dates without their operator",
         [this](TSearch& s) {
             s.SetDateFrom(at("2005-01-01 00:00:00"));
             s.SetDateTo(at("2005-01-02 00:00:00"));
         },
         all},
    };
    for (const Case& c : cases) {
        TSearch search(db);
        c.set(search);
        EXPECT_EQ(find(search), c.found) << c.what;
    }
}

TEST_F(SearchQueryTest, TheExampleSearchFindsJpegFilesOfAtLeast500KB)
{
    // File name "*.jpg", "At least" 500 "KB": the bound is 512000 bytes, inclusive.
    addFile({"big.jpg", 512000});
    addFile({"UPPER.JPG", 800000});
    addFile({"small.jpg", 511999});
    addFile({"big.jpg.txt", 900000});
    addFile({"big.jpeg", 900000});
    TSearch search(db);
    search.SetFileName("*.jpg");
    search.SetSizeCondition(SizeCondition::AtLeast);
    search.SetSizeValue(500);
    search.SetSizeUnit(SizeUnit::Kilobytes);
    // The name pattern reaches SQL as a parameter with * turned into %, ahead of the byte bound
    // 500 × 1024 = 512000.
    EXPECT_EQ(search.buildQuery().params, SqlParams({"%.jpg", qint64(512000)}));
    // small.jpg is one byte under the bound. big.jpg.txt and big.jpeg fail a name that must end in
    // .jpg, in any case.
    EXPECT_EQ(find(search), QStringList({"UPPER.JPG", "big.jpg"}));
}

TEST_F(SearchQueryTest, SizeBoundsAreSixtyFourBitByteCounts)
{
    addFile({"empty", 0});
    addFile({"one byte", 1});
    // Five gigabytes does not fit in 32 bits, so both stored sizes and bounds must be 64-bit.
    addFile({"five gigabytes", 5LL * 1024 * 1024 * 1024});
    addFile({"huge", 10485758951424LL});
    addFile({"one kilobyte", 1024});
    addFile({"one megabyte", 1048576});
    struct Case {
        SizeCondition condition;
        qint32 value;
        SizeUnit unit;
        qint64 bytes;
        QStringList found;
    };
    // Each bytes value is value × 1024 or × 1048576 in 64 bits. 2147483647 KB gives 2199023254528,
    // 9999999 MB gives 10485758951424 and 4096 MB gives 4294967296, one past the 32-bit unsigned
    // range.
    const Case cases[] = {
        {SizeCondition::AtMost, 0, SizeUnit::Megabytes, 0, {"empty"}},
        {SizeCondition::AtMost, 0, SizeUnit::Kilobytes, 0, {"empty"}},
        {SizeCondition::AtLeast, 9999999, SizeUnit::Megabytes, 10485758951424LL, {"huge"}},
        {SizeCondition::AtLeast,
         4096,
         SizeUnit::Megabytes,
         4294967296LL,
         {"five gigabytes", "huge"}},
        {SizeCondition::AtLeast, 2147483647, SizeUnit::Kilobytes, 2199023254528LL, {"huge"}},
        // Both bounds take in a file of exactly their size.
        {SizeCondition::AtMost,
         1,
         SizeUnit::Kilobytes,
         1024,
         {"empty", "one byte", "one kilobyte"}},
        {SizeCondition::AtLeast,
         1,
         SizeUnit::Megabytes,
         1048576,
         {"five gigabytes", "huge", "one megabyte"}},
        {SizeCondition::AtMost,
         1,
         SizeUnit::Megabytes,
         1048576,
         {"empty", "one byte", "one kilobyte", "one megabyte"}},
    };
    for (const Case& c : cases) {
        TSearch search(db);
        search.SetSizeCondition(c.condition);
        search.SetSizeValue(c.value);
        search.SetSizeUnit(c.unit);
        // With no other criterion set, the byte bound is the only parameter. The case's byte count
        // labels any failure.
        EXPECT_EQ(search.buildQuery().params, SqlParams({c.bytes})) << c.bytes;
        EXPECT_EQ(find(search), c.found) << c.bytes;
    }
}

TEST_F(SearchQueryTest, NamesMatchWholeUnlessTheyHoldAWildcard)
{
    addFile("holiday");
    addFile("Holiday.jpg");
    addFile("HOLIDAY");
    addFile("my holiday");
    addFile("Ärger.jpg");
    addFile("ärgerlich.txt");
    addFile("Aerger.jpg");
    struct Case {
        const char* pattern;
        QStringList found;
    };
    // A pattern without * or % matches the whole name, ignoring case even beyond ASCII. holiday
    // skips Holiday.jpg and my holiday, while ÄRGER.JPG finds Ärger.jpg. Aerger.jpg is not taken
    // as another spelling of it.
    const Case cases[] = {
        {"holiday", {"HOLIDAY", "holiday"}},
        {"holiday*", {"HOLIDAY", "Holiday.jpg", "holiday"}},
        {"*holiday", {"HOLIDAY", "holiday", "my holiday"}},
        {"ärger*", {"Ärger.jpg", "ärgerlich.txt"}},
        {"ÄRGER.JPG", {"Ärger.jpg"}},
        {"%.jpg", {"Aerger.jpg", "Holiday.jpg", "Ärger.jpg"}}, // a typed % is a wildcard too
    };
    for (const Case& c : cases) {
        TSearch search(db);
        // Patterns are UTF-8 in the source, so they are decoded explicitly.
        search.SetFileName(QString::fromUtf8(c.pattern));
        EXPECT_EQ(find(search), c.found) << c.pattern;
    }
}

TEST_F(SearchQueryTest, AFixedBeginningReadsARangeOfTheNameIndex)
{
    TSearch search(db);
    search.SetFileName("Holiday_2005*.jpg");
    const TSearch::Statement statement = search.buildQuery();
    // The text before the first wildcard becomes a lower-case range from holiday_2005 up to
    // holiday_2006, its last character raised by one. The full pattern follows with * as %.
    EXPECT_EQ(statement.params, SqlParams({"holiday_2005", "holiday_2006", "Holiday_2005%.jpg"}));
    search.Execute(); // makes the index
    // The plan for the same SQL and parameters must name the index, showing the range bounds are
    // used to read it.
    SqlQuery steps(db, "EXPLAIN QUERY PLAN " + statement.sql, statement.params);
    QString plan;
    while (steps.next())
        plan += steps.text("detail") + '\n';
    EXPECT_TRUE(plan.contains("FilesByNameNoCase")) << plan.toStdString();
}

TEST_F(SearchQueryTest, TheIndexRangeMissesNoNameThatFoldsIntoIt)
{
    // Names whose letters beyond ASCII fold into ASCII ones, and the usual case variants.
    const QStringList stored = {
        "SUMMER.jpg", "\u017Fummer.jpg", "\u212Aite.jpg", "kite.JPG",   "a\u037Eb", "a;b",
        "A`b",        "a\u1FEFb",        "Zebra",         "ZEBRA\u0301"};
    for (const QString& name : stored)
        addFile(name);
    struct Case {
        const char* pattern;
        QStringList found;
    };
    // Each pattern must find every name that matches it case-insensitively. That includes names
    // whose non-ASCII letters fold to the pattern's ASCII letters and so need not sort inside a
    // plain lower-case range.
    const Case cases[] = {
        {"summer*", {"SUMMER.jpg", "\u017Fummer.jpg"}},
        {"kite.jpg", {"kite.JPG", "\u212Aite.jpg"}},
        {"A;B", {"a;b", "a\u037Eb"}},
        {"a`b", {"A`b", "a\u1FEFb"}},
        {"zebra*", {"Zebra"}}, // the accent composes onto the A: ZEBRÁ is another word
        {"zebra", {"Zebra"}},
    };
    for (const Case& c : cases) {
        TSearch search(db);
        search.SetFileName(QString::fromUtf8(c.pattern));
        QStringList expected = c.found;
        // find sorts its names, so the expected list is sorted the same way before comparing.
        expected.sort();
        EXPECT_EQ(find(search), expected) << c.pattern;
    }
}

TEST_F(SearchQueryTest, PatternsWithQuotesPercentUnderscoreAndSqlAreData)
{
    addFile("O'Brien.jpg");
    addFile("O''Brien.jpg");
    addFile("100%_sure.txt");
    addFile("100 sure.txt");
    // A name shaped like an SQL statement must be stored and found as plain text.
    addFile("x'; DROP TABLE Files; --");
    addFile("a_b");
    addFile("axb");
    struct Case {
        const char* pattern;
        QStringList found;
    };
    // 100_sure.txt finding nothing and a_b not finding axb show that an underscore is literal. A
    // typed % still acts as a wildcard.
    const Case cases[] = {
        {"O'Brien*", {"O'Brien.jpg"}},
        {"x'; DROP TABLE Files; --", {"x'; DROP TABLE Files; --"}},
        {"' OR '1'='1", {}},
        {"*') OR 1=1 --", {}},
        {"a_b", {"a_b"}},
        {"100_sure.txt", {}},
        {"100%_sure.txt", {"100%_sure.txt"}},
        {"100%", {"100 sure.txt", "100%_sure.txt"}},
    };
    for (const Case& c : cases) {
        TSearch search(db);
        search.SetFileName(QString::fromUtf8(c.pattern));
        EXPECT_EQ(find(search), c.found) << c.pattern;
    }
    // All seven rows remain after every quote-bearing pattern has run.
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Files").toInt(), 7);
}

TEST_F(SearchQueryTest, DescriptionPatternSkipsFilesWithoutDescription)
{
    addFile({"a", 0, "2005-06-15 12:00:00", QString("Summer at the Sea")});
    addFile({"b", 0, "2005-06-15 12:00:00", QVariant()});
    addFile({"c", 0, "2005-06-15 12:00:00", QString("mountains")});
    TSearch search(db);
    search.SetDescription("*SEA*");
    EXPECT_EQ(find(search), QStringList({"a"}));
    // A lone * matches any description but not a missing one, so b stays out.
    search.SetDescription("*");
    EXPECT_EQ(find(search), QStringList({"a", "c"}));
}

TEST_F(SearchQueryTest, DateRangeIncludesBothBoundsToTheSecond)
{
    addFile({"before", 0, "2026-12-13 23:59:59"});
    addFile({"midnight", 0, "2026-12-14 00:00:00"});
    addFile({"noon", 0, "2026-12-14 12:00:00"});
    addFile({"last second", 0, "2026-12-14 23:59:59"});
    addFile({"after", 0, "2026-12-15 00:00:00"});
    TSearch search(db);
    search.SetDateCondition(DateCondition::Range);
    // The Search page's start values: the start of today and 23:59:59.999 of today.
    search.SetDateFrom(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    search.SetDateTo(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 999)));
    EXPECT_EQ(find(search), QStringList({"last second", "midnight", "noon"}));

    search.SetDateFrom(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    // Reversed bounds are not swapped: a range that ends before it starts finds nothing.
    search.SetDateTo(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_TRUE(find(search).isEmpty());
}

TEST_F(SearchQueryTest, AnInvalidDateBoundIsRefusedBeforeTheQueryRuns)
{
    TSearch search(db);
    search.SetDateCondition(DateCondition::Range);
    search.SetDateFrom(QDateTime());
    search.SetDateTo(QDateTime::currentDateTime());
    // Execute must throw PixloreError for the invalid start rather than return rows.
    EXPECT_THROW(search.Execute(), PixloreError);
}

TEST_F(SearchQueryTest, RowsCanBeReadAsTheyComeAndCarryTheResultColumns)
{
    for (int i = 0; i < 50; ++i)
        addFile({QStringLiteral("f%1.jpg").arg(i), i, "2005-06-15 12:00:00", QString("d"), 7});
    TSearch search(db);
    search.SetFileName("f*");
    // With the volume column requested, volumnID reads the fixture's volume 1.
    search.SetWithVolumn(true);
    auto rows = std::make_unique<FileRows>(search.Execute());
    ASSERT_TRUE(rows->next());
    EXPECT_TRUE(rows->name().startsWith('f'));
    EXPECT_EQ(rows->nameUtf8(), rows->name().toUtf8());
    // mid(1).chopped(4) strips f and .jpg, leaving the number stored as the size.
    EXPECT_EQ(rows->size(), rows->name().mid(1).chopped(4).toLongLong());
    EXPECT_GT(rows->fileID(), 0);
    EXPECT_EQ(rows->folderID(), 7);
    EXPECT_EQ(rows->volumnID(), 1);
    EXPECT_EQ(rows->type(), "type");
    EXPECT_EQ(rows->info(), "info");
    EXPECT_EQ(rows->description(), "d");
    EXPECT_EQ(rows->dateText(), "2005-06-15 12:00:00");
    EXPECT_EQ(rows->dateModified(), at("2005-06-15 12:00:00"));
    // The caller may stop early; the next search on the connection runs normally.
    rows.reset();
    // Destroying unfinished rows must free the connection; the rerun then sees all 50 files.
    EXPECT_EQ(find(search).size(), 50);
}

} // namespace
