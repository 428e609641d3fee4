// libFuzzer target: the TIFF window of TIFF-based files (.tif, .nef) and its directories.
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageRead(data, size, QStringLiteral("fuzz.nef"));
    return 0;
}
