#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class SourceFile;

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
// through LibRaw, everything else (GIF: its first frame, TIFF) through Qt's image readers.
// The format is taken from the content, except for raw files. Throws MediaError when the
// file cannot be read or decoded. Safe to call from several threads at once.
DecodedImage decodeImageFile(const QString& path, int thumbnailSize);

// The same for the bytes of an image file in memory (JPEG, or a format Qt reads; raw
// files are not recognised here).
DecodedImage decodeImageBytes(const QByteArray& bytes, int thumbnailSize);

// The whole of `file`, open on the file at `path`, into `bytes` (resized to it; whatever
// they held is replaced, their capacity kept), as it was when the reading began: its size
// is taken once, so a file that grows meanwhile is read to that size. Throws MediaError
// when the file is too large to load or gives fewer bytes than that size.
void readWholeFile(SourceFile& file, const QString& path, QByteArray& bytes);

// The raw file's developed picture at half size or more (LibRaw), from `file`, open on the
// raw file at `path`. Stops when the reading on this thread is cancelled. Throws MediaError.
DecodedImage decodeRawFile(SourceFile& file, const QString& path);
