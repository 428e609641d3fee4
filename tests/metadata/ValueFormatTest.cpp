// Value texts: formatting of the TIFF field types, legends, printable cuts, the label rule
// and the EXIF/GPS value decoders.
#include "metadata/ValueFormat.h"
#include "MetadataTestHelpers.h"
#include "metadata/ExifDecoders.h"
#include "metadata/ExifTagTables.h"
#include "metadata/TextHelpers.h"

#include <gtest/gtest.h>

namespace
{

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// One FormatValue input: the raw bytes, the TIFF field type number, the byte order, a legend of
// key:text items, and a pattern.
struct FormatCase {
    const char* what;
    QByteArray bytes;
    int format;
    bool bigEndian;
    const char* legend;
    const char* pattern;
    const char* expected;
};

TEST(FormatValueTest, MakesTheStoredTextOfEachFieldType)
{
    // Worked values: 0x21D/0x64 = 541/100 gives 5.41, padded to width five; 0x2D/8 = 5.625 rounds
    // to 5.63; 0x1C/0x0A = 2.8. Signed shorts show their bits as unsigned, while signed longs and
    // rationals keep the sign. A legend written with ", " finds only its first key.
    const FormatCase cases[] = {
        {"rational kept unreduced", hex("0000000a00000258"), 5, true, "", "%s sec", "10/600 sec"},
        {"SSHORT -1 without sign extension", hex("ffff"), 8, false, "", "", "65535"},
        {"SLONG -1 keeps its sign", hex("ffffffff"), 9, false, "", "", "-1"},
        {"SRATIONAL -1/3", hex("ffffffff03000000"), 10, false, "", "", "-1/3"},
        {"legend hit", hex("0600"), 3, false,
         "1:Normal,3:Rotated 180\xB0,6:CounterClockwise 90\xB0,8:Clockwise 90\xB0", "",
         "CounterClockwise 90\xB0"},
        {"legend miss is empty", hex("0500"), 3, false, "1:Normal,3:Rotated 180\xB0", "", ""},
        {"legend with ', ' matches only its first item", hex("0200"), 3, false,
         "1:Monochrome, 2:RGB, 6:YCbCr", "", ""},
        {"first item of a ', ' legend", hex("0100"), 3, false, "1:Monochrome, 2:RGB", "",
         "Monochrome"},
        {"FLOAT", hex("0000803f"), 11, false, "", "", "-9999.99"},
        {"DOUBLE", hex("000000000000f03f"), 12, false, "", "", "-9999.99"},
        {"several components", hex("01000200"), 3, false, "", "", "1, 2"},
        {"padded two decimals", hex("1d02000064000000"), 5, false, "", "%5.2f mm", " 5.41 mm"},
        {"one decimal", hex("1c0000000a000000"), 5, false, "", "F%0.1f", "F2.8"},
        {"half rounds up on the decimal digits", hex("2d00000008000000"), 5, false, "", "%5.2f",
         " 5.63"},
        {"no whole component gives empty text", hex("01"), 3, false, "", "", ""},
        {"pattern applies to empty text", hex(""), 5, false, "", "%s sec", " sec"},
        {"unknown type", hex("01020304"), 13, false, "", "", "0"},
        {"ASCII through the formatter", hex("41"), 2, false, "", "", "?"},
        {"big-endian short", hex("0102"), 3, true, "", "", "258"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatValue(c.bytes, c.format, ansiToString(c.legend), ansiToString(c.pattern),
                              {c.bigEndian, QLatin1Char('.')}),
                  ansiToString(c.expected))
            << c.what;
    }
}

TEST(FormatValueTest, FormatsAtMost128Components)
{
    // 300 bytes of type 1 are one component each, but only 128 are formatted, which gives 127
    // separating commas.
    const QString text = FormatValue(QByteArray(300, '\1'), 1, {}, {}, {});
    EXPECT_EQ(text.count(QLatin1Char(',')), 127);
}

TEST(FormatValueTest, UsesTheGivenDecimalSeparator)
{
    // The given separator takes the point's place in fixed-decimal patterns, so 541/100 becomes
    // 5,41.
    EXPECT_EQ(FormatValue(hex("1d02000064000000"), 5, {}, QStringLiteral("%5.2f mm"),
                          {false, QLatin1Char(',')}),
              QStringLiteral(" 5,41 mm"));
}

TEST(NumericValueTest, ReadsIntegersOverAllBytesAndTheFirstRational)
{
    EXPECT_EQ(NumericValue(hex("0100"), 3, false), 1);
    EXPECT_EQ(NumericValue(hex("0001"), 3, true), 1);
    // Integer types read all bytes as one number, so 01 00 02 00 little-endian gives 0x00020001,
    // not the first SHORT. A rational gives its first value, such as 28/10 = 2.8, or 0 for a zero
    // denominator. FLOAT and ASCII give 0.
    EXPECT_EQ(NumericValue(hex("01000200"), 3, false), 0x00020001);
    EXPECT_EQ(NumericValue(hex("1c0000000a000000"), 5, false), 2.8);
    EXPECT_EQ(NumericValue(hex("1c00000000000000"), 5, false), 0);
    EXPECT_EQ(NumericValue(hex("0000803f"), 11, false), 0);
    EXPECT_EQ(NumericValue(hex("41"), 2, false), 0);
}

TEST(BytesToIntTest, KeepsTheLow32BitsWithoutSignExtension)
{
    EXPECT_EQ(BytesToInt(hex("ff"), false), 255);
    EXPECT_EQ(BytesToInt(hex("ffff"), false), 65535);
    EXPECT_EQ(BytesToInt(hex("ffffffff"), true), -1);
    // Of five big-endian bytes only the low four, 02 03 04 05, are kept. FF FF stays 65535, while
    // four FF bytes fill the int and read -1.
    EXPECT_EQ(BytesToInt(hex("0102030405"), true), 0x02030405);
    EXPECT_EQ(BytesToInt({}, true), 0);
}

TEST(LegendLookupTest, FindsKeysBetweenCommas)
{
    // Items split at commas and keys end at a colon. The searched key is trimmed; 0=Normal has no
    // colon, so there is no key 0; and the text after 1: keeps its trailing semicolon.
    const QString legend = QStringLiteral("0:Auto,1:Manual,10:Flash");
    EXPECT_EQ(LegendLookup(legend, QStringLiteral("1")), QStringLiteral("Manual"));
    EXPECT_EQ(LegendLookup(legend, QStringLiteral(" 10 ")), QStringLiteral("Flash"));
    EXPECT_EQ(LegendLookup(legend, QStringLiteral("0")), QStringLiteral("Auto"));
    EXPECT_EQ(LegendLookup(legend, QStringLiteral("2")), QString());
    EXPECT_EQ(LegendLookup(QStringLiteral("0=Normal,1:Macro;"), QStringLiteral("0")), QString());
    EXPECT_EQ(LegendLookup(QStringLiteral("0=Normal,1:Macro;"), QStringLiteral("1")),
              QStringLiteral("Macro;"));
}

TEST(PrintableTest, CutsTo50CharactersAndShowsControlsAsDots)
{
    EXPECT_EQ(Printable(QString(60, QLatin1Char('x'))).size(), 50);
    EXPECT_EQ(Printable(ansiToString(QByteArray("ab\0c\x1f", 5))), QStringLiteral("ab.c."));
}

TEST(LabelRuleTest, PutsABlankBeforeCapitalsThatFollowNonCapitals)
{
    // A blank goes in only where a capital follows a non-capital. So O and S stay together in
    // ISOSpeed, T4Options splits after the digit, and YCbCr splits between b and C.
    const std::pair<const char*, const char*> cases[] = {
        {"ExposureTime", "Exposure Time"},
        {"ISOSpeedRatings", "ISOSpeed Ratings"},
        {"FNumber", "FNumber"},
        {"GPSDOP", "GPSDOP"},
        {"YCbCrPositioning", "YCb Cr Positioning"},
        {"T4Options", "T4 Options"},
        {"exposure", "exposure"},
    };
    for (const auto& [name, label] : cases)
        EXPECT_EQ(labelFromName(QLatin1String(name)), QLatin1String(label)) << name;
}

TEST(TagTablesTest, HoldTheRowsInSearchOrder)
{
    struct NamedRow {
        bool gps;
        uint16_t tag;
        const char* name;
    };
    // The ends of each table and rows whose names are not what the tag usually goes by.
    const NamedRow rows[] = {
        {false, 0x0001, "InteroperabilityIndex"},
        {false, 0x000B, "ACDComment"},
        {false, 0x9210, "FocalPlaneResolutionUnit"},
        {false, 0xA420, "ImageUniqueID"},
        {true, 0, "GPSVersionID"},
        {true, 23, "GPSDestBearingkRef"},
        {true, 30, "GPSDifferential"},
    };
    // Each row is found by its tag in the given table, and its name must match letter for letter,
    // GPSDestBearingkRef included.
    for (const NamedRow& r : rows) {
        const TagRow* row = findTagRow(r.gps ? gpsTagTable() : mainTagTable(), r.tag);
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_STREQ(row->name, r.name);
    }
    // Each table starts and ends with its named rows.
    EXPECT_STREQ(mainTagTable().rows[0].name, "InteroperabilityIndex");
    EXPECT_STREQ(gpsTagTable().rows[0].name, "GPSVersionID");
    // Tags past either table's last row, 0xA421 and 31, find nothing, and so do 0xC612 and 0 in
    // the main table.
    EXPECT_EQ(findTagRow(mainTagTable(), 0xA421), nullptr);
    EXPECT_EQ(findTagRow(gpsTagTable(), 31), nullptr);
    EXPECT_STREQ(mainTagTable().rows[mainTagTable().count - 1].name, "ImageUniqueID");
    EXPECT_STREQ(gpsTagTable().rows[gpsTagTable().count - 1].name, "GPSDifferential");
    EXPECT_EQ(findTagRow(mainTagTable(), 0xC612), nullptr);
    EXPECT_EQ(findTagRow(mainTagTable(), 0), nullptr);
    // exifEntryFromRow gives these rows the labels shown, keeping the digits, the lower-case mm
    // and the slash.
    EXPECT_EQ(exifEntryFromRow(*findTagRow(mainTagTable(), 0xA405)).Label,
              QStringLiteral("Focal Length in 35mm Film"));
    EXPECT_EQ(exifEntryFromRow(*findTagRow(mainTagTable(), 0x83BB)).Label,
              QStringLiteral("IPTC/NAA"));
}

TEST(FormatFixedTest, RoundsHalfAwayFromZeroOnDecimalDigits)
{
    const QChar dot = QLatin1Char('.');
    // As a double, 2675/1000 is just below 2.675, yet it rounds to 2.68 because rounding works on
    // the decimal digits. Width 5 pads to " 2.68", while 135.00 goes past the width rather than
    // being cut.
    EXPECT_EQ(formatFixed(2675.0 / 1000, 5, 2, dot), QStringLiteral(" 2.68"));
    EXPECT_EQ(formatFixed(16.608, 5, 2, dot), QStringLiteral("16.61"));
    EXPECT_EQ(formatFixed(135, 5, 2, dot), QStringLiteral("135.00"));
    EXPECT_EQ(formatFixed(46.5, 0, 0, dot), QStringLiteral("47"));
    // Halves round away from zero, so -0.5 gives -1, and 999.996 carries into 1000.00.
    EXPECT_EQ(formatFixed(-0.5, 0, 0, dot), QStringLiteral("-1"));
    EXPECT_EQ(formatFixed(0.0001, 0, 2, dot), QStringLiteral("0.00"));
    EXPECT_EQ(formatFixed(999.996, 0, 2, dot), QStringLiteral("1000.00"));
}

struct DecoderCase {
    const char* what;
    Decoder decoder;
    QString text;
    QString expected;
};

TEST(ExifDecodersTest, RewriteTheValueTexts)
{
    // Shutter: 5906/1000 = 5.906 gives 2^-5.906 ≈ 0.0167 s, about 1/60; -1 gives 2 s; a text
    // without a slash reads as 0, as readFraction shows, and gives 1 s. Flash 13 has bit 0 set
    // (on), bits 1-2 equal to 2 (no strobe return) and bits 3-4 equal to 1 (forced). 25 has bits
    // 3-4 equal to 3 (auto mode), and in 3 bits 1-2 equal 1, shown as UNKNOWN.
    const DecoderCase cases[] = {
        {"components", decodeComponents, ansiToString(QByteArray("\"\1\2\3\"", 5)),
         QStringLiteral("YCbCr")},
        {"components RGB", decodeComponents, ansiToString(QByteArray("\"\4\5\6\"", 5)),
         QStringLiteral("RGB")},
        {"shutter speed", decodeShutterSpeed, QStringLiteral("5906/1000"),
         QStringLiteral("0.0167 sec (1/60)")},
        {"long shutter", decodeShutterSpeed, QStringLiteral("-1/1"), QStringLiteral("2.0000 sec")},
        {"shutter text without a slash", decodeShutterSpeed, QStringLiteral("7"),
         QStringLiteral("1.0000 sec")},
        {"flash 25", decodeFlash, QStringLiteral("25"), QStringLiteral("On, auto mode")},
        {"flash 16", decodeFlash, QStringLiteral("16"), QStringLiteral("Off, surpressed")},
        {"flash all bits", decodeFlash, QStringLiteral("127"),
         QStringLiteral("On, strobe return, auto mode, no flash function, red-eye reduction")},
        {"flash return bits", decodeFlash, QStringLiteral("13"),
         QStringLiteral("On, no strobe return, forced")},
        {"flash unknown return", decodeFlash, QStringLiteral("3"), QStringLiteral("On, UNKNOWN")},
        {"user comment", decodeUserComment, QStringLiteral("\"ASCII\0\0\0Hello\""),
         QStringLiteral("\0Hello\"")},
        {"16-bit text", decodeUnicodeText, QStringLiteral("72, 0, 105, 0, 0, 0"),
         QStringLiteral("Hi")},
        {"16-bit text ignores the last field", decodeUnicodeText, QStringLiteral("72, 0, 105"),
         QStringLiteral("H")},
        {"gps degrees from decimal minutes", decodeGpsDegrees,
         QStringLiteral("37/1, 4758/100, 0/1"), QStringLiteral("37 Degrees 47 Minutes 35 Seconds")},
        {"gps degrees", decodeGpsDegrees, QStringLiteral("52/1, 30/1, 2937/100"),
         QStringLiteral("52 Degrees 30 Minutes 29 Seconds")},
        {"gps time", decodeGpsTime, QStringLiteral("14/1, 5/1, 9/1"), QStringLiteral("14:5:9")},
        {"gps time from a short text", decodeGpsTime, QStringLiteral("14/1"),
         QStringLiteral("14:0:0")},
    };
    // The user comment loses its first eight characters (quote, ASCII, two NULs), which leaves the
    // third NUL. The 16-bit text takes the numbers in pairs, low byte first: 72,0 gives H and
    // 105,0 gives i. An unpaired last number is dropped. 4758/100 = 47.58 minutes gives 47 minutes
    // and 0.58 x 60 = 34.8, shown as 35 seconds. Missing time fields read as 0.
    for (const DecoderCase& c : cases) {
        DecoderContext context;
        EXPECT_EQ(c.decoder(c.text, context), c.expected) << c.what;
    }
}

TEST(ExifDecodersTest, FlashRaisesAParseErrorOnATextThatIsNotANumber)
{
    DecoderContext context;
    EXPECT_THROW(decodeFlash(QStringLiteral("16, 0"), context), ParseError);
    EXPECT_THROW(decodeFlash(QString(), context), ParseError);
}

TEST(ReadFractionTest, ReadsWholeAndFractionParts)
{
    EXPECT_DOUBLE_EQ(readFraction(QStringLiteral(" 5906/1000 ")), 5.906);
    // A whole number before a blank is added, so 2 + 1/2 = 2.5. A zero denominator, a non-numeric
    // part or a missing slash gives 0.
    EXPECT_DOUBLE_EQ(readFraction(QStringLiteral("2 1/2")), 2.5);
    EXPECT_EQ(readFraction(QStringLiteral("1/0")), 0);
    EXPECT_EQ(readFraction(QStringLiteral("a/2")), 0);
    EXPECT_EQ(readFraction(QStringLiteral("12")), 0);
}

} // namespace
