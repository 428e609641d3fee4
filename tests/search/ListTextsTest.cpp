#include "SearchFixture.h"

#include "search/ListTexts.h"

namespace
{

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

TEST(ListTextsTest, DateIsShortDateAndLongTimeWithoutZoneAndOnlyTheDateAtMidnight)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDateTime afternoon(QDate(2026, 12, 14), QTime(23, 59, 59));
    const QDateTime midnight(QDate(2026, 12, 14), QTime(0, 0));
    EXPECT_EQ(fileDateText(afternoon, us), "12/14/26 11:59:59 PM");
    EXPECT_EQ(fileDateText(midnight, us), "12/14/26");
    EXPECT_EQ(fileDateText(afternoon, german), "14.12.26 23:59:59");
    EXPECT_EQ(fileDateText(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1)), german),
              "14.12.26 00:00:01");
    EXPECT_EQ(fileDateText(QDateTime(), us), "");
}

} // namespace
