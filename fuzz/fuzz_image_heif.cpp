// libFuzzer target: a HEIF or AVIF container read through libheif, and everything read
// from its EXIF item and XMP packet.
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageRead(data, size, QStringLiteral("fuzz.heic"));
    return 0;
}
