#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class SourceFile;

class QIODevice;

// The largest picture a file may declare: 200 megapixels. Anything bigger is refused
// before its pixels are decoded, so a small file cannot make us allocate gigabytes.
constexpr qint64 kMaxImagePixels = 200'000'000;

// Throws MediaError when `size` is empty or holds more than kMaxImagePixels.
void checkImageDimensions(QSize size);

// A loaded picture: its pixels (possibly already reduced, never below the size asked
// for) and the size of the image in the file.
struct DecodedImage {
    QImage image;
    QSize fullSize;
};

// Loads the image file at `path` for a thumbnail whose longest side may be
// `thumbnailSize`: JPEG through libjpeg-turbo with DCT scaling, .nef camera raw files
// through LibRaw, HEIF, AVIF and JPEG XL as above, everything else (GIF: its first frame,
// TIFF, PNG, WebP) through Qt's image readers. The format is taken from the content,
// except for raw files; a file named as PNG, WebP, HEIF, AVIF or JPEG XL must hold that
// format, else it is refused. Throws MediaError when the
// file cannot be read or decoded. Safe to call from several threads at once.
DecodedImage decodeImageFile(const QString& path, int thumbnailSize);

// The same for the bytes of an image file in memory (JPEG, or a format Qt reads; raw
// files are not recognised here).
DecodedImage decodeImageBytes(const QByteArray& bytes, int thumbnailSize);

// The picture of a HEIF or AVIF file (libheif) or a JPEG XL file (libjxl) on `device`,
// for a thumbnail whose longest side may be `thumbnailSize`: the file's own thumbnail
// item or preview frame when one is at least that large, else the whole picture. The
// declared size is checked against kMaxImagePixels before anything is decoded. `name`
// is what the error messages call the file. Throw MediaError.
DecodedImage decodeHeif(QIODevice& device, const QString& name, int thumbnailSize);
DecodedImage decodeJxl(QIODevice& device, const QString& name, int thumbnailSize);

// `image` without transparency: transparent pixels show the white of an empty page.
QImage opaqueOnWhite(const QImage& image);

// The whole of `file`, open on the file at `path`, into `bytes` (resized to it; whatever
// they held is replaced, their capacity kept), as it was when the reading began: its size
// is taken once, so a file that grows meanwhile is read to that size. Throws MediaError
// when the file is too large to load or gives fewer bytes than that size.
void readWholeFile(SourceFile& file, const QString& path, QByteArray& bytes);

// The raw file's developed picture at half size or more (LibRaw), from `file`, open on the
// raw file at `path`. Stops when the reading on this thread is cancelled. Throws MediaError.
DecodedImage decodeRawFile(SourceFile& file, const QString& path);
