/*
 * Holds the tag tables the maker-note walk reads, one constant array per layout, with the two
 * newer Nikon layouts sharing one, and hands each out as a TagTable view through a function. Each
 * row gives a tag number, its name, a second text that some rows fill, a "value:text" legend, a
 * format pattern and a decoder, each of the last four possibly nullptr. readMakerEntry looks a tag
 * up in the table its layout row chose and labels the entry from that row. It formats the value
 * with the legend and pattern, then passes the value to the row's decoder when one is set. Values
 * of format 2 or 7 are quoted as text and never meet a legend.
 */
#include "metadata/MakerTables.h"

#include "metadata/MakerDecoders.h"

namespace
{

// Legends are kept as the program has always stored them, quirks included: the Nikon type 1
// quality legend lacks the comma between "SXGA Fine" and "10:", and the Olympus macro
// legend's first item uses "=" so it never matches.
constexpr TagRow kNikonType1[] = {
    {0x0002, "FamilyID", nullptr, nullptr, nullptr, nullptr},
    {0x0003, "Quality", nullptr,
     "1:Vga Basic,2:Vga Normal,3:Vga Fine,4:SXGA Basic,5:SXGA Normal,6:SXGA Fine10:2 Mpixel "
     "Basic,11:2 Mpixel Normal,12:2 Mpixel Fine",
     nullptr, nullptr},
    {0x0004, "ColorMode", nullptr, "1:Color,2:Monochrome", nullptr, nullptr},
    {0x0005, "ImageAdjustment", nullptr, "0:Normal,1:Bright+,2:Bright-,3:Contrast+,4:Contrast-",
     nullptr, nullptr},
    {0x0006, "ISOSpeed", nullptr, "0:ISO80,2:ISO160,4:ISO320,5:ISO100", nullptr, nullptr},
    {0x0007, "WhiteBalance", nullptr,
     "0:Auto,1:Preset,2:Daylight,3:Incandescense,4:Fluorescence,5:Cloudy,6:SpeedLight", nullptr,
     nullptr},
    {0x0008, "Focus", nullptr, nullptr, nullptr, nullptr},
    {0x0009, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x000A, "DigitalZoom", nullptr, nullptr, nullptr, nullptr},
    {0x000B, "Converter", nullptr, "0:Not used,1:Used", nullptr, nullptr},
    {0x0F00, "Skip", nullptr, nullptr, nullptr, nullptr},
};

// Shared by two Nikon layouts. In one, the directory starts at byte 19 with value offsets counted
// from byte 11. In the other, a plain directory starts at byte 1 with offsets counted from the
// EXIF header. Rows 0x0084 and 0x008D carry decoders; the colour-mode decoder expects the quoted
// text that readMakerEntry makes of string values.
constexpr TagRow kNikonType23[] = {
    {0x0001, "FamilyID", "Family ID", nullptr, nullptr, nullptr},
    {0x0002, "ISOSpeed", "ISO Speed", nullptr, nullptr, nullptr},
    {0x0003, "ColorMode", "Color Mode", nullptr, nullptr, nullptr},
    {0x0004, "Quality", nullptr, nullptr, nullptr, nullptr},
    {0x0005, "WhiteBalance", "White Balance", nullptr, nullptr, nullptr},
    {0x0006, "ImageSharpening", "Image Sharpening", nullptr, nullptr, nullptr},
    {0x0007, "FocusMode", "Focus Mode", nullptr, nullptr, nullptr},
    {0x0008, "FlashSetting", "Flash Setting", nullptr, nullptr, nullptr},
    {0x0009, "AutoFlashMode", "Auto Flash Mode", nullptr, nullptr, nullptr},
    {0x000A, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x000B, "WhiteBiasValue", "White Bias Value", nullptr, nullptr, nullptr},
    {0x000F, "DigitalZoom", "Digital Zoom", nullptr, nullptr, nullptr},
    {0x0010, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0011, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0080, "ImageAdjustment", "Image Adjustment", nullptr, nullptr, nullptr},
    {0x0081, "ImageAdjustment", "Image Adjustment", nullptr, nullptr, nullptr},
    {0x0082, "Adapter", nullptr, nullptr, nullptr, nullptr},
    {0x0084, "LensInformation", "Lens information", nullptr, nullptr, decodeNikonLensInfo},
    {0x0085, "ManualFocusDistance", "Manual Focus Distance", nullptr, nullptr, nullptr},
    {0x0086, "DigitalZoom", "Digital Zoom", nullptr, nullptr, nullptr},
    {0x0088, "FocusArea", "Focus Area", nullptr, nullptr, nullptr},
    {0x0089, "Mode", nullptr, nullptr, nullptr, nullptr},
    {0x008D, "ColorMode", "Color Mode", nullptr, nullptr, decodeNikonColorMode},
    {0x008F, "SceneMode", "Scene Mode", nullptr, nullptr, nullptr},
    {0x0092, "HueAdjustment", "Hue Adjustment", nullptr, nullptr, nullptr},
    {0x0094, "Saturation", nullptr, nullptr, nullptr, nullptr},
    {0x0095, "NoiseReduction", "Noise Reduction", nullptr, nullptr, nullptr},
    {0x0F00, "Skip", nullptr, nullptr, nullptr, nullptr},
};

// Walked from byte 9 of the note. A value running past the note's end is read from the EXIF data
// at its offset plus 9.
constexpr TagRow kOlympus[] = {
    {0x0200, "SpecialMode", nullptr, nullptr, nullptr, nullptr},
    {0x0201, "JpegQual", nullptr, "1:SQ,2:HQ,3:SHQ,4:Raw", nullptr, nullptr},
    {0x0202, "Macro", nullptr, "0=Normal,1:Macro;", nullptr, nullptr},
    {0x0203, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0204, "DigiZoom", "Digital Zoom Ratio", nullptr, nullptr, nullptr},
    {0x0205, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0206, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0207, "Firmware", nullptr, nullptr, nullptr, nullptr},
    {0x0208, "PictInfo", "Picture Info", nullptr, nullptr, nullptr},
    {0x0209, "CameraID", "Camera ID", nullptr, nullptr, nullptr},
    {0x0F00, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x1004, "FlashMode", "Flash Mode", nullptr, nullptr, nullptr},
    {0x1006, "Bracket", nullptr, nullptr, nullptr, nullptr},
    {0x100B, "FocusMode", "Focus Mode", nullptr, nullptr, nullptr},
    {0x100C, "FocusDistance", "Focus Distance", nullptr, nullptr, nullptr},
    {0x100D, "Zoom", nullptr, nullptr, nullptr, nullptr},
    {0x100E, "MacroFocus", "Macro Focus", nullptr, nullptr, nullptr},
    {0x100F, "Sharpness", nullptr, nullptr, nullptr, nullptr},
    {0x1011, "ColorMatrix", "Color Matrix", nullptr, nullptr, nullptr},
    {0x1012, "BlackLevel", "Black Level", nullptr, nullptr, nullptr},
    {0x1015, "WhiteBalance", "White Balance", nullptr, nullptr, nullptr},
    {0x1017, "RedBias", "Red Bias", nullptr, nullptr, nullptr},
    {0x1018, "BlueBias", "Blue Bias", nullptr, nullptr, nullptr},
    {0x101A, "SerialNumber", nullptr, nullptr, nullptr, nullptr},
    {0x1023, "FlashBias", "Flash Bias", nullptr, nullptr, nullptr},
    {0x1029, "Contrast", nullptr, nullptr, nullptr, nullptr},
    {0x102A, "SharpnessFactor", "Sharpness Factor", nullptr, nullptr, nullptr},
    {0x102B, "ColorControl", "Color Control", nullptr, nullptr, nullptr},
    {0x102C, "ValidBits", "Valid Bits", nullptr, nullptr, nullptr},
    {0x102D, "Coring", "Coring Filter", nullptr, nullptr, nullptr},
    {0x102E, "FinalWidth", "Final Width", nullptr, nullptr, nullptr},
    {0x102F, "FinalHeight", "Final Height", nullptr, nullptr, nullptr},
    {0x1034, "CompressionRatio", "Compression Ratio", nullptr, nullptr, nullptr},
};

// Most tags from 0x0008 to 0x001A are named Skip. readMakerEntry returns before formatting when
// the row's label, upper-cased, reads SKIP, so these produce neither a trace line nor a list
// entry.
constexpr TagRow kCasio[] = {
    {0x0001, "RecordingMode", nullptr,
     "1:Single Shutter,2:Panorama,3:Night Scene,4:Portrait,5:Landscape", nullptr, nullptr},
    {0x0002, "Quality", nullptr, "1:Economy,2:Normal,3:Fine", nullptr, nullptr},
    {0x0003, "FocusingMode", nullptr, "2:Macro,3:Auto Focus,4:Manual Focus,5:Infinity", nullptr,
     nullptr},
    {0x0004, "FlashMode", nullptr, "1:Auto,2:On,3:Off,4:Red Eye Reduction", nullptr, nullptr},
    {0x0005, "FlashIntensity", nullptr, "11:Weak,13:Normal,15:Strong", nullptr, nullptr},
    {0x0006, "ObjectDistance", nullptr, nullptr, nullptr, nullptr},
    {0x0007, "WhiteBalance", nullptr,
     "1:Auto,2:Tungsten,3:Daylight,4:Fluorescent,5:Shade,129:Manual", nullptr, nullptr},
    {0x0008, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0009, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x000A, "DigitalZoom", nullptr, "65536:Off,65537:2X Digital Zoom", nullptr, nullptr},
    {0x000B, "Sharpness", nullptr, "0:Normal,1:Soft,2:Hard", nullptr, nullptr},
    {0x000C, "Contrast", nullptr, "0:Normal,1:Low,2:High", nullptr, nullptr},
    {0x000D, "Saturation", nullptr, "0:Normal,1:Low,2:High", nullptr, nullptr},
    {0x000E, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x000F, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0010, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0011, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0012, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0013, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0014, "CCDSensitivity", nullptr, "64:Normal,125:+1.0,250:+2.0,244:+3.0,80:Normal,100:High",
     nullptr, nullptr},
    {0x0015, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0016, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0017, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0018, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0019, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x001A, "Skip", nullptr, nullptr, nullptr, nullptr},
};

// Walked little-endian whatever the EXIF data's order. The directory count is read at byte 13 of
// the note and value offsets count from byte 1.
constexpr TagRow kFujifilm[] = {
    {0x0000, "Version", nullptr, nullptr, nullptr, nullptr},
    {0x1000, "Quality", nullptr, nullptr, nullptr, nullptr},
    {0x1001, "Sharpness", nullptr, "1:Soft,2:Soft,3:Normal,4:Hard,5:Hard", nullptr, nullptr},
    {0x1002, "WhiteBalance", nullptr,
     "0:Auto,256:Daylight,512:Cloudy,768:DaylightColor-fluorescence,769:DaywhiteColor-"
     "fluorescence,770:White-fluorescence,1024:Incandenscense,3840:Custom white balance.",
     nullptr, nullptr},
    {0x1003, "Color", nullptr, "0:Normal,256:High,512:Low", nullptr, nullptr},
    {0x1004, "Tone", nullptr, "0:Normal,256:High,512:Low", nullptr, nullptr},
    {0x1010, "FlashMode", nullptr, "0:Auto,1:On,2:Off,3:Red-eye reduction", nullptr, nullptr},
    {0x1011, "FlashStrength", nullptr, nullptr, nullptr, nullptr},
    {0x1020, "Macro", nullptr, "0:Off,1:On", nullptr, nullptr},
    {0x1021, "Focusmode", nullptr, "0:Auto Focus,1:Manual Focus", nullptr, nullptr},
    {0x1030, "SlowSync", nullptr, "0:Off,1:On", nullptr, nullptr},
    {0x1031, "PictureMode", nullptr,
     "0:Auto,1:Portrait scene,2:Landscape scene,4:Sports scene,5:Night scene,6:Program AE,256:"
     "Aperture prior AE,512:Shutter prior AE,768:Manual exposure",
     nullptr, nullptr},
    {0x1032, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x1100, "ContTake/Bracket", nullptr, "0:Off,1:On", nullptr, nullptr},
    {0x1200, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x1300, "BlurWarning", nullptr, "0:No blur warning,1:Blur warning", nullptr, nullptr},
    {0x1301, "FocusWarning", nullptr, "0:Auto Focus good,1:Out of focus", nullptr, nullptr},
    {0x1302, "AEWarning", nullptr, "0:AE good,1:Over exposure", nullptr, nullptr},
};

// Three rows hand their array text to the Canon decoders, which split it on commas and number its
// fields from 1. Tag 0x0005 has no row, so it is traced as Unknown and kept out of the tag list.
constexpr TagRow kCanon[] = {
    {0x0000, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0001, "ExposureInfo1", nullptr, nullptr, nullptr, decodeCanonExposureInfo1},
    {0x0002, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0003, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0004, "ExposureInfo2", nullptr, nullptr, nullptr, decodeCanonExposureInfo2},
    {0x0006, "ImageType", nullptr, nullptr, nullptr, nullptr},
    {0x0007, "FirmwareVersion", nullptr, nullptr, nullptr, nullptr},
    {0x0008, "ImageNumber", nullptr, nullptr, nullptr, nullptr},
    {0x0009, "OwnerName", nullptr, nullptr, nullptr, nullptr},
    {0x000A, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x000B, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x000C, "CameraSerialNumber", nullptr, nullptr, nullptr, nullptr},
    {0x000D, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x000E, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x000F, "CustomFunctions", nullptr, nullptr, nullptr, decodeCanonCustomFunctions},
    {0x0010, "Skip", nullptr, nullptr, nullptr, nullptr},
};

constexpr TagRow kSeikoEpson[] = {
    {0x0200, "Special Mode", nullptr, nullptr, nullptr, nullptr},
    {0x0201, "JpegQuality", nullptr, nullptr, nullptr, nullptr},
    {0x0202, "Macro", nullptr, nullptr, nullptr, nullptr},
    {0x0203, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0204, "DigiZoom", nullptr, nullptr, nullptr, nullptr},
    {0x0209, "CameraID", nullptr, nullptr, nullptr, nullptr},
    {0x020A, "Comments", nullptr, nullptr, nullptr, nullptr},
    {0x020B, "Width", nullptr, nullptr, nullptr, nullptr},
    {0x020C, "Height", nullptr, nullptr, nullptr, nullptr},
    {0x020D, "SoftRelease", nullptr, nullptr, nullptr, nullptr},
    {0x0300, "??", nullptr, nullptr, nullptr, nullptr},
    {0x0F00, "skip", nullptr, nullptr, nullptr, nullptr},
};

// Here 0x0F00 is a named row rather than a skipped one. With no legend or pattern, its value is
// formatted plainly, or quoted and cut at 4096 bytes when it is text.
constexpr TagRow kSanyo[] = {
    {0x0200, "Special Mode", nullptr, nullptr, nullptr, nullptr},
    {0x0201, "JpegQuality", nullptr, nullptr, nullptr, nullptr},
    {0x0202, "Macro", nullptr, nullptr, nullptr, nullptr},
    {0x0203, "Skip", nullptr, nullptr, nullptr, nullptr},
    {0x0204, "DigiZoom", nullptr, nullptr, nullptr, nullptr},
    {0x0F00, "DataDump", nullptr, nullptr, nullptr, nullptr},
};

// Any other Minolta tag is walked as Unknown: it appears in the trace but not in the tag list.
constexpr TagRow kMinolta[] = {
    {0x0000, "ModelID", nullptr, nullptr, nullptr, nullptr},
    {0x0E00, "PIMdata", nullptr, nullptr, nullptr, nullptr},
};

// N comes from the array type, so a view's count always matches its rows, and the rows themselves
// are not copied.
template <std::size_t N> constexpr TagTable tableOf(const TagRow (&rows)[N])
{
    return {rows, N};
}

// These pin the row counts, so adding or removing a row fails to compile until the number here is
// changed to match.
static_assert(sizeof kNikonType1 / sizeof(TagRow) == 11, "Nikon type 1 has 11 rows");
static_assert(sizeof kNikonType23 / sizeof(TagRow) == 28, "Nikon types 2 and 3 have 28 rows");
static_assert(sizeof kOlympus / sizeof(TagRow) == 33, "Olympus has 33 rows");
static_assert(sizeof kCasio / sizeof(TagRow) == 26, "Casio has 26 rows");
static_assert(sizeof kFujifilm / sizeof(TagRow) == 18, "Fujifilm has 18 rows");
static_assert(sizeof kCanon / sizeof(TagRow) == 16, "Canon has 16 rows");
static_assert(sizeof kSeikoEpson / sizeof(TagRow) == 12, "Seiko Epson has 12 rows");

} // namespace

