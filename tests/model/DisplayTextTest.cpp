/*
 * Pins the texts the model shows for sizes and counts under English, German and C locales, by
 * comparing each result with a fixed string.
 */
#include "TestSupport.h"

#include "model/DisplayText.h"

namespace
{

struct SizeCase {
    qint64 bytes;
    const char* english; // en_US
    const char* german;  // de_DE
};

} // namespace

TEST(DisplayTextTest, TheBasicInfoShowsOneKilobyteMoreThanTheExactCount)
{
    // The basic info adds one to bytes/1024 and shows two decimals: 0 gives 1.00, 2048 gives 2 + 1
    // = 3.00, and 5000/1024 = 4.88 gives 5.88.
    const SizeCase cases[] = {
        {0, "1.00", "1,00"},
        {2048, "3.00", "3,00"},
        {5000, "5.88", "5,88"},
        {1048576, "1,025.00", "1.025,00"},
        {3LL * 1024 * 1024 * 1024, "3,145,729.00", "3.145.729,00"},
    };
    const QDateTime when(QDate(2005, 3, 1), QTime(10, 20, 30));
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(basicFileInfoText("Text Document", when, c.bytes,
                                    QLocale(QLocale::English, QLocale::UnitedStates)),
                  QStringLiteral("Type: Text Document Date Modified: 2005-03-01 10:20:30 Size: ") +
                      c.english + " KB");
        // German swaps the two separators, so 1048576 bytes read 1.025,00; only the size at the
        // end is checked here.
        EXPECT_TRUE(
            basicFileInfoText("x", when, c.bytes, QLocale(QLocale::German, QLocale::Germany))
                .endsWith(QStringLiteral("Size: ") + c.german + " KB"));
    }
}

TEST(DisplayTextTest, NumbersAlwaysCarryThousandsSeparatorsEvenInTheCLocale)
{
    EXPECT_EQ(numberText(1234567.891, 2, QLocale::c()), "1,234,567.89");
    EXPECT_EQ(numberText(1234567.891, 1, QLocale::c()), "1,234,567.9");
    EXPECT_EQ(numberText(1234567.891, 0, QLocale::c()), "1,234,568");
    EXPECT_EQ(numberText(999, 0, QLocale::c()), "999");
}

TEST(DisplayTextTest, CountAndSizeTextsOfTheDialogs)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(folderFileCountText(1234, 5, english), "1,234 Folders, 5 Files");
    EXPECT_EQ(folderFileCountText(0, 0, english), "0 Folders, 0 Files");
    // 1536 bytes, one and a half kilobytes, show as 2 KB, while an exact multiple such as 6 GiB
    // shows its count unchanged.
    EXPECT_EQ(kilobyteText(1536, english), "2 KB");
    EXPECT_EQ(kilobyteText(0, english), "0 KB");
    EXPECT_EQ(kilobyteText(6LL * 1024 * 1024 * 1024, english), "6,291,456 KB");
}
