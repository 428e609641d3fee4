// Maker notes: layout choice by make, tables and legends as stored, the Canon decoders, the
// Fujifilm byte order, and errors that end only the maker-note walk.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"
#include "metadata/MakerDecoders.h"

#include <QtConcurrent/QtConcurrentMap>

#include <functional>

#include <gtest/gtest.h>

namespace
{

QByteArray le16(uint16_t v)
{
    return TiffBuilder(false).u16(v);
}

QByteArray shorts(bool bigEndian, const std::vector<uint16_t>& values)
{
    TiffBuilder order(bigEndian);
    QByteArray out;
    for (uint16_t v : values)
        out += order.u16(v);
    return out;
}

struct Camera {
    QByteArray make;
    QByteArray model = "MODEL";
    QByteArray exifVersion = "0220"; // empty: no ExifVersion tag
    bool bigEndian = false;
    QString fileName = QStringLiteral("a.jpg");
};

// A camera file whose EXIF directory holds the maker note that makeNote builds; makeNote
// is told the TIFF offset of the note (offsets in most maker notes count from the EXIF
// data's TIFF header).
QByteArray cameraFile(const Camera& camera, int noteSize,
                      const std::function<QByteArray(uint32_t)>& makeNote)
{
    TiffBuilder tiff(camera.bigEndian);
    const int exif = tiff.addIfd();
    tiff.addAscii(0, 0x010F, camera.make);
    tiff.addAscii(0, 0x0110, camera.model);
    tiff.addPointer(0, 0x8769, exif);
    if (!camera.exifVersion.isEmpty())
        tiff.addUndefined(exif, 0x9000, camera.exifVersion);
    tiff.addUndefined(exif, 0x927C, QByteArray(noteSize, '\0'));
    tiff.addShort(exif, 0xA002, 640);
    const int noteEntry = tiff.entryCount(exif) - 2;
    const QByteArray note = makeNote(tiff.valueOffsetOf(exif, noteEntry));
    EXPECT_EQ(note.size(), noteSize);
    tiff.setValue(exif, noteEntry, note);
    if (camera.fileName.endsWith(QLatin1String(".nef")))
        return tiff.build();
    return jpegFile({exifApp1(tiff.build())});
}

std::unique_ptr<TimgData> readCamera(const Camera& camera, int noteSize,
                                     const std::function<QByteArray(uint32_t)>& makeNote)
{
    return readBytes(cameraFile(camera, noteSize, makeNote), camera.fileName);
}

// "TagName=Text" of the maker-note entries.
QStringList makerEntries(const TimgData& data)
{
    QStringList list;
    for (const TTagEntry& e : data.Exif()->Entries()) {
        if (e.Origin == 1)
            list << e.TagName + QLatin1Char('=') + e.Text;
    }
    return list;
}

// Nikon notes (tag 0x0000 rows, like Fujifilm's Version, never enter the list): tag 0x0004 means
// Quality in both tables, but only the type 1 table has a legend for ColorMode (0x0004 there):
// Quality 1 -> "Vga Basic" in type 1.
QByteArray nikonNewLayout(bool bigEndian)
{
    const QByteArray header =
        QByteArray("Nikon\0\2\x10\0\0", 10) +
        (bigEndian ? QByteArray("MM\0*\0\0\0\x08", 8) : QByteArray("II*\0\x08\0\0\0", 8));
    return header + ifdBlob(bigEndian,
                            {{0x0004, 2, 8, QByteArray("FINE   \0", 8)},
                             {0x0003, 3, 1, shorts(bigEndian, {1})}},
                            8);
}

TEST(MakerNoteTest, ChoosesTheNikonLayout)
{
    struct Case {
        const char* what;
        Camera camera;
        std::function<QByteArray(uint32_t)> note;
        int size;
        QStringList expected;
    };
    const int newSize = nikonNewLayout(false).size();
    const auto type1 = [](uint32_t at) {
        return QByteArray("Nikon\0\1\0", 8) + ifdBlob(false,
                                                      {{0x0003, 3, 1, le16(6)},
                                                       {0x0004, 3, 1, le16(2)},
                                                       {0x0008, 2, 8, QByteArray("AF-S   \0", 8)}},
                                                      at + 8);
    };
    const auto oldLayout = [](uint32_t at) {
        return ifdBlob(false, {{0x0004, 2, 8, QByteArray("NORMAL \0", 8)}, {0x0003, 3, 1, le16(2)}},
                       at);
    };
    const int type1Size = type1(0).size();
    const int oldSize = oldLayout(0).size();
    const Case cases[] = {
        {"ExifVersion above 0210: new layout",
         {"NIKON CORPORATION", "NIKON D70", "0220"},
         [](uint32_t) { return nikonNewLayout(false); },
         newSize,
         {"Quality=\"FINE   \"", "ColorMode=1"}},
        {"new layout keeps its own byte order",
         {"NIKON", "E5700", "0221", true},
         [](uint32_t) { return nikonNewLayout(true); },
         newSize,
         {"Quality=\"FINE   \"", "ColorMode=1"}},
        {"ExifVersion 0200 and a Nikon header: type 1",
         {"NIKON", "E950", "0200"},
         type1,
         type1Size,
         {"Quality=SXGA Fine10:2 Mpixel Basic", "ColorMode=Monochrome", "Focus=\"AF-S   \""}},
        {"ExifVersion 0200 without header: types 2 and 3 at the start",
         {"Nikon", "E700", "0200"},
         oldLayout,
         oldSize,
         {"Quality=\"NORMAL \"", "ColorMode=2"}},
        {"NEF without ExifVersion, model NIKON D70: new layout",
         {"NIKON CORPORATION", "NIKON D70", "", false, QStringLiteral("a.nef")},
         [](uint32_t) { return nikonNewLayout(false); },
         newSize,
         {"Quality=\"FINE   \"", "ColorMode=1"}},
    };
    for (const Case& c : cases) {
        auto data = readCamera(c.camera, c.size, c.note);
        EXPECT_EQ(data->StatusText, QStringLiteral("<none>")) << c.what;
        EXPECT_EQ(makerEntries(*data), c.expected) << c.what;
    }
}

TEST(MakerNoteTest, TakesTheTableByTheFirstFiveLettersOfTheMake)
{
    struct Case {
        const char* make;
        const char* header; // maker header before the directory
        QStringList expected;
    };
    // Each directory: tag 0x0201 (SHORT 2) and tag 0x0002 (SHORT 3), read in every table.
    const Case cases[] = {
        {"OLYMPUS OPTICAL CO.,LTD", "OLYMP\0\1\0", {"JpegQual=HQ"}},
        {"SEIKO EPSON CORP.", "SEIKO\0\1\0", {"JpegQuality=2"}},
        {"SANYO Electric Co.,Ltd.", "SANYO\0\1\0", {"JpegQuality=2"}},
        {"CASIO", "", {"Quality=Fine"}},
        {"Minolta Co., Ltd.", "", {}},
        {"KONICA MINOLTA", "", {}},
        {"Pentax", "", {}},
    };
    for (const Case& c : cases) {
        const QByteArray header(c.header, qstrlen(c.header) ? 8 : 0);
        const auto note = [&](uint32_t at) {
            return header + ifdBlob(false, {{0x0201, 3, 1, le16(2)}, {0x0002, 3, 1, le16(3)}},
                                    at + header.size());
        };
        auto data = readCamera({c.make}, note(0).size(), note);
        EXPECT_EQ(makerEntries(*data), c.expected) << c.make;
    }
}

TEST(MakerNoteTest, OlympusMacroLegendMatchesOnlyItsSecondItem)
{
    for (const auto& [value, expected] :
         std::vector<std::pair<uint16_t, const char*>>{{0, ""}, {1, "Macro;"}}) {
        const auto note = [&](uint32_t at) {
            return QByteArray("OLYMP\0\1\0", 8) +
                   ifdBlob(false, {{0x0202, 3, 1, le16(value)}}, at + 8);
        };
        auto data = readCamera({"OLYMPUS"}, note(0).size(), note);
        EXPECT_EQ(makerEntries(*data), QStringList{QStringLiteral("Macro=") + expected});
    }
}

TEST(MakerNoteTest, ReadsFujifilmNotesLittleEndianWithOffsetsFromTheirStart)
{
    for (bool bigEndian : {false, true}) {
        const auto note = [](uint32_t) {
            return QByteArray("FUJIFILM\x0c\0\0\0", 12) +
                   ifdBlob(false,
                           {{0x0000, 7, 4, "0130"},
                            {0x1001, 3, 1, le16(3)},
                            {0x1000, 2, 8, QByteArray("NORMAL \0", 8)},
                            {0x1032, 3, 1, le16(1)}},
                           12);
        };
        auto data = readCamera({"FUJIFILM", "FinePix", "0220", bigEndian}, note(0).size(), note);
        EXPECT_EQ(makerEntries(*data), QStringList({"Sharpness=Normal", "Quality=\"NORMAL \""}))
            << bigEndian;
        // The EXIF order is back in place for the rest of the read and afterwards.
        EXPECT_EQ(data->Exif()->BigEndian, bigEndian);
        EXPECT_EQ(data->Exif()->ImageWidth, 640) << bigEndian;
    }
}

// A Canon directory at the start of the note, values counted from the EXIF TIFF header.
std::function<QByteArray(uint32_t)> canonNote(const std::vector<IfdEntry>& entries,
                                              bool bigEndian = false)
{
    return [entries, bigEndian](uint32_t at) { return ifdBlob(bigEndian, entries, at); };
}

TEST(MakerNoteTest, CanonExposureInfoGivesItemLinesAndDerivedEntries)
{
    const auto note = canonNote({{0x0001, 3, 2, shorts(false, {0, 1})},
                                 {0x0007, 2, 6, QByteArray("1.00\0\0", 6)},
                                 {0x0002, 3, 1, le16(9)}});
    auto data = readCamera({"Canon"}, note(0).size(), note);
    const QStringList entries = makerEntries(*data);
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries.mid(0, 2), QStringList({"Macro mode=Macro", "Self Timer= 1"}));
    EXPECT_TRUE(entries.contains("FirmwareVersion=\"1.00\""));
    // The decoder's lines come first in the trace, then the entry's own line.
    const QString& trace = data->Exif()->MakerTraceText;
    EXPECT_TRUE(trace.startsWith("\r\nMacro mode = Macro\r\nSelf Timer =  1\r\n"));
    EXPECT_TRUE(trace.endsWith("\r\nExposureInfo1 = 0, 1\r\nFirmwareVersion = \"1.00\""));
    EXPECT_TRUE(data->Exif()
                    ->EntryText(QStringLiteral("ExposureInfo1"))
                    .startsWith("\r\nMacro mode = Macro\r\nSelf Timer =  1\r\n"));
    const auto& list = data->Exif()->Entries();
    const TTagEntry& derived = list[data->Exif()->IndexOfEntry(QStringLiteral("Macro mode"))];
    ASSERT_EQ(derived.TagNumber, 0x0001);
    EXPECT_EQ(derived.Origin, 1);
    EXPECT_EQ(derived.Label, QStringLiteral("Macro mode"));
    EXPECT_EQ(derived.ValueFormat, 2);
}

