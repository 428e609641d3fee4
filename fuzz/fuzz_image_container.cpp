// libFuzzer target: the PNG and WebP chunk walks and the JPEG XL box reader (libjxl, Brotli
// boxes), and everything read from the EXIF block and XMP packet they find. The input is
// read as the kind its first bytes announce, so that mutations of one kind stay that kind;
// anything else is read as a PNG, whose reader refuses it.
#include "fuzz_image_common.h"

#include <cstring>

namespace
{

bool startsWith(const uint8_t* data, size_t size, const char* magic, size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

QString fileNameFor(const uint8_t* data, size_t size)
{
    if (startsWith(data, size, "RIFF", 4))
        return QStringLiteral("fuzz.webp");
    // A bare JPEG XL codestream, or the container's signature box.
    if (startsWith(data, size, "\xFF\x0A", 2) || startsWith(data, size, "\0\0\0\x0CJXL ", 8))
        return QStringLiteral("fuzz.jxl");
    return QStringLiteral("fuzz.png");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageRead(data, size, fileNameFor(data, size));
    return 0;
}
