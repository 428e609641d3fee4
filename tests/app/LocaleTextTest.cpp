// The locale of the program's texts and its date-and-time text.
#include "app/LocaleText.h"

#include <gtest/gtest.h>

namespace
{

TEST(LocaleTextTest, DateAndTimeLeaveOutTheTimeOnlyAtExactlyMidnight)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDate day(2026, 12, 14);
    struct Case {
        QDateTime when;
        const char* us;
        const char* german;
    };
    const Case cases[] = {
        {QDateTime(day, QTime(23, 59, 59)), "12/14/26 11:59:59 PM", "14.12.26 23:59:59"},
        {QDateTime(day, QTime(0, 0)), "12/14/26", "14.12.26"},
        {QDateTime(day, QTime(0, 0, 1)), "12/14/26 12:00:01 AM", "14.12.26 00:00:01"},
        // Half a second past midnight is not midnight; the text shows whole seconds.
        {QDateTime(day, QTime(0, 0, 0, 500)), "12/14/26 12:00:00 AM", "14.12.26 00:00:00"},
        {QDateTime(day, QTime(12, 0)), "12/14/26 12:00:00 PM", "14.12.26 12:00:00"},
        // No time zone in the text, also for a moment that carries one.
        {QDateTime(day, QTime(8, 5, 9), Qt::UTC), "12/14/26 8:05:09 AM", "14.12.26 08:05:09"},
        {QDateTime(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        EXPECT_EQ(dateTimeText(c.when, us), QString::fromLatin1(c.us));
        EXPECT_EQ(dateTimeText(c.when, german), QString::fromLatin1(c.german));
    }
}

TEST(LocaleTextTest, TheDisplayLocaleIsTheDefaultOneWithThousandsSeparators)
{
    EXPECT_EQ(displayLocale().name(), QLocale::system().name());
    EXPECT_FALSE(displayLocale().numberOptions() & QLocale::OmitGroupSeparator);
    EXPECT_EQ(shortDateText(QDate(2005, 1, 1)),
              QLocale::system().toString(QDate(2005, 1, 1), QLocale::ShortFormat));

    // A default the program sets is followed, also after the locale was made once.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(displayLocale().name(), "de_DE");
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5))), "02.01.05 03:04:05");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(displayLocale().toString(1234567), "1,234,567");
    QLocale::setDefault(QLocale::system());
    EXPECT_EQ(displayLocale().name(), QLocale::system().name());
}

} // namespace
