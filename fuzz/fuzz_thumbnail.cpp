// Feeds arbitrary JPEG streams to the thumbnail maker and the stored-thumbnail decoder.
#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"

#include <cstddef>
#include <cstdint>

namespace
{

// Pictures the fuzzer may make us decode: the program's own limit is far higher, but a
// picture of that size takes seconds to decode, and the fuzzer must run many a second.
constexpr qint64 kFuzzMaxPixels = 4'000'000;

bool smallEnough(const QByteArray& jpeg)
{
    try {
        const QSize size = jpegImageSize(jpeg);
        return qint64(size.width()) * size.height() <= kFuzzMaxPixels;
    } catch (const MediaError&) {
        return true; // the decoders must refuse it on their own
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!looksLikeJpeg(bytes) || !smallEnough(bytes))
        return 0;
    try {
        const MadeThumbnail made = makeThumbnailFromBytes(bytes, 160, 70);
        if (ReadThumbnailBlob(made.jpeg).size() != made.size)
            __builtin_trap(); // what we encode must decode to its own size
    } catch (const MediaError&) {
    }
    try {
        (void)ReadThumbnailBlob(bytes);
    } catch (const MediaError&) {
    }
    return 0;
}
