// Feeds arbitrary files to the ASF (WMA) header reader and the text it makes.
#include "cataloguing/WmaReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TWMA_File wma;
    if (wma.ReadFromBytes(bytes))
        (void)wmaExtraInfo(wma);
    return 0;
}
