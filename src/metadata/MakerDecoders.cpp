/*
 * Turns maker-note values into display text for the table rows that name a decoder. The Nikon
 * decoders reformat a single value. The Canon decoders split an array's formatted text on commas,
 * pick numbered fields through a CanonItem table and give one "\r\n<label> = <value>" line per
 * non-blank setting. Each setting is also added as a derived entry of the image held in the shared
 * DecoderContext, and setting DecoderWroteLines there tells readMakerEntry to print these lines
 * ahead of the raw value.
 */
#include "metadata/MakerDecoders.h"

#include "metadata/ExifDecoders.h"
#include "metadata/ImageInfo.h"
#include "metadata/TextHelpers.h"
#include "metadata/ValueFormat.h"

#include <QStringList>

namespace
{

// One setting held in a Canon array: its item label, its field (counted from 1) and its
// legend (nullptr: the field's own text).
struct CanonItem {
    const char* label;
    // Counted from 1. When the field lies past the array's end, an item with a legend shows "0"
    // and an item without one is left out.
    int field;
    const char* legend;
};

constexpr const char* kLowNormalHigh = "65535:Low,0:Normal,1:High";

constexpr CanonItem kExposureInfo1[] = {
    {"Macro mode", 2, "1:Macro,2:Normal"},
    {"Self Timer", 2, nullptr},
    {"Compression Rate", 4, "0:SuperFine,1:Fine,2:Normal,3:Basic,5:SuperFine"},
    {"Flash Mode", 5,
     "0:Not fired,1:Auto,2:On,3:Red-eye,4:Slow sync,5:Auto+red-eye,6:On+red eye,16:External "
     "flash"},
    {"Drive Mode", 6, "0:Single,1:Continuous"},
    {"Focus Mode", 8, "0:One-Shot,1:AI Servo,2:AI Focus,3:MF,4:Single,5:Continuous,6:MF"},
    {"Image Size", 11, "0:Large,1:Medium,2:Small,4:5MPixel,5:2 MPixel,6:1.5 MPixel"},
    {"Easy Shoot", 12,
     "0:Full Auto,1:Manual,2:Landscape,3:Fast Shutter,4:Slow Shutter,5:Night,6:B&W,7:Sepia,8:"
     "Portrait,9:Sports,10:Macro/Close-Up,11:Pan Focus"},
    {"Contrast", 14, kLowNormalHigh},
    {"Saturation", 15, kLowNormalHigh},
    {"Sharpness", 16, kLowNormalHigh},
    {"CCD ISO", 17, "0:Not used,15:auto,16:50,17:100,18:200,19:400"},
    {"Metering Mode", 18, kLowNormalHigh},
    {"AF Point", 20, kLowNormalHigh},
    {"Exposure Mode", 21, kLowNormalHigh},
    {"Long focal", 24, nullptr},
    {"Short focal", 25, nullptr},
    {"Focal Units", 26, nullptr},
    {"Flash Details", 29, nullptr},
    {"Focus Mode", 33, kLowNormalHigh},
};

// Worked case: an array of 7 fields gives only "White balance = 0" and "Flash bias = 0", because
// those two items have legends and every other item here lacks one.
constexpr CanonItem kExposureInfo2[] = {
    {"White balance", 8, "0:Auto,1:Sunny,2:Cloudy,3:Tungsten,4:Flourescent,5:Flash,6:Custom"},
    {"Sequence Number", 9, nullptr},
    {"OpticalZoom Step", 11, nullptr},
    {"AF point", 14, nullptr},
    {"Flash bias", 16,
     "65472:-2 EV,65484:-1.67 EV,65488:-1.50 EV,65492:-1.33 EV,65504:-1 EV,65516:-0.67 EV,65520:"
     "-0.50 EV,65524:-0.33 EV,0:0 EV,12:0.33 EV,16:0.50 EV,20:0.67 EV,32:1 EV,44:1.33 EV,48:1.50 "
     "EV,52:1.67 EV,64:2 EV"},
    {"Distance", 19, nullptr},
};

// Custom functions 1..15: item label and the legend of its settings.
constexpr CanonItem kCustomFunctions[] = {
    {"Noise Reduction", 1, "0: Off,1: On"},
    {"Shutter AE Lock Button", 2, "0:AF/AE lock,1:AE lock/AF,2:AF/AF lock,3:AE+release/AE+AF"},
    {"Mirror Lockup", 3, "0:Disable,1:Enable"},
    {"Exposure Level", 4, "0:1/2 stop,1:1/3 stop"},
    {"AF Assist", 5, "0:On (auto),1:Off"},
    {"AV Shutter Speed", 6, "0:Automatic,1: 1/200 (fixed)"},
    {"AEB Sequence", 7,
     "0:0, -, + / Enabled1: 0, -, + / Disabled,2: -, 0, + / Enabled,3: -, 0, + / Disabled"},
    {"Shutter Sync", 8, "0:1st-curtain sync,1: 2nd-curtain sync"},
    {"Lens AF Button", 9, "0:AF stop,1:Operate AF,2:Lock AE and start timer"},
    {"Fill Flash Reduction", 10, "0:Enable,1:Disable"},
    {"Menu Return", 11, "0:Top,1:Previous (volatile),2:Previous"},
    {"Set Button", 12, "0:Not assigned,1:Change quality,2:Change ISO speed,3:Select parameters"},
    {"Sensor Cleaning", 13, "0:Disable,1:Enable"},
    {"Superimposed Display", 14, "0: On,1: Off"},
    {"Shutter Release w/o CF Card", 15, "0:Enable,1:Disable"},
};

// Adds one item: its line to the result and its derived entry to the image, when its value
// is not blank.
void addItem(QString& lines, DecoderContext& context, const QString& label, const QString& value)
{
    // An absent field or a blank lookup result adds neither a line nor an entry.
    if (trimBlanks(value).isEmpty())
        return;
    lines += QLatin1String("\r\n") + label + QLatin1String(" = ") + value;
    // Format 2 marks the entry as text, the format readMakerEntry quotes as a string.
    // AddDerivedEntry adds nothing when no tag list is being built.
    if (context.image)
        context.image->AddDerivedEntry(label, value, 2);
}

// N is deduced from the array, so each table is walked whole and in its own order.
template <std::size_t N>
QString decodeItems(const QString& text, DecoderContext& context, const CanonItem (&items)[N])
{
    context.DecoderWroteLines = true;
    const QStringList fields = text.split(QLatin1Char(','));
    QString lines;
    for (const CanonItem& item : items) {
        QString value;
        if (item.legend) {
            // A field the array does not have is the one error a lookup can meet.
            value = item.field <= fields.size()
                        ? LegendLookup(QLatin1String(item.legend), fields[item.field - 1])
                        : QStringLiteral("0");
        } else if (item.field <= fields.size()) {
            value = fields[item.field - 1];
        }
        addItem(lines, context, QLatin1String(item.label), value);
    }
    return lines;
}

} // namespace

