#pragma once

#include "metadata/ImgData.h"
#include "metadata/Xmp.h"

#include <cstddef>
#include <cstdint>

// Reads one input as a file of the given name and asks for everything a caller can ask
// for afterwards, in the order cataloguing does; maker notes are decoded during the read,
// and the IPTC datasets are parsed and edited at the end.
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
    parseXmp(reader.XmpPacket);
    if (TIPTCdata* iptc = reader.Iptc(); iptc && reader.IptcSection) {
        iptc->ParseIim(reader.IptcSection->SectionBytes);
        iptc->AppendDataset(QStringLiteral("Keywords"), QStringLiteral("more"));
        iptc->SetDataset(QStringLiteral("City"), QStringLiteral("Oslo"));
        iptc->RemoveDataset(QStringLiteral("ObjectName"));
    }
}
