// Feeds arbitrary bytes to the video reader: the container's headers through libavformat,
// then one frame decoded and made into a thumbnail, and the texts.
#include "cataloguing/MediaError.h"
#include "cataloguing/VideoProbe.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const VideoInfo info = readVideoBytes(bytes, QStringLiteral("input"), {160, 70});
        const QString text = videoExtraInfo(info);
        const QString line = videoFileInfo(info, QStringLiteral("input"), bytes.size());
        if (line.isEmpty() || (info.width > 0 && !text.contains(QLatin1String("Dimensions: "))))
            __builtin_trap();
    } catch (const MediaError&) {
        // refused: not a container of ours, no video stream, or damaged
    }
    return 0;
}
