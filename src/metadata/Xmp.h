#pragma once

// The facts of an XMP packet that the catalogue keeps: the rating, the keywords, the title
// and description, and the position. The packet is RDF/XML as cameras and photo editors
// write it, embedded in the picture file or in a sidecar file beside it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct XmpFacts {
    std::optional<int> rating;       // xmp:Rating, -1 (rejected) to 5
    QStringList keywords;            // dc:subject, then the last level of each hierarchical
                                     // subject, in the packet's order and without repeats
    QString title;                   // dc:title, the first alternative
    QString description;             // dc:description, the first alternative
    std::optional<double> latitude;  // exif:GPSLatitude, degrees, north positive
    std::optional<double> longitude; // exif:GPSLongitude, degrees, east positive

    bool hasPosition() const { return latitude.has_value() && longitude.has_value(); }
    bool isEmpty() const
    {
        return !rating && keywords.isEmpty() && title.isEmpty() && description.isEmpty() &&
               !latitude && !longitude;
    }
};

// The most bytes an XMP packet may have; a longer one is not read.
constexpr qsizetype kMaxXmpBytes = qsizetype(4) << 20;

// The facts of `packet`. Never throws: a damaged packet gives what was read before the
// damage, a packet longer than kMaxXmpBytes gives nothing.
XmpFacts parseXmp(const QByteArray& packet);

// Every fact that `over` has replaces the one of `into` (keywords as a whole).
void mergeXmp(XmpFacts& into, const XmpFacts& over);

// An XMP GPS coordinate: "DDD,MM,SSk" or "DDD,MM.mmk" with k one of N, S, E, W (S and W
// negative), or a plain decimal number. None for anything else or out of -180..180.
std::optional<double> xmpCoordinate(const QString& text);

// The sidecar files of the picture at `path`, in the order they are read: "IMG_1234.xmp"
// (the picture's name without its extension) and "IMG_1234.CR2.xmp" (the whole name), each
// also with ".XMP". Only those that exist as regular files.
QStringList xmpSidecarPaths(const QString& path);

// The facts of the sidecars of `path`, the later ones replacing the earlier. A sidecar that
// cannot be read, or is larger than kMaxXmpBytes, is left out.
XmpFacts readXmpSidecars(const QString& path);
