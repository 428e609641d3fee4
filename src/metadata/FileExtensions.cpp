/*
 * Tells an image format from a file name alone, through a fixed table of 24 extensions.
 * fileExtensionOf makes the lower-cased extension, imageFormatOf compares it exactly with each
 * table entry, and the two predicates group the formats that result.
 */
#include "metadata/FileExtensions.h"

#include <array>

namespace
{

struct ExtensionFormat {
    const char* extension;
    ImageFormat format;
};

constexpr std::array<ExtensionFormat, 24> kImageExtensions{{
    {".jpg", ImageFormat::Jpeg},
    {".jpeg", ImageFormat::Jpeg},
    {".jpe", ImageFormat::Jpeg},
    {".tif", ImageFormat::Tiff},
    {".tiff", ImageFormat::Tiff},
    // Camera raw files built as TIFF structures.
    {".nef", ImageFormat::Raw},
    {".nrw", ImageFormat::Raw},
    {".cr2", ImageFormat::Raw},
    {".arw", ImageFormat::Raw},
    {".dng", ImageFormat::Raw},
    {".orf", ImageFormat::Raw},
    {".rw2", ImageFormat::Raw},
    {".pef", ImageFormat::Raw},
    {".srw", ImageFormat::Raw},
    // Camera raw files of other structures.
    {".cr3", ImageFormat::OtherRaw},
    {".raf", ImageFormat::OtherRaw},
    {".gif", ImageFormat::Gif},
    {".png", ImageFormat::Png},
    {".webp", ImageFormat::Webp},
    {".heic", ImageFormat::Heif},
    {".heif", ImageFormat::Heif},
    {".hif", ImageFormat::Heif},
    {".avif", ImageFormat::Heif},
    {".jxl", ImageFormat::Jxl},
}};

} // namespace

QString fileExtensionOf(const QString& fileName)
{
    // Only '/' separates path elements, and lastIndexOf gives -1 when there is none, so the +1
    // takes the whole name. A dot in a directory is ignored: "a.b/c" gives "".
    const QString element = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = element.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    // The dot is kept, and a name that ends in a dot gives ".".
    QString extension = element.mid(dot);
    // Only ASCII capitals are lowered, so non-ASCII letters stay as they are.
    for (QChar& c : extension) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return extension;
}

ImageFormat imageFormatOf(const QString& fileName)
{
    const QString extension = fileExtensionOf(fileName);
    // The comparison is exact, so ".jpg " or ".jpg~" match nothing and give None.
    for (const ExtensionFormat& entry : kImageExtensions) {
        if (extension == QLatin1String(entry.extension))
            return entry.format;
    }
    return ImageFormat::None;
}

bool isContainerFormat(ImageFormat format)
{
    return format == ImageFormat::Png || format == ImageFormat::Webp ||
           format == ImageFormat::Heif || format == ImageFormat::Jxl;
}

bool isRawFormat(ImageFormat format)
{
    return format == ImageFormat::Raw || format == ImageFormat::OtherRaw;
}
