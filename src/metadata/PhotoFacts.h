#pragma once

// The typed facts of a photo (MediaFacts) from its EXIF data and XMP packets, and the
// information lines they add to its long text.

#include "metadata/MediaFacts.h"
#include "metadata/Xmp.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class TImageInfo;

// The position of the EXIF GPS directory (GPSLatitude and GPSLongitude with their
// references) in degrees, north and east positive; none when either is missing, has a
// zero denominator or lies out of range.
std::optional<std::pair<double, double>> exifPosition(const TImageInfo& exif);

// Date taken (DateTimeOriginal, else the date the texts show, as "yyyy-MM-dd hh:mm:ss"),
// make, model, pixel size and position of `exif`.
MediaFacts exifFacts(const TImageInfo& exif);

// Adds rating, keywords and title (the description when there is no title) of `xmp`, and
// its position when `facts` has none.
void addXmpFacts(MediaFacts& facts, const XmpFacts& xmp);

// "48.858400 N, 2.294500 E": six decimals and the hemispheres' letters.
QString gpsText(double latitude, double longitude);

// The lines a photo's facts add after its long text's own lines: "Rating: 4",
// "Keywords: Paris, Tower" and "GPS: ...", each only when the fact is there.
QStringList photoFactLines(const MediaFacts& facts);
