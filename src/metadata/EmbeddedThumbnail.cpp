// The JPEG preview that camera files carry in their EXIF segment (IFD1).
#include "metadata/ImgData.h"

namespace
{

const QByteArray kStartWithTables("\xFF\xD8\xFF\xDB", 4);
const QByteArray kStartWithHuffman("\xFF\xD8\xFF\xC4", 4);
const QByteArray kEnd("\xFF\xD9", 2);

} // namespace

bool TimgData::HasEmbeddedThumbnail() const
{
    return ExifSection && m_exif && m_exif->ThumbDirOffset > 21 && m_exif->ThumbSpan > 256;
}

QByteArray TimgData::ThumbnailBytes() const
{
    if (!HasEmbeddedThumbnail())
        return {};
    // The preview is found by searching for its start, from the thumbnail directory's TIFF
    // offset taken as a position (nine bytes before the directory) to the section's end.
    const QByteArray tail = boundedCopy(Buffer, m_exif->ThumbDirOffset, Buffer.size());
    qsizetype start = tail.indexOf(kStartWithTables);
    if (start < 0)
        start = tail.indexOf(kStartWithHuffman);
    if (start < 0)
        return {};
    const qsizetype end = tail.indexOf(kEnd, start);
    if (end < 0)
        return {};
    return tail.mid(start, end + kEnd.size() - start);
}

QByteArray TimgData::ExtractEmbeddedThumbnail() const
{
    if (!HasEmbeddedThumbnail() || m_exif->ThumbCompression != 6)
        return {};
    return ThumbnailBytes();
}
