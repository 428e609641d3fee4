#pragma once

#include <QByteArray>
#include <QImage>

// A thumbnail keeps the pixels it was made or taken with; the photo's EXIF orientation (2 to
// 8) goes with them as an EXIF segment of the thumbnail's own, so that the frame, the export,
// a saved copy and any viewer show it upright, and nothing is encoded twice. ReadThumbnailBlob
// turns the picture it decodes by it.

// `jpeg` with that segment after its start (and JFIF) marker; unchanged for orientation 1,
// an unknown value or bytes that carry an EXIF segment already.
QByteArray withOrientation(const QByteArray& jpeg, int orientation);
// The EXIF orientation stored thumbnail bytes carry: 1 to 8, 1 when they carry none.
int thumbnailOrientation(const QByteArray& blob);
// `picture` turned as EXIF orientation `orientation` asks, for showing it upright.
QImage orientedPicture(const QImage& picture, int orientation);
