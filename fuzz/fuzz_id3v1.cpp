// Feeds arbitrary file tails to the ID3v1 reader and the text it makes.
#include "cataloguing/Mp3Tag.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto tag = parseId3v1(bytes);
    const QString text = id3v1ExtraInfo(tag);
    if (tag && text.isEmpty())
        __builtin_trap(); // a tag always gives its five lines
    return 0;
}
