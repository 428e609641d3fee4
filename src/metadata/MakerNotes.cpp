#include "metadata/ImageInfo.h"

void TImageInfo::decodeMakerNote()
{
}

void TImageInfo::ReadMakerDirectory(const QByteArray&, const TagTable&, int64_t, int64_t, int64_t)
{
}
