#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

// One JPEG stream decoded through libjpeg's own interface, which takes every sampling the
// standard allows (3 x 1 luma, chroma finer than luma...), not only the common ones.
//
// Decoding is bounded in memory: a stream whose scans must all be read before the first
// pixel comes out (progressive, or sequential with its components in separate scans) keeps
// every coefficient of the picture, two bytes each, and a small file may declare a huge
// picture. Such a stream is refused when its coefficients would need more than
// kMaxJpegDecoderMemory; so is one of more than 500 scans, which would take minutes.
// Failures throw MediaError; a warning (damaged or truncated data) is not a failure.
//
// Threads: each object on one thread; any number of them at once.
class JpegDecompress
{
public:
    // Reads the stream's headers up to its first scan; throws MediaError when they are
    // broken or the stream holds no picture. `jpeg` must outlive the object.
    explicit JpegDecompress(const QByteArray& jpeg);
    ~JpegDecompress();
    JpegDecompress(const JpegDecompress&) = delete;
    JpegDecompress& operator=(const JpegDecompress&) = delete;

    QSize size() const;
    // CMYK, or YCCK (CMYK after its colour transform).
    bool isCmyk() const;

    // The picture reduced to eighths/8 of its size (1 to 8; each side rounded up), into
    // `image` of exactly that size: QImage::Format_RGB32, or for a CMYK stream a 4-byte
    // format receiving C, M, Y, K. Once per object.
    void decode(int eighths, QImage& image);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// 320 MiB: the coefficients of a 53-megapixel progressive picture with full-resolution
// chroma (6 bytes a pixel), 107 megapixels with 4:2:0 chroma or 160 grey. A crafted file of a
// few hundred bytes declaring 14000 x 14000 pixels would otherwise take from 370 MiB (grey)
// to over a gigabyte on each reader thread, and seconds to decode.
constexpr long kMaxJpegDecoderMemory = 320L << 20;
