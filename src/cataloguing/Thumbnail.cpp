/*
 * Makes JPEG thumbnails from a picture file or from picture bytes. The picture is decoded with the
 * thumbnail size as a hint, scaled to fit a square of that size with its proportions kept, and
 * encoded at the given quality. A JPEG found inside a blob is decoded and turned by its own
 * orientation, and the dimension texts for pictures without EXIF data are built here too.
 */
#include "cataloguing/Thumbnail.h"

#include "app/LocaleText.h"
#include "cataloguing/ImageDecode.h"
#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/ThumbnailOrientation.h"
#include "metadata/SourceFile.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace
{

// Nearest integer, halves to the even neighbour, whatever the FPU's rounding mode.
int roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double result = floor;
    // Example: 2.5 has floor 2, which is even, so it stays 2; 3.5 has floor 3, which is odd, so it
    // becomes 4.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result += 1.0;
    return static_cast<int>(result);
}

} // namespace

QSize thumbnailSizeFor(QSize imageSize, int thumbnailSize)
{
    // A size of zero or below is treated as 1.
    const int s = qMax(1, thumbnailSize);
    const int width = imageSize.width();
    const int height = imageSize.height();
    // A picture that already fits is returned at its own size, never enlarged.
    if (width <= s && height <= s)
        return imageSize;
    // A very long strip still keeps one row or column of pixels.
    if (width > height)
        return QSize(s, qMax(1, roundHalfEven(double(height) * s / width)));
    return QSize(qMax(1, roundHalfEven(double(width) * s / height)), s);
}

namespace
{

MadeThumbnail reduceAndEncode(const DecodedImage& decoded, int thumbnailSize,
                              int compressionQuality)
{
    const QSize size = thumbnailSizeFor(decoded.fullSize, thumbnailSize);
    QImage pixels = decoded.image;
    // The decoder may already return pixels at the target size, and then no scaling is done.
    if (pixels.size() != size)
        pixels = pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {encodeJpeg(pixels, compressionQuality), decoded.fullSize, size};
}

} // namespace

MadeThumbnail MakeThumbnail(const QString& path, int thumbnailSize, int compressionQuality)
{
    return reduceAndEncode(decodeImageFile(path, thumbnailSize), thumbnailSize, compressionQuality);
}

MadeThumbnail makeThumbnailFromBytes(const QByteArray& bytes, int thumbnailSize,
                                     int compressionQuality)
{
    return reduceAndEncode(decodeImageBytes(bytes, thumbnailSize), thumbnailSize,
                           compressionQuality);
}

int FindJpegStart(const QByteArray& blob)
{
    // The first FF D8 pair; a run of FF bytes before D8 ends in the pair's FF.
    const qsizetype at = blob.indexOf("\xFF\xD8", 0);
    // An offset beyond the int range is reported as not found.
    return at >= 0 && at <= std::numeric_limits<int>::max() ? int(at) : -1;
}

QImage ReadThumbnailBlob(const QByteArray& blob)
{
    const int start = FindJpegStart(blob);
    if (start < 0)
        throw MediaError(QStringLiteral("JPEG error: Not a JPEG file: no start of image"));
    // The stream starts at the FF D8 pair so that both the decoder and the orientation reader see
    // the same bytes.
    const QByteArray stream = start == 0 ? blob : blob.mid(start);
    return orientedPicture(decodeJpeg(stream), thumbnailOrientation(stream));
}

QString imageDimensionsFileInfo(int width, int height, const QString& typeName)
{
    return QStringLiteral("Dimensions: %1 x %2 Type: %3").arg(width).arg(height).arg(typeName);
}

QString imageDimensionsExtraInfo(const QString& fullPath, qint64 size,
                                 const QDateTime& dateModified, int width, int height)
{
    // File Size counts whole kilobytes, rounded down: 1500 bytes shows as 1kb.
    return QStringLiteral(
               "File Name: %1\r\nFile Size: %2kb\r\nFile Date: %3\r\nDimensions: %4 x %5")
        .arg(fileNameText(QFileInfo(fullPath).fileName()), QString::number(size / 1024),
             shortDateText(dateModified.date()), QString::number(width), QString::number(height));
}