// Each accessor returns a view of static rows, so the pointer it holds stays valid for the
// program's life. kMakerLayouts names these functions per make. This table is walked only for
// notes starting with "Nikon", from byte 9, with offsets counted from the EXIF header.
TagTable nikonType1Table()
{
    return tableOf(kNikonType1);
}
TagTable nikonType23Table()
{
    return tableOf(kNikonType23);
}
TagTable olympusTable()
{
    return tableOf(kOlympus);
}
TagTable casioTable()
{
    return tableOf(kCasio);
}
TagTable fujifilmTable()
{
    return tableOf(kFujifilm);
}
TagTable canonTable()
{
    return tableOf(kCanon);
}
TagTable seikoEpsonTable()
{
    return tableOf(kSeikoEpson);
}
TagTable sanyoTable()
{
    return tableOf(kSanyo);
}
TagTable minoltaTable()
{
    return tableOf(kMinolta);
}

// Scans from the end, so when a tag has two rows the later one wins. readMakerEntry takes only the
// legend from this row; the label, pattern and decoder come from the row findTagRow returns.
const TagRow* findLastTagRow(const TagTable& table, uint16_t tag)
{
    // The counter runs from count down to 1 and indexes i - 1, so the unsigned value never wraps;
    // a count of 0 skips the loop.
    for (std::size_t i = table.count; i > 0; --i) {
        if (table.rows[i - 1].tag == tag)
            return &table.rows[i - 1];
    }
    // No row for the tag means readMakerEntry formats the value without a legend.
    return nullptr;
}
