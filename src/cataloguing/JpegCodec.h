#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// JPEG decoding and encoding through libjpeg-turbo. Every function works on its own
// codec instance, so they may run on several threads at once. Failures throw MediaError;
// a decoder warning (damaged or truncated data) is not a failure: the picture decodes
// with what could be read.

// The width and height in the frame header of a JPEG stream.
QSize jpegImageSize(const QByteArray& jpeg);

// Decodes a JPEG stream to an opaque QImage::Format_RGB32 image, reduced by the strongest DCT
// scaling (1/8 to 1) that keeps both sides at least `atLeast`; full size for an empty `atLeast`.
// `fullSize` receives the stream's own size. A stream declaring more than
// kMaxImagePixels is refused before anything is decoded.
QImage decodeJpeg(const QByteArray& jpeg, QSize atLeast = QSize(), QSize* fullSize = nullptr);

// Encodes the image (its colour, alpha ignored) as a baseline JPEG with three components (YCbCr,
// 4:2:0) at the quality (clamped to 1..100).
QByteArray encodeJpeg(const QImage& image, int quality);

// True when the bytes start like a JPEG stream (FF D8 FF).
bool looksLikeJpeg(const QByteArray& bytes);
