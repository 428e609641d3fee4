#pragma once

// The layout of a camera raw file built as a TIFF structure (CR2, NEF, NRW, ARW, DNG, ORF,
// RW2, PEF, SRW): where its directories are, how large its pictures are, and where the
// largest JPEG preview the camera embedded lies. Only directory entries and the first
// markers of each preview are read, in small bounded pieces; the sensor data never is.

#include <QByteArray>
#include <QIODevice>
#include <QSize>

#include <optional>

// The header of a TIFF-structured raw file: "II" or "MM", then 42 as TIFF has it, or the
// numbers Olympus ("RO", "RS") and Panasonic (0x55) files put in its place, then the offset
// of the first directory. None for any other start.
struct TiffRawHeader {
    bool bigEndian = false;
    quint32 firstDirectory = 0;
};
std::optional<TiffRawHeader> tiffRawHeader(const QByteArray& head);

// A baseline or progressive JPEG stream inside the raw file.
struct RawPreview {
    qint64 offset = 0;
    qint64 length = 0;
    QSize size; // from the stream's frame header
};

struct RawLayout {
    TiffRawHeader header;
    QSize largestPicture;              // the largest picture a directory describes: the sensor's
    std::optional<RawPreview> preview; // the largest JPEG preview
};

// The longest preview read; a larger one is passed over.
constexpr qint64 kMaxRawPreviewBytes = qint64(64) << 20;

// Walks the directory chain and the sub-directories from the header on. Throws ParseError
// when the file is no TIFF-structured raw, a directory is damaged, or picture data the
// directories point to lies past the file's end (a file cut short).
RawLayout readRawLayout(QIODevice& device);

// The preview's bytes. Throws ParseError when the file gives fewer.
QByteArray readRawPreview(QIODevice& device, const RawPreview& preview);
