// Feeds arbitrary bytes to the music tag reader (the container told by the first bytes,
// then its tags, pictures and audio properties) and the text it makes.
#include "cataloguing/MediaError.h"
#include "cataloguing/MusicTags.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const MusicTags tags = readMusicBytes(bytes, QStringLiteral("input"));
        const QString text = musicExtraInfo(tags);
        if (tags.hasTag && !text.startsWith(QLatin1String("Title: ")))
            __builtin_trap(); // a tag always gives its lines first
        if (tags.cover.size() > kMaxCoverBytes)
            __builtin_trap();
    } catch (const MediaError&) {
        // refused: not a container of ours, or damaged
    }
    return 0;
}
