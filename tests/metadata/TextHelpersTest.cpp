// The small text tools the readers share.
#include "metadata/TextHelpers.h"

#include <gtest/gtest.h>

namespace
{

TEST(TrimBlanksTest, RemovesControlsNulsAndBlanksAtBothEndsOnly)
{
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral(" \t\r\n"), QString()},
        {QString(QChar(0)), QString()},
        {QStringLiteral("Title"), QStringLiteral("Title")},
        // A fixed-size tag slot: blanks and NULs mixed after the text.
        {QStringLiteral("Title") + QChar(0) + QChar(' ') + QChar(0), QStringLiteral("Title")},
        {QChar(0) + QStringLiteral(" \x1f"
                                   "Artist \x01"),
         QStringLiteral("Artist")},
        // Inside the text nothing is touched.
        {QStringLiteral("  a ") + QChar(0) + QStringLiteral(" b  "),
         QStringLiteral("a ") + QChar(0) + QStringLiteral(" b")},
        // Above the blank nothing is trimmed: a no-break space and DEL stay.
        {QStringLiteral("\u00a0x\x7f"), QStringLiteral("\u00a0x\x7f")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trimBlanks(c.text), c.expected) << qPrintable(c.text);
}

} // namespace
