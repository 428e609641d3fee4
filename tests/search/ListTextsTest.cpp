/*
 * Checks the size and date texts of the file list under a US English and a German locale, so that
 * the digit grouping and the date order are seen to follow the locale while the arithmetic and the
 * trailing blanks stay the same.
 */
#include "SearchFixture.h"

#include "search/ListTexts.h"

namespace
{

// The expected size is whole kilobytes plus one: 0 and 1023 bytes both give 1 KB, 1024 gives 2,
// 1048576 gives 1048576 / 1024 + 1 = 1025. The last case, 10485758951424 / 1024 = 10239998976,
// plus one, checks that a count past 32 bits is grouped without overflow.
TEST(ListTextsTest, SizeIsWholeKilobytesPlusOneWithSeparatorsAndTwoBlanks)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        qint64 bytes;
        const char* us;
        const char* german;
    };
    const Case cases[] = {
        {0, "1 KB  ", "1 KB  "},
        {1023, "1 KB  ", "1 KB  "},
        {1024, "2 KB  ", "2 KB  "},
        {1048576, "1,025 KB  ", "1.025 KB  "},
        {10485758951424LL, "10,239,998,977 KB  ", "10.239.998.977 KB  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileSizeText(c.bytes, us), QString::fromLatin1(c.us)) << c.bytes;
        EXPECT_EQ(fileSizeText(c.bytes, german), QString::fromLatin1(c.german)) << c.bytes;
    }
}

TEST(ListTextsTest, StoredDatesReadAsShortDateAndLongTimeWithoutZoneAndOnlyTheDateAtMidnight)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* stored;
        const char* us;
        const char* german;
    };
    // Exactly midnight drops the time part, but one second past midnight does not. An empty stored
    // text and an unreadable one both append nothing.
    const Case cases[] = {
        {"2026-12-14 23:59:59", "12/14/26 11:59:59 PM", "14.12.26 23:59:59"},
        {"2026-12-14 00:00:00", "12/14/26", "14.12.26"},
        {"2026-12-14 00:00:01", "12/14/26 12:00:01 AM", "14.12.26 00:00:01"},
        {"2026-12-15 23:59:59", "12/15/26 11:59:59 PM", "15.12.26 23:59:59"}, // both cached
        {"", "", ""},
        {"no date", "", ""},
    };
    // One maker per locale is kept across all cases, so later cases run against whatever the
    // earlier ones left behind, as the "both cached" case expects.
    ListTextMaker usTexts(us);
    ListTextMaker germanTexts(german);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QByteArray text;
        usTexts.appendDateText(text, QByteArrayView(c.stored));
        EXPECT_EQ(text, QByteArray(c.us));
        // appendDateText appends, so the buffer is emptied before the second locale writes into
        // it.
        text.clear();
        germanTexts.appendDateText(text, QByteArrayView(c.stored));
        EXPECT_EQ(text, QByteArray(c.german));
    }
}

} // namespace
