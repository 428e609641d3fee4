// libFuzzer target: the JPEG marker walk and everything read from an EXIF segment.
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageRead(data, size, QStringLiteral("fuzz.jpg"));
    return 0;
}
