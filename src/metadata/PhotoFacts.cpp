/*
 * Turns a photo's EXIF data into MediaFacts, merges its XMP facts into them, and writes the
 * information lines those facts add. exifFacts takes date, camera, size and the position from
 * exifPosition, which reads each coordinate's rationals and applies its hemisphere reference as
 * the sign. addXmpFacts works on facts that are already filled: XMP fills the title and position
 * only where they are empty, its rating replaces any held one, and its keywords are appended.
 */
#include "metadata/PhotoFacts.h"

#include "metadata/ImageInfo.h"

#include <QDateTime>

#include <cmath>

namespace
{

// Reads four bytes from `at` as one unsigned number in the given byte order; at + 3 must lie
// inside `bytes`. Little-endian 10 00 00 00 gives 16.
quint32 unsigned32(const QByteArray& bytes, int at, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const int index = bigEndian ? at + i : at + 3 - i;
        value = value << 8 | quint8(bytes.at(index));
    }
    return value;
}

// Degrees, minutes and seconds as three unsigned rationals; fewer components are allowed
// (degrees alone, or degrees and decimal minutes).
std::optional<double> gpsDegrees(const TImageInfo& exif, const QString& name)
{
    const int index = exif.IndexOfEntry(name);
    if (index < 0)
        return std::nullopt;
    const TTagEntry& entry = exif.Entries()[size_t(index)];
    // Format 5 is the TIFF unsigned RATIONAL, eight bytes per component; any other format, or less
    // than one full component, counts as no value.
    if (entry.ValueFormat != 5 || entry.RawBytes.size() < 8)
        return std::nullopt;
    double result = 0;
    double scale = 1;
    // At most three components are read, each worth a sixtieth of the one before: 48/1, 51/1, 30/1
    // gives 48 + 51/60 + 30/3600 = 48.858333. A partial trailing component and bytes past the
    // third component are ignored.
    for (int at = 0; at + 8 <= entry.RawBytes.size() && at < 24; at += 8) {
        const quint32 numerator = unsigned32(entry.RawBytes, at, exif.BigEndian);
        const quint32 denominator = unsigned32(entry.RawBytes, at + 4, exif.BigEndian);
        if (denominator == 0)
            return std::nullopt;
        result += double(numerator) / denominator * scale;
        scale /= 60;
    }
    return result;
}

std::optional<double> signedCoordinate(const TImageInfo& exif, const char* value,
                                       const char* reference, QChar negative, double limit)
{
    const std::optional<double> degrees = gpsDegrees(exif, QLatin1String(value));
    // The degrees are never negative here, so only the upper limit (90 or 180) is checked; the
    // sign comes from the reference alone.
    if (!degrees || *degrees > limit)
        return std::nullopt;
    // Trimmed and upper-cased, so " s" also makes the value negative; a missing or other reference
    // leaves it positive.
    const QString ref = exif.EntryText(QLatin1String(reference)).trimmed().toUpper();
    return ref.startsWith(negative) ? -*degrees : *degrees;
}

QString storedDate(const QString& exifDate)
{
    // Only the first 19 characters are parsed, so anything after the seconds is dropped; a text
    // that does not parse gives an empty string, which exifFacts treats as no date.
    const QDateTime date =
        QDateTime::fromString(exifDate.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString coordinateText(double value, char positive, char negative)
{
    // The sign becomes the hemisphere letter: -2.2945 gives "2.294500 W", and zero takes the
    // positive letter.
    return QString::number(std::abs(value), 'f', 6) + QLatin1Char(' ') +
           QLatin1Char(value < 0 ? negative : positive);
}

} // namespace

std::optional<std::pair<double, double>> exifPosition(const TImageInfo& exif)
{
    const auto latitude = signedCoordinate(exif, "GPSLatitude", "GPSLatitudeRef", u'S', 90);
    const auto longitude = signedCoordinate(exif, "GPSLongitude", "GPSLongitudeRef", u'W', 180);
    if (!latitude || !longitude)
        return std::nullopt;
    return std::make_pair(*latitude, *longitude);
}

MediaFacts exifFacts(const TImageInfo& exif)
{
    MediaFacts facts;
    facts.dateTaken = storedDate(exif.EntryText(QStringLiteral("DateTimeOriginal")));
    if (facts.dateTaken.isEmpty())
        facts.dateTaken = storedDate(exif.PhotoDateTime);
    facts.cameraMake = exif.CameraMake.trimmed();
    facts.cameraModel = exif.CameraModel.trimmed();
    // A size that is negative after the int conversion is stored as 0, the unknown value.
    facts.width = qMax(0, int(exif.ImageWidth));
    facts.height = qMax(0, int(exif.ImageHeight));
    if (const auto position = exifPosition(exif)) {
        facts.latitude = position->first;
        facts.longitude = position->second;
    }
    return facts;
}

void addXmpFacts(MediaFacts& facts, const XmpFacts& xmp)
{
    if (xmp.rating)
        facts.rating = xmp.rating;
    for (const QString& keyword : xmp.keywords) {
        // Keywords already present are skipped (case-sensitive comparison), so the list keeps
        // first-seen order without repeats.
        if (!facts.keywords.contains(keyword))
            facts.keywords << keyword;
    }
    if (!xmp.title.isEmpty())
        facts.title = xmp.title;
    else if (facts.title.isEmpty())
        facts.title = xmp.description;
    // A position the facts already hold is kept even when the XMP gives another.
    if (!facts.hasPosition() && xmp.hasPosition()) {
        facts.latitude = xmp.latitude;
        facts.longitude = xmp.longitude;
    }
}

QString gpsText(double latitude, double longitude)
{
    return coordinateText(latitude, 'N', 'S') + QLatin1String(", ") +
           coordinateText(longitude, 'E', 'W');
}

QStringList photoFactLines(const MediaFacts& facts)
{
    QStringList lines;
    if (facts.rating)
        lines << QStringLiteral("Rating: %1").arg(*facts.rating);
    if (!facts.keywords.isEmpty())
        lines << QLatin1String("Keywords: ") + facts.keywords.join(QLatin1String(", "));
    if (facts.hasPosition())
        lines << QLatin1String("GPS: ") + gpsText(*facts.latitude, *facts.longitude);
    return lines;
}
