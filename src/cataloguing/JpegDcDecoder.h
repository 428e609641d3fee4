#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

// Decodes a JPEG stream at 1/8 of its size from the DC coefficients alone.
//
// At 1/8 scale each 8x8 block of samples becomes one pixel, and the block's mean is its DC
// coefficient: the AC coefficients only have to be stepped over, never decoded, dequantised
// or transformed. Stepping over them with a table that takes a code and its value (often
// two of each) at once is well over half again as fast as a general decoder, whose time on
// a large photo goes almost wholly into the entropy decoding it cannot skip.
//
// Only the commonest streams are taken: sequential, Huffman-coded, 8-bit, one scan holding
// every component, grey or YCbCr (three components, not numbered R, G, B, and no Adobe
// segment declaring another transform), with or without restart markers. Anything else,
// and any irregularity met on the way (a code missing from its table, a marker or the end
// of the data before the last block, a misplaced restart marker, anything but the end of
// the image after the last block), gives nothing, and the caller decodes the stream with
// its general decoder, which knows how to mend or report it.
//
// Threads: no shared state; any thread.

// One component's block means: one sample per 8x8 block, `width` x `height` of them (the
// blocks that cover the image), rows `stride` apart.
struct JpegDcPlane {
    int width = 0;
    int height = 0;
    int stride = 0;
    int hSampling = 1;
    int vSampling = 1;
    std::vector<quint8> samples;

    quint8 at(int x, int y) const { return samples[size_t(y) * size_t(stride) + size_t(x)]; }
};

struct JpegDcPlanes {
    QSize imageSize;                 // of the full image
    std::vector<JpegDcPlane> planes; // one (grey) or three (Y, Cb, Cr), in frame order
};

// The block means of every component; nothing for a stream left to the general decoder,
// or one declaring more than kMaxImagePixels.
std::optional<JpegDcPlanes> decodeJpegDcPlanes(const QByteArray& jpeg);

// The image at 1/8 of its size ((w + 7) / 8 by (h + 7) / 8) as QImage::Format_RGB32: grey,
// or YCbCr converted as JFIF defines it, with subsampled chroma repeated over the pixels it
// covers. A null image where decodeJpegDcPlanes gives nothing.
QImage decodeJpegDcOnly(const QByteArray& jpeg);
