#include "cataloguing/JpegCodec.h"

#include "cataloguing/ImageDecode.h"
#include "cataloguing/JpegDcDecoder.h"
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

TjHandle newDecompressor()
{
    TjHandle handle(tjInitDecompress());
    if (!handle)
        throw MediaError(QStringLiteral("JPEG decoder could not be created"));
    return handle;
}

MediaError jpegError(void* handle)
{
    return MediaError(
        QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(tjGetErrorStr2(handle))));
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

struct FrameHeader {
    QSize size;
    int colorspace = TJCS_YCbCr;
};

FrameHeader readHeader(void* handle, const QByteArray& jpeg)
{
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()), &width,
                            &height, &subsampling, &colorspace) != 0)
        throw jpegError(handle);
    // A stream of tables only "succeeds" without giving a size.
    if (width < 1 || height < 1)
        throw MediaError(QStringLiteral("JPEG error: the stream holds no image"));
    return {QSize(width, height), colorspace};
}

// The strongest reduction among the decoder's scaling factors (at most 1) whose result
// is still at least `atLeast` on both sides.
tjscalingfactor scaleFor(QSize size, QSize atLeast)
{
    tjscalingfactor best = {1, 1};
    if (atLeast.isEmpty())
        return best;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const int w = TJSCALED(size.width(), f);
        const int h = TJSCALED(size.height(), f);
        if (w >= atLeast.width() && h >= atLeast.height() && w < TJSCALED(size.width(), best))
            best = f;
    }
    return best;
}

// Decoder flags: refuse progressive streams with an absurd number of scans (a cheap way
// to make a small file decode for minutes).
constexpr int kDecodeFlags = TJFLAG_LIMITSCANS;

// Only a fatal error fails a decode; warnings leave a usable picture.
void checkDecode(void* handle, int result)
{
    if (result != 0 && tjGetErrorCode(handle) == TJERR_FATAL)
        throw jpegError(handle);
}

// The decoder's pixel format that matches QImage::Format_RGB32 (0xffRRGGBB words).
constexpr int kRgb32PixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

// CMYK streams (as written by Adobe applications, with inverted values) to RGB.
QImage decodeCmyk(void* handle, const QByteArray& jpeg, QSize size)
{
    QImage cmyk(size, QImage::Format_RGBX8888);
    if (cmyk.isNull())
        throw MediaError(QStringLiteral("Out of memory decoding a JPEG image"));
    checkDecode(handle,
                tjDecompress2(handle, bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()),
                              cmyk.bits(), size.width(), int(cmyk.bytesPerLine()), size.height(),
                              TJPF_CMYK, kDecodeFlags));
    QImage rgb(size, QImage::Format_RGB32);
    if (rgb.isNull())
        throw MediaError(QStringLiteral("Out of memory decoding a JPEG image"));
    for (int y = 0; y < size.height(); ++y) {
        const uchar* in = cmyk.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(rgb.scanLine(y));
        for (int x = 0; x < size.width(); ++x, in += 4) {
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
    TjHandle handle = newDecompressor();
    return readHeader(handle.get(), jpeg).size;
}

QImage decodeJpeg(const QByteArray& jpeg, QSize atLeast, QSize* fullSize)
{
    TjHandle handle = newDecompressor();
    const FrameHeader header = readHeader(handle.get(), jpeg);
    checkImageDimensions(header.size);
    if (fullSize)
        *fullSize = header.size;

    const tjscalingfactor scale = scaleFor(header.size, atLeast);
    const QSize scaled(TJSCALED(header.size.width(), scale), TJSCALED(header.size.height(), scale));
    if (header.colorspace == TJCS_CMYK || header.colorspace == TJCS_YCCK)
        return decodeCmyk(handle.get(), jpeg, scaled);
    if (scale.num == 1 && scale.denom == 8) {
        // Thumbnails of large photos: the block means alone, when the stream allows.
        QImage image = decodeJpegDcOnly(jpeg);
        if (!image.isNull())
            return image;
    }

    QImage image(scaled, QImage::Format_RGB32);
    if (image.isNull())
        throw MediaError(QStringLiteral("Out of memory decoding a JPEG image"));
    checkDecode(handle.get(),
                tjDecompress2(handle.get(), bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()),
                              image.bits(), scaled.width(), int(image.bytesPerLine()),
                              scaled.height(), kRgb32PixelFormat, kDecodeFlags));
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
    std::unique_ptr<unsigned char, TjFree> owned(buffer);
    if (result != 0)
        throw jpegError(handle.get());
    return QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(length));
}
