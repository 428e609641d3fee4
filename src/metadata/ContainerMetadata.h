#pragma once

// What the newer picture containers hold for the catalogue besides their pixels: the frame
// size their headers give, the EXIF block (a TIFF structure, as a JPEG's APP1 segment holds
// after "Exif\0\0") and the XMP packet. Each reader reads only headers and metadata, in
// bounded pieces, and throws ParseError for bytes that are not of its kind or are damaged.

#include <QByteArray>
#include <QIODevice>
#include <QSize>

struct ContainerMetadata {
    QSize frameSize; // invalid when the header gives none
    QByteArray exif; // starts with "II" or "MM"; empty when the file has none
    QByteArray xmp;  // empty when the file has none
};

// The most bytes an EXIF block of a container may have; a longer one is left out.
constexpr qsizetype kMaxContainerExifBytes = qsizetype(16) << 20;

// PNG: IHDR, eXIf, and XMP in an uncompressed iTXt chunk "XML:com.adobe.xmp".
ContainerMetadata readPngMetadata(QIODevice& device);
// WebP: the VP8X, VP8L or VP8 header, and the EXIF and "XMP " chunks.
ContainerMetadata readWebpMetadata(QIODevice& device);
// HEIF and AVIF (libheif): the primary image's size and its Exif and XMP items.
ContainerMetadata readHeifMetadata(QIODevice& device);
// JPEG XL (libjxl): the basic info's size, and the "Exif" and "xml " boxes, also when
// they are Brotli-compressed ("brob").
ContainerMetadata readJxlMetadata(QIODevice& device);

// The TIFF structure of an EXIF block as the ISO base media formats store it: a 32-bit
// big-endian offset to the TIFF header, then the bytes. Empty when it is not one.
QByteArray tiffFromExifItem(const QByteArray& item);
