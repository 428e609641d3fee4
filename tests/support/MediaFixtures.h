#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

// Small media files built in memory for the tests.
namespace media_fixtures
{

// A JPEG of the image written by Qt's encoder.
QByteArray jpegOf(const QImage& image, int quality = 90, bool progressive = false);
// A w x h picture with a colour gradient, so reductions have something to average.
QImage gradientImage(int width, int height);
// A solid w x h picture.
QImage solidImage(int width, int height, QColor colour);

// The JPEG's first frame header (SOF0..SOF2) patched to declare width x height.
QByteArray withDeclaredSize(QByteArray jpeg, int width, int height);
// Offset of the first SOFn marker's FF, or -1.
int frameHeaderOffset(const QByteArray& jpeg);
// The DC step of the JPEG's first quantization table (8-bit precision), or -1. With the
// standard tables scaled by quality Q it is 16 * (Q < 50 ? 5000 / Q : 200 - 2 * Q) / 100,
// rounded: 32 for quality 25, 10 for quality 70.
int firstQuantizer(const QByteArray& jpeg);
// True when the JPEG's frame is baseline (SOF0) with three components.
bool isBaselineThreeComponent(const QByteArray& jpeg);

// A GIF89a of width x height whose pixels are palette indexes (0..3) given by
// `indexAt(x, y)`; palette: 0 red, 1 green, 2 blue, 3 black. `transparentIndex` >= 0
// adds a graphic control extension making that index transparent.
QByteArray gifOf(int width, int height, int (*indexAt)(int x, int y), int transparentIndex = -1);

// A little-endian, uncompressed, 8-bit grayscale TIFF of width x height in one strip;
// `stripOffset` < 0 puts the strip where it belongs, any other value is written as given.
QByteArray grayTiffOf(int width, int height, qint64 stripOffset = -1);

// Pieces of an ASF (WMA) header.
QByteArray utf16(const QString& text); // UTF-16LE, no terminator
QByteArray asfObject(const char guid[16], const QByteArray& body);
QByteArray asfHeader(const QList<QByteArray>& objects, qint32 declaredCount = -1);
QByteArray filePropertiesObject(qint32 maxBitRate);
QByteArray streamPropertiesObject(quint16 channels, qint32 sampleRate, qint32 byteRate);
QByteArray contentDescriptionObject(const QByteArray& title, const QByteArray& author,
                                    const QByteArray& rights, const QByteArray& description,
                                    const QByteArray& rating);
struct Descriptor {
    QByteArray name;  // UTF-16LE bytes as stored
    quint16 type = 0; // 0 text
    QByteArray value;
};
QByteArray extendedDescriptionObject(const QList<Descriptor>& descriptors);

extern const char kHeaderGuid[16];
extern const char kFilePropertiesGuid[16];
extern const char kStreamPropertiesGuid[16];
extern const char kContentDescriptionGuid[16];
extern const char kExtendedDescriptionGuid[16];

// Writes bytes to a file in the directory; returns its path.
QString writeTo(const QString& dir, const QString& name, const QByteArray& bytes);

} // namespace media_fixtures
