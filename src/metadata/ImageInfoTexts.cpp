// The 35 mm estimate and the two information texts of an image.
#include "metadata/ExifTagTables.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImgData.h"
#include "metadata/SourceFile.h"
#include "metadata/TextHelpers.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace
{

// The diagonal in millimetres of a 36 x 24 mm frame.
constexpr double kFullFrameDiagonal = 43.26661531;
// readByKind sets StatusText to this text on success; the texts report any other status as an
// error.
const QString kNoError = QStringLiteral("<none>");
const QLatin1String kLineBreak("\r\n");

// EXIF resolution units: 2 means inches, 3 centimetres; any other value gives 0, which ends the
// estimate.
double millimetresPerUnit(int32_t unit)
{
    if (unit == 2)
        return 25.4;
    if (unit == 3)
        return 10;
    return 0;
}

QString fileNameOf(const QString& path)
{
    return fileNameText(QFileInfo(path).fileName());
}

} // namespace

// Sensor side in mm = pixels × mm per unit ÷ pixels per unit. With 4000 × 3000 pixels at 2000 per
// cm, that is 20 × 15 mm, diagonal 25. The factor is 43.27 / 25 ≈ 1.73, so a 10 mm lens gives
// about 17.31 mm.
void TImageInfo::AddEstimated35mm()
{
    if (IndexOfEntry(QStringLiteral("FocalLengthin35mmFilm")) >= 0)
        return;
    // A missing or nonpositive focal-plane unit falls back to the image's ResolutionUnit.
    int32_t unit = EntryInteger(QStringLiteral("FocalPlaneResolutionUnit"));
    if (unit <= 0)
        unit = EntryInteger(QStringLiteral("ResolutionUnit"));
    const double mmPerUnit = millimetresPerUnit(unit);
    if (mmPerUnit == 0)
        return;
    const double focalLength = EntryNumber(QStringLiteral("FocalLength"));
    if (focalLength == 0)
        return;
    const int32_t xr = EntryInteger(QStringLiteral("FocalPlaneXResolution"));
    const int32_t yr = EntryInteger(QStringLiteral("FocalPlaneYResolution"));
    const double width = xr > 0 ? ImageWidth * mmPerUnit / xr : 0;
    const double height = yr > 0 ? ImageHeight * mmPerUnit / yr : 0;
    // Without a sensor size there is no estimate (the program never guesses a factor).
    if (!(width * height > 0))
        return;
    const double factor = kFullFrameDiagonal / std::sqrt(width * width + height * height);

    TTagEntry entry = exifEntryFromRow(*findTagRow(mainTagTable(), 0xA405));
    entry.Text = formatFixed(focalLength * factor, 5, 2, m_decoderContext.decimalPoint);
    entry.Pattern = QStringLiteral("%s mm");
    entry.ValueFormat = 10;
    AddEntry(entry);
    // The trace line is added whatever ListMode is, and even if AddEntry refused the entry.
    TraceText += kLineBreak + entry.Label + QLatin1String(" = ") + entry.Text;
}

// Empty when there is no EXIF segment. Size is whole kibibytes (2500000 bytes give 2441k), and the
// date keeps only its first 10 characters. Bit 0 of the flash value marks a fired flash.
QString TImageInfo::ShortInfoText() const
{
    if (!m_owner.HasExifSegment())
        return {};
    const QString name = fileNameOf(m_owner.SourcePath);
    if (m_owner.StatusText != kNoError)
        return name + QLatin1String(" Exif Error: ") + m_owner.StatusText;
    QString text = name + QLatin1Char(' ') + QString::number(m_owner.SourceSize / 1024) +
                   QLatin1String("k ") + PhotoDateTime.left(10) + QLatin1Char(' ') +
                   QString::number(ImageWidth) + QLatin1String("w ") +
                   QString::number(ImageHeight) + QLatin1String("h ");
    if (FlashValue & 1)
        text += QLatin1String(" Flash");
    return text;
}

// Same status rule as ShortInfoText; on success, one line per fact joined by CR LF.
QString TImageInfo::LongInfoText() const
{
    if (!m_owner.HasExifSegment())
        return {};
    const QString name = fileNameOf(m_owner.SourcePath);
    if (m_owner.StatusText != kNoError)
        return QLatin1String("File Name: ") + name + kLineBreak + QLatin1String("Exif Error: ") +
               m_owner.StatusText;

    QStringList lines;
    lines << QLatin1String("File Name: ") + name
          << QLatin1String("File Size: ") + QString::number(m_owner.SourceSize / 1024) +
                 QLatin1String("kb")
          << QLatin1String("File Date: ") +
                 m_owner.SourceDate.date().toString(m_owner.formatting.shortDateFormat)
          << QLatin1String("Photo Date: ") + PhotoDateTime
          << QLatin1String("Make (Model): ") + CameraMake + QLatin1String(" (") + CameraModel +
                 QLatin1Char(')')
          << QLatin1String("Dimensions: ") + QString::number(ImageWidth) + QLatin1String(" x ") +
                 QString::number(ImageHeight);
    if (ListMode == 2 || ListMode == 255) {
        // Falls back to the APEX shutter speed's text when there is no ExposureTime entry.
        QString exposure = EntryText(QStringLiteral("ExposureTime"));
        if (exposure.isEmpty())
            exposure = EntryText(QStringLiteral("ShutterSpeedValue"));
        const std::pair<const char*, QString> optional[] = {
            {"Exposure Time: ", exposure},
            {"Focal Length: ", EntryText(QStringLiteral("FocalLength"))},
            {"Focal Length (35mm): ", EntryText(QStringLiteral("FocalLengthin35mmFilm"))},
            {"FNumber: ", EntryText(QStringLiteral("FNumber"))},
            {"ISO: ", EntryText(QStringLiteral("ISOSpeedRatings"))},
        };
        // Values the tag list lacks leave their line out rather than printing an empty label.
        for (const auto& [label, value] : optional) {
            if (!value.isEmpty())
                lines << QLatin1String(label) + value;
        }
    }
    lines << QLatin1String("Flash: ") +
                 ((FlashValue & 1) ? QLatin1String("Yes") : QLatin1String("No"));
    return lines.join(kLineBreak);
}