QString decodeNikonColorMode(const QString& text, DecoderContext&)
{
    // readMakerEntry quotes string values, so characters 1 to 5 skip the opening quote:
    // "\"MODE2\"" gives "MODE2". An unrecognised mode comes back as those five characters alone.
    const QString mode = text.mid(1, 5);
    if (mode == QLatin1String("MODE1"))
        return QStringLiteral("Mode1 (sRGB)");
    if (mode == QLatin1String("MODE2"))
        return QStringLiteral("Mode 2 (Adobe RGB)");
    if (mode == QLatin1String("MODE3"))
        return QStringLiteral("Mode 3 (sRGB): higher saturation");
    return mode;
}

QString decodeNikonLensInfo(const QString& text, DecoderContext& context)
{
    // The four parts are formatted with the context's decimal point, so the separator follows that
    // setting rather than always being a full stop.
    const QStringList parts = splitFields(text, 4);
    const QChar dp = context.decimalPoint;
    return formatFixed(readFraction(parts[0]), 0, 1, dp) + QLatin1Char('-') +
           formatFixed(readFraction(parts[1]), 0, 1, dp) + QLatin1String("(mm)  F") +
           formatFixed(readFraction(parts[2]), 0, 1, dp) + QLatin1String("-F") +
           formatFixed(readFraction(parts[3]), 0, 1, dp);
}

QString decodeCanonExposureInfo1(const QString& text, DecoderContext& context)
{
    return decodeItems(text, context, kExposureInfo1);
}

QString decodeCanonExposureInfo2(const QString& text, DecoderContext& context)
{
    return decodeItems(text, context, kExposureInfo2);
}

QString decodeCanonCustomFunctions(const QString& text, DecoderContext& context)
{
    context.DecoderWroteLines = true;
    const QStringList fields = text.split(QLatin1Char(','));
    QString lines;
    // The last field is not examined.
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        int32_t v = 0;
        // A field that is not an integer is skipped without any report.
        if (!parseInteger(fields[i], &v))
            continue;
        // Each field packs function × 256 + setting. For example, 769 gives function 3 (Mirror
        // Lockup) and setting 1, which is looked up as "Enable".
        const int32_t function = v / 256;
        const int32_t setting = v - 256 * function;
        // Dropped here: 0, anything from 4096 up, and negative values, since division truncates
        // toward zero and gives 0 or less.
        if (function < 1 || function > 15)
            continue;
        // The table is indexed by position, so kCustomFunctions must keep functions 1 to 15 in
        // order; its field member is not read here.
        const CanonItem& item = kCustomFunctions[function - 1];
        addItem(lines, context, QLatin1String(item.label),
                LegendLookup(QLatin1String(item.legend), QString::number(setting)));
    }
    return lines;
}
