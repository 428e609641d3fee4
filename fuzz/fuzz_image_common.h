#pragma once

#include "metadata/ImgData.h"

#include <cstddef>
#include <cstdint>

// Reads one input as a file of the given name and asks for everything a caller can ask
// for afterwards, in the order cataloguing does.
inline void fuzzImageRead(const uint8_t* data, std::size_t size, const QString& fileName)
{
    TimgData reader;
    reader.ReadImageBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                          fileName);
    if (TImageInfo* exif = reader.Exif()) {
        exif->ShortInfoText();
        exif->LongInfoText();
        for (const TTagEntry& entry : exif->Entries())
            entry.Text.size();
    }
    if (reader.HasEmbeddedThumbnail()) {
        reader.Exif()->ReadThumbnailDirectory();
        reader.ExtractEmbeddedThumbnail();
    }
    reader.ThumbnailBytes();
}
