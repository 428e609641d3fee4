/*
 * Checks the naming helpers an export relies on. safeEntryName turns any catalogue name into a
 * single directory entry of at most 255 UTF-8 bytes. EntryNames hands out names that never repeat
 * within one directory. htmlText and urlElement make texts and links for the pages.
 */
#include "ExportFixture.h"

#include "export/ExportNames.h"

namespace
{

TEST(ExportNamesTest, SafeNamesAreSingleEntriesOfLegalLength)
{
    struct Case {
        QString name;
        QString safe;
    };
    // Only a name made wholly of dots is replaced dot by dot. Slashes, control characters and
    // FAT-forbidden characters become underscores, as do dots and blanks at the end, while dots
    // and blanks inside or in front stay.
    const Case cases[] = {
        {"Photos", "Photos"},
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"...", "___"},
        {"../x", ".._x"},
        {"a/b/c", "a_b_c"},
        {"/", "_"},
        {QString("a") + QChar(0) + "b", "a_b"},
        {".hidden", ".hidden"},
        // What FAT and exFAT refuse, or drop from the end of a name.
        {"a\\b", "a_b"},
        {"2005: \"Rome\" <best>|*?", "2005_ _Rome_ _best____"},
        {"tab\there\x7F", "tab_here_"},
        {"ends with dots..", "ends with dots__"},
        {"ends with a blank ", "ends with a blank_"},
        {". . x", ". . x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeEntryName(c.name), c.safe) << c.name.toStdString();

    // 255 bytes at most, cut between characters.
    EXPECT_EQ(safeEntryName(QString(300, 'a')).size(), 255);
    // ä takes 2 UTF-8 bytes, so 127 fit in 254 bytes, and a 128th would make 256.
    const QString umlauts = safeEntryName(QString(200, QChar(0xE4))); // 2 bytes each
    EXPECT_EQ(umlauts, QString(127, QChar(0xE4)));
    // At 4 bytes each, 63 emoji make 252 bytes, and the cut falls between characters, never inside
    // a surrogate pair.
    const QString emoji = safeEntryName(QString::fromUtf8("😀").repeated(100)); // 4 bytes each
    EXPECT_EQ(emoji, QString::fromUtf8("😀").repeated(63));
}

TEST(ExportNamesTest, ClaimedNamesNeverRepeatInOneDirectory)
{
    // index.htm is taken from the start, so no entry can take the page's name.
    EntryNames names{"index.htm"};
    EXPECT_EQ(names.claim("a.jpg"), "a.jpg");
    EXPECT_EQ(names.claim("a.jpg"), "a_2.jpg");
    EXPECT_EQ(names.claim("a.jpg"), "a_3.jpg");
    EXPECT_EQ(names.claim("a_2.jpg"), "a_2_2.jpg");
    EXPECT_EQ(names.claim("index.htm"), "index_2.htm");
    // Letter case does not make a name different.
    EXPECT_EQ(names.claim("INDEX.HTM"), "INDEX_3.HTM");
    EXPECT_EQ(names.claim("Photos"), "Photos");
    EXPECT_EQ(names.claim("photos"), "photos_2");
    EXPECT_EQ(names.claim(QString::fromUtf8("Ärger")), QString::fromUtf8("Ärger"));
    EXPECT_EQ(names.claim(QString::fromUtf8("ärger")), QString::fromUtf8("ärger_2"));
    // A leading dot is no extension, so the number goes at the very end.
    EXPECT_EQ(names.claim(".profile"), ".profile");
    EXPECT_EQ(names.claim(".profile"), ".profile_2");
    // 251 x's and .jpg make exactly 255 bytes, so the second claim must shorten the stem to fit
    // _2.jpg.
    const QString longName = QString(251, 'x') + ".jpg";
    EXPECT_EQ(names.claim(longName), longName);
    const QString second = names.claim(longName);
    EXPECT_NE(second, longName);
    EXPECT_LE(second.toUtf8().size(), 255);
    EXPECT_TRUE(second.endsWith("_2.jpg"));
}

TEST(ExportNamesTest, TextsAreEscapedToAsciiAndLinksPercentEncoded)
{
    EXPECT_EQ(htmlText("Tom & Jerry <\"1\">"), "Tom &amp; Jerry &lt;&quot;1&quot;&gt;");
    // The apostrophe and the percent sign pass through unchanged.
    EXPECT_EQ(htmlText("it's 5%"), "it's 5%");
    // Each non-ASCII character becomes a decimal reference to its code point, and the emoji
    // becomes one reference, not two.
    EXPECT_EQ(htmlText("Ärger 日本 😀"), "&#196;rger &#26085;&#26412; &#128512;");
    EXPECT_EQ(urlElement("Tom & Jerry.jpg"), "Tom%20%26%20Jerry.jpg");
    EXPECT_EQ(urlElement("a#b?c%d\"<>'"), "a%23b%3Fc%25d%22%3C%3E%27");
    // Letters, digits and - _ . ~ stay as they are; anything else is percent-encoded byte by byte
    // from UTF-8.
    EXPECT_EQ(urlElement("Ärger-1_x.~"), "%C3%84rger-1_x.~");
}

} // namespace
