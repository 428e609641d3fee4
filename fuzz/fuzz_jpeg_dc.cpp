// Feeds arbitrary streams to the block-mean JPEG decoder. Whatever it takes must agree with
// what its own header says: planes that cover the image and a picture of 1/8 its size.
#include "cataloguing/JpegDcDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{

int ceilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

void checkPlanes(const JpegDcPlanes& planes)
{
    int maxH = 1;
    int maxV = 1;
    for (const JpegDcPlane& plane : planes.planes) {
        maxH = std::max(maxH, plane.hSampling);
        maxV = std::max(maxV, plane.vSampling);
    }
    for (const JpegDcPlane& plane : planes.planes) {
        const int width = ceilDiv(ceilDiv(planes.imageSize.width() * plane.hSampling, maxH), 8);
        const int height = ceilDiv(ceilDiv(planes.imageSize.height() * plane.vSampling, maxV), 8);
        if (plane.width != width || plane.height != height || plane.stride < plane.width ||
            plane.samples.size() < size_t(plane.stride) * size_t(plane.height))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<JpegDcPlanes> planes = decodeJpegDcPlanes(bytes);
    if (!planes)
        return 0;
    checkPlanes(*planes);
    const QImage image = decodeJpegDcOnly(bytes);
    if (image.size() !=
        QSize(ceilDiv(planes->imageSize.width(), 8), ceilDiv(planes->imageSize.height(), 8)))
        __builtin_trap();
    return 0;
}
