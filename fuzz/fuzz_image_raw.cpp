// libFuzzer target: camera raw files. A CR3 or RAF file read through LibRaw behind our
// bounded stream (its shot facts, their EXIF block, the embedded preview), and a
// TIFF-structured raw file's directory walk and largest preview, with its texts.
#include "fuzz_image_common.h"

#include "metadata/LibRawReader.h"
#include "metadata/RawLayout.h"

#include <QBuffer>

namespace
{

QBuffer* openBuffer(QByteArray& bytes, QBuffer& buffer)
{
    buffer.setBuffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return &buffer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (bytes.startsWith("II") || bytes.startsWith("MM")) {
        fuzzImageRead(data, size, QStringLiteral("fuzz.cr2"));
        QBuffer buffer;
        try {
            const RawLayout layout = readRawLayout(*openBuffer(bytes, buffer));
            if (layout.preview)
                readRawPreview(buffer, *layout.preview);
        } catch (const ParseError&) {
        }
        return 0;
    }
    fuzzImageRead(data, size, QStringLiteral("fuzz.cr3"));
    QBuffer buffer;
    try {
        readLibRawPreview(*openBuffer(bytes, buffer));
    } catch (const ParseError&) {
    }
    return 0;
}