TEST(MakerNoteTest, CanonExposureInfoItemsByField)
{
    // Fields 1..34 of exposure info 1 and 1..19 of exposure info 2.
    std::vector<uint16_t> info1(34, 0);
    info1[1] = 2;      // Macro mode: Normal
    info1[3] = 3;      // Compression Rate: Basic
    info1[16] = 15;    // CCD ISO: auto
    info1[23] = 711;   // Long focal
    info1[32] = 65535; // Focus Mode (field 33): Low
    std::vector<uint16_t> info2(19, 0);
    info2[7] = 1;      // White balance: Sunny
    info2[15] = 65524; // Flash bias
    info2[18] = 320;   // Distance
    const auto note =
        canonNote({{0x0001, 3, 34, shorts(false, info1)}, {0x0004, 3, 19, shorts(false, info2)}});
    auto data = readCamera({"Canon"}, note(0).size(), note);
    const TImageInfo& info = *data->Exif();
    const std::pair<const char*, const char*> expected[] = {
        {"Macro mode", "Normal"},    {"Self Timer", " 2"},        {"Compression Rate", "Basic"},
        {"Flash Mode", "Not fired"}, {"Drive Mode", "Single"},    {"Focus Mode", "One-Shot"},
        {"Image Size", "Large"},     {"Easy Shoot", "Full Auto"}, {"Contrast", "Normal"},
        {"CCD ISO", "auto"},         {"Long focal", " 711"},      {"Short focal", " 0"},
        {"White balance", "Sunny"},  {"Sequence Number", " 0"},   {"Flash bias", "-0.33 EV"},
        {"Distance", " 320"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(info.EntryText(QLatin1String(name)), QLatin1String(text)) << name;
    // "Focus Mode" appears twice; the second one (field 33) says Low.
    int focusModes = 0;
    for (const TTagEntry& e : info.Entries())
        focusModes += e.TagName == QLatin1String("Focus Mode") ? 1 : 0;
    EXPECT_EQ(focusModes, 2);
    EXPECT_TRUE(info.EntryText(QStringLiteral("ExposureInfo1")).endsWith("\r\nFocus Mode = Low"));
}

TEST(MakerNoteTest, CanonItemsOfAShortArray)
{
    // Only two fields: legend items beyond them read as "0", plain items are left out.
    DecoderContext context;
    const QString lines = decodeCanonExposureInfo1(QStringLiteral("0, 2"), context);
    EXPECT_TRUE(context.DecoderWroteLines);
    EXPECT_TRUE(lines.startsWith("\r\nMacro mode = Normal\r\nSelf Timer =  2\r\n"
                                 "Compression Rate = 0\r\n"));
    EXPECT_FALSE(lines.contains("Long focal"));
}

TEST(MakerNoteTest, CanonCustomFunctions)
{
    DecoderContext context;
    // 1:1 noise reduction on, 4:1 exposure level 1/3, 16:0 outside 1..15, 14:1 display off,
    // the last field (7:0) is not examined.
    const QString text = QStringLiteral("257, 1025, 4096, x, 3585, 1792");
    EXPECT_EQ(decodeCanonCustomFunctions(text, context),
              QStringLiteral("\r\nNoise Reduction =  On\r\nExposure Level = 1/3 stop"
                             "\r\nSuperimposed Display =  Off"));
    EXPECT_TRUE(context.DecoderWroteLines);
}

TEST(MakerNoteTest, NikonDecoders)
{
    DecoderContext context;
    const std::pair<const char*, const char*> modes[] = {
        {"\"MODE1\"", "Mode1 (sRGB)"},
        {"\"MODE2\"", "Mode 2 (Adobe RGB)"},
        {"\"MODE3a\"", "Mode 3 (sRGB): higher saturation"},
        {"\"COLOR\"", "COLOR"},
    };
    for (const auto& [text, expected] : modes)
        EXPECT_EQ(decodeNikonColorMode(QLatin1String(text), context), QLatin1String(expected));
    EXPECT_EQ(decodeNikonLensInfo(QStringLiteral("180/10, 700/10, 35/10, 45/10"), context),
              QStringLiteral("18.0-70.0(mm)  F3.5-F4.5"));
}

TEST(MakerNoteTest, UnknownTagsAreTracedButNotListedAndSkipRowsAreIgnored)
{
    const auto note = canonNote({{0x0099, 3, 1, le16(5)},
                                 {0x0000, 3, 1, le16(5)},
                                 {0x0008, 4, 1, TiffBuilder(false).u32(123)}});
    auto data = readCamera({"Canon"}, note(0).size(), note);
    EXPECT_EQ(makerEntries(*data), QStringList({"ImageNumber=123"}));
    EXPECT_EQ(data->Exif()->MakerTraceText, QStringLiteral("\r\nUnknown = 5\r\nImageNumber = 123"));
}

TEST(MakerNoteTest, AValueEndingOnTheNotesLastByteIsReadFromTheNote)
{
    // OwnerName is the last value of the note; cut one byte off and it no longer fits, so it
    // is taken from the EXIF data at its offset (here: the note's own directory bytes).
    const auto note = canonNote({{0x0009, 2, 8, QByteArray("OWNER12\0", 8)}});
    auto data = readCamera({"Canon"}, note(0).size(), note);
    EXPECT_EQ(makerEntries(*data), QStringList({"OwnerName=\"OWNER12\""}));

    const auto cut = [&](uint32_t at) {
        QByteArray blob = note(at);
        blob.replace(4 + 2, 2, le16(9)); // count 9: one byte past the end
        return blob;
    };
    auto outside = readCamera({"Canon"}, cut(0).size(), cut);
    EXPECT_NE(makerEntries(*outside), QStringList({"OwnerName=\"OWNER12\""}));
    EXPECT_EQ(outside->StatusText, QStringLiteral("<none>"));
}

TEST(MakerNoteTest, AnErrorEndsOnlyTheMakerNoteWalk)
{
    // The directory claims 40 entries; the note holds two.
    const auto note = [](uint32_t at) {
        QByteArray blob =
            ifdBlob(false, {{0x0008, 4, 1, TiffBuilder(false).u32(7)}, {0x0006, 2, 4, "IMG"}}, at);
        blob.replace(0, 2, le16(40));
        return blob;
    };
    auto data = readCamera({"Canon"}, note(0).size(), note);
    // The walk's error was overwritten by the successful read, and the EXIF walk went on.
    EXPECT_EQ(data->StatusText, QStringLiteral("<none>"));
    EXPECT_EQ(makerEntries(*data), QStringList({"ImageNumber=7", "ImageType=\"IMG\""}));
    EXPECT_EQ(data->Exif()->ImageWidth, 640);

    // When the read then fails, the walk's error is what the texts report.
    QByteArray bytes = cameraFile({"Canon"}, note(0).size(), note);
    bytes.chop(bytes.size() - bytes.indexOf("\xFF\xDA"));
    bytes += QByteArray("\xFF\xE2\x00\x00", 4);
    auto failed = readBytes(bytes);
    EXPECT_TRUE(failed->StatusText.startsWith("Error Detected = "))
        << failed->StatusText.toStdString();
    EXPECT_TRUE(
        failed->Exif()->ShortInfoText().startsWith("IMG.JPG Exif Error: Error Detected = "));
}

TEST(MakerNoteTest, ReadersOnSeveralThreadsDoNotDisturbEachOther)
{
    // Fujifilm notes switch the byte order of their own reader only.
    const auto fuji = [](uint32_t) {
        return QByteArray("FUJIFILM\x0c\0\0\0", 12) + ifdBlob(false, {{0x1001, 3, 1, le16(3)}}, 12);
    };
    const auto canon = canonNote({{0x0001, 3, 2, shorts(true, {0, 1})}}, true);
    const QByteArray fujiFile = cameraFile({"FUJIFILM", "F", "0220", true}, fuji(0).size(), fuji);
    const QByteArray canonFile = cameraFile({"Canon", "C", "0220", true}, canon(0).size(), canon);
    const QStringList fujiExpected = entryList(*readBytes(fujiFile));
    const QStringList canonExpected = entryList(*readBytes(canonFile));
    ASSERT_TRUE(canonExpected.contains("Macro mode=Macro"));

    std::vector<int> jobs(400);
    for (std::size_t i = 0; i < jobs.size(); ++i)
        jobs[i] = static_cast<int>(i);
    const QList<bool> same = QtConcurrent::blockingMapped<QList<bool>>(jobs, [&](int i) {
        const bool isFuji = i % 2 == 0;
        return entryList(*readBytes(isFuji ? fujiFile : canonFile)) ==
               (isFuji ? fujiExpected : canonExpected);
    });
    EXPECT_FALSE(same.contains(false));
}

} // namespace
