#include "cataloguing/ThumbnailOrientation.h"

#include "cataloguing/Thumbnail.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImgData.h"

#include <QTransform>

namespace
{

constexpr char kExifHeader[] = "Exif\0\0";

bool isValidOrientation(int orientation)
{
    return orientation >= 1 && orientation <= 8;
}

// Where the segments after the start marker begin, past a JFIF segment if there is one;
// -1 when the bytes are too short to tell.
qsizetype segmentsStart(const QByteArray& jpeg)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return -1;
    if (uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0 && jpeg.size() >= 6) {
        const qsizetype length = (uchar(jpeg[4]) << 8) | uchar(jpeg[5]);
        // The marker, then the segment, whose length counts its own two bytes.
        return 4 + length <= jpeg.size() ? 4 + length : -1;
    }
    return 2;
}

// An APP1 segment holding a big-endian TIFF header and one directory with one entry: the
// orientation.
QByteArray orientationSegment(int orientation)
{
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0'); // the value's padding
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray body = QByteArray(kExifHeader, 6) + tiff;
    const int length = int(body.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return segment + body;
}

} // namespace

QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return jpeg;
    const qsizetype at = segmentsStart(jpeg);
    if (at < 0 || jpeg.indexOf(QByteArray(kExifHeader, 6)) >= 0)
        return jpeg;
    return jpeg.left(at) + orientationSegment(orientation) + jpeg.mid(at);
}

int thumbnailOrientation(const QByteArray& blob)
{
    const int start = FindJpegStart(blob);
    if (start < 0 || blob.indexOf(QByteArray(kExifHeader, 6), start) < 0)
        return 1;
    TimgData data;
    data.ReadImageBytes(start == 0 ? blob : blob.mid(start), QStringLiteral("thumbnail.jpg"));
    if (!data.HasExifSegment() || data.Exif()->IndexOfEntry(QStringLiteral("Orientation")) < 0)
        return 1;
    const int orientation = data.Exif()->EntryInteger(QStringLiteral("Orientation"));
    return isValidOrientation(orientation) ? orientation : 1;
}

QImage orientedPicture(const QImage& picture, int orientation)
{
    // 2 to 4 mirror or turn half-way; 5 to 8 turn a quarter, 5 and 7 mirrored too.
    switch (orientation) {
    case 2:
        return picture.mirrored(true, false);
    case 3:
        return picture.mirrored(true, true);
    case 4:
        return picture.mirrored(false, true);
    case 5:
        return picture.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return picture.transformed(QTransform().rotate(90));
    case 7:
        return picture.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return picture.transformed(QTransform().rotate(270));
    default:
        return picture;
    }
}
