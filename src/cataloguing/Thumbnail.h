#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

// The size of a thumbnail whose longest side may be `thumbnailSize` (at least 1) for an
// image of `imageSize`: the image's own size when both sides fit (never enlarged); else
// the longer side (the width when the image is wider than tall, the height otherwise)
// becomes `thumbnailSize` and the other side the nearest integer to its scaled length,
// a tie going to the even integer, but at least 1.
// 3000 x 2000 at 160 gives 160 x 107; 4000 x 3000 at 180 gives 180 x 135.
QSize thumbnailSizeFor(QSize imageSize, int thumbnailSize);

// A thumbnail made from an image file.
struct MadeThumbnail {
    QByteArray jpeg; // a complete baseline JPEG stream, FF D8 to FF D9
    QSize imageSize; // the loaded image's width and height
    QSize size;      // the thumbnail's width and height
};

// Loads the image file at `path` (JPEG, TIFF, GIF, .nef; the format by content), reduces
// it by the size rule above and encodes it as a baseline JPEG with `compressionQuality`
// (clamped to 1..100). The reduction averages pixels. Throws MediaError when the file
// cannot be read or decoded, declares more than 200 megapixels, or cannot be encoded.
// Safe to call from several threads at once.
MadeThumbnail MakeThumbnail(const QString& path, int thumbnailSize, int compressionQuality);

// The same for the bytes of an image file in memory (JPEG, GIF, TIFF: no raw files).
MadeThumbnail makeThumbnailFromBytes(const QByteArray& bytes, int thumbnailSize,
                                     int compressionQuality);

// The offset of the first FF D8 pair (a JPEG start-of-image marker) in stored thumbnail
// bytes, or -1. Bytes in front of it (a wrapper written by older programs) are skipped.
int FindJpegStart(const QByteArray& blob);

// Decodes stored thumbnail bytes from FindJpegStart on. Throws MediaError when they hold
// no JPEG start or do not decode.
QImage ReadThumbnailBlob(const QByteArray& blob);

// The texts of an image file without EXIF data, from its loaded size:
// "Dimensions: <w> x <h> Type: <typeName>".
QString imageDimensionsFileInfo(int width, int height, const QString& typeName);
// "File Name: <name>\r\nFile Size: <size div 1024>kb\r\nFile Date: <short date>\r\n
// Dimensions: <w> x <h>", the name being the last element of `fullPath` and the date the
// date part of `dateModified` in the user's short date format.
QString imageDimensionsExtraInfo(const QString& fullPath, qint64 size,
                                 const QDateTime& dateModified, int width, int height);
