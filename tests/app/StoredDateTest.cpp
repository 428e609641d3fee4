#include "app/StoredDate.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace
{

QDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

TEST(StoredDateTest, ADateIsWrittenInTheStoredFormAndReadBack)
{
    const struct {
        QDateTime when;
        const char* text;
    } cases[] = {
        {at(2005, 6, 15, 12, 0, 0), "2005-06-15 12:00:00"},
        {at(1999, 12, 31, 23, 59, 59), "1999-12-31 23:59:59"},
        {at(1, 1, 1, 0, 0, 0), "0001-01-01 00:00:00"},
        {at(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dbDateText(c.when), QLatin1String(c.text));
        EXPECT_EQ(dbDateFromText(QString::fromLatin1(c.text)), c.when) << c.text;
        StoredDateParts parts;
        ASSERT_TRUE(readStoredDate(QByteArrayView(c.text), parts)) << c.text;
        EXPECT_EQ(QDateTime(parts.date(), parts.time()), c.when) << c.text;
    }
    // Milliseconds are not stored.
    EXPECT_EQ(dbDateText(at(2005, 6, 15, 12, 0, 0).addMSecs(999)), "2005-06-15 12:00:00");
    EXPECT_TRUE(dbDateText(QDateTime()).isEmpty());
}

TEST(StoredDateTest, TextsThatAreNotAStoredDateReadAsNone)
{
    for (const char* text : {"", "2005-06-15", "2005-06-15T12:00:00", "2005/06/15 12:00:00",
                             "20o5-06-15 12:00:00", "holiday"}) {
        EXPECT_FALSE(dbDateFromText(QString::fromLatin1(text)).isValid()) << text;
        EXPECT_EQ(storedDateStamp(QString::fromLatin1(text)), -1) << text;
        StoredDateParts parts;
        EXPECT_FALSE(readStoredDate(QByteArrayView(text), parts)) << text;
    }
    // The stored form with fields that make no date.
    for (const char* text : {"2005-13-15 12:00:00", "2005-02-30 12:00:00", "2005-06-15 24:00:00"})
        EXPECT_FALSE(dbDateFromText(QString::fromLatin1(text)).isValid()) << text;
}

TEST(StoredDateTest, AStampOrdersAsTheDatesDoAndGivesTheDateBack)
{
    const qint64 earlier = storedDateStamp(u"2005-06-15 09:30:00");
    const qint64 later = storedDateStamp(u"2005-06-15 10:00:00");
    EXPECT_EQ(earlier, 20050615093000);
    EXPECT_LT(earlier, later);
    EXPECT_LT(later, storedDateStamp(u"2006-01-01 00:00:00"));
    EXPECT_EQ(dateOfStoredStamp(earlier), at(2005, 6, 15, 9, 30, 0));
    EXPECT_FALSE(dateOfStoredStamp(-1).isValid());
    // A longer text is read by its first 19 characters.
    EXPECT_EQ(storedDateStamp(u"2005-06-15 09:30:00.250"), earlier);
}

TEST(StoredDateTest, ABrokenDownTimeIsWrittenAsADateTimeIs)
{
    std::tm local{};
    local.tm_year = 2005 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 7;
    local.tm_min = 4;
    local.tm_sec = 3;
    char buffer[20];
    EXPECT_EQ(storedDateText(local, buffer), dbDateText(at(2005, 6, 15, 7, 4, 3)));
    local.tm_year = 10000 - 1900;
    EXPECT_TRUE(storedDateText(local, buffer).isEmpty());
}

} // namespace
