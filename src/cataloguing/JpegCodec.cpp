/*
 * Decodes and encodes JPEG through libjpeg-turbo. decodeJpeg reads the header with JpegDecompress,
 * checks its size, then picks the strongest DCT reduction that still covers `atLeast`. CMYK
 * streams go through decodeCmyk, 1/8 reductions first try the DC-only decoder, and everything else
 * decodes straight into an RGB32 image. encodeJpeg converts to RGB32 and compresses with a handle
 * and an output buffer that are owned by unique_ptr deleters, so both are released when an error
 * is thrown.
 */
#include "cataloguing/JpegCodec.h"

#include "cataloguing/ImageDecode.h"
#include "cataloguing/JpegDcDecoder.h"
#include "cataloguing/JpegDecompress.h"
#include "cataloguing/MediaError.h"

#include <turbojpeg.h>

#include <memory>

namespace
{

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroy>;

struct TjFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// A side reduced to eighths/8 of its length, rounded up, as the decoder reduces it.
int scaledBy(int length, int eighths)
{
    // Rounds up. For example, 1001 at one eighth gives (1001 + 7) / 8 = 126.
    return (length * eighths + 7) / 8;
}

MediaError jpegError(void* handle)
{
    return MediaError(
        QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(tjGetErrorStr2(handle))));
}

// The strongest reduction, in eighths (1 to 8), whose result is still at least `atLeast`
// on both sides.
int eighthsFor(QSize size, QSize atLeast)
{
    if (atLeast.isEmpty())
        return 8;
    // Counting up from one eighth means the first fit is the smallest result. For 4000x3000 with
    // atLeast 600x450, eighths 1 gives 500x375, which is too small, so 2 is returned (1000x750).
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (scaledBy(size.width(), eighths) >= atLeast.width() &&
            scaledBy(size.height(), eighths) >= atLeast.height())
            return eighths;
    }
    // No reduction fits, as when `atLeast` exceeds the image, so the full size is used.
    return 8;
}

// The decoder's pixel format that matches QImage::Format_RGB32 (0xffRRGGBB words).
constexpr int kRgb32PixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

QImage newImage(QSize size, QImage::Format format)
{
    QImage image(size, format);
    // A QImage that cannot be allocated is null; this turns that into a MediaError.
    if (image.isNull())
        throw MediaError(QStringLiteral("Out of memory decoding a JPEG image"));
    return image;
}

// CMYK streams (as written by Adobe applications, with inverted values) to RGB.
QImage decodeCmyk(JpegDecompress& stream, int eighths, QSize size)
{
    QImage cmyk = newImage(size, QImage::Format_RGBX8888);
    stream.decode(eighths, cmyk);
    QImage rgb = newImage(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* in = cmyk.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(rgb.scanLine(y));
        for (int x = 0; x < size.width(); ++x, in += 4) {
            // Channels are scaled by K. For example, in[0]=200 with k=128 gives 200*128/255 = 100.
            const int k = in[3];
            out[x] = qRgb(in[0] * k / 255, in[1] * k / 255, in[2] * k / 255);
        }
    }
    return rgb;
}

} // namespace

bool looksLikeJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 &&
           uchar(bytes[2]) == 0xFF;
}

QSize jpegImageSize(const QByteArray& jpeg)
{
    return JpegDecompress(jpeg).size();
}

QImage decodeJpeg(const QByteArray& jpeg, QSize atLeast, QSize* fullSize)
{
    JpegDecompress stream(jpeg);
    const QSize size = stream.size();
    checkImageDimensions(size);
    if (fullSize)
        *fullSize = size;

    const int eighths = eighthsFor(size, atLeast);
    const QSize scaled(scaledBy(size.width(), eighths), scaledBy(size.height(), eighths));
    if (stream.isCmyk())
        return decodeCmyk(stream, eighths, scaled);
    // The DC-only result is ceil(side/8) on each side, the same as scaledBy(side, 1). A null image
    // means the stream is not one that decoder takes, so the general decode follows.
    if (eighths == 1) {
        // Thumbnails of large photos: the block means alone, when the stream allows.
        QImage image = decodeJpegDcOnly(jpeg);
        if (!image.isNull())
            return image;
    }
    QImage image = newImage(scaled, QImage::Format_RGB32);
    stream.decode(eighths, image);
    return image;
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    if (image.isNull())
        throw MediaError(QStringLiteral("No picture to encode"));
    const QImage rgb = image.format() == QImage::Format_RGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    TjHandle handle(tjInitCompress());
    if (!handle)
        throw MediaError(QStringLiteral("JPEG encoder could not be created"));
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    const int result = tjCompress2(handle.get(), rgb.constBits(), rgb.width(),
                                   int(rgb.bytesPerLine()), rgb.height(), kRgb32PixelFormat,
                                   &buffer, &length, TJSAMP_420, qBound(1, quality, 100), 0);
    // Ownership is taken before the result is checked, so an allocated buffer is also freed when
    // jpegError is thrown.
    std::unique_ptr<unsigned char, TjFree> owned(buffer);
    if (result != 0)
        throw jpegError(handle.get());
    // QByteArray copies the bytes here, before `owned` frees the buffer on return.
    return QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(length));
}
