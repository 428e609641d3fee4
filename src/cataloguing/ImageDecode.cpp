#include "cataloguing/ImageDecode.h"

#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace
{

// A JPEG file is read into memory whole; beyond this size it is refused (no 200-megapixel
// JPEG comes near it).
constexpr qint64 kMaxJpegFileBytes = qint64(1) << 30;

bool isRawFileName(const QString& path)
{
    return path.endsWith(QLatin1String(".nef"), Qt::CaseInsensitive);
}

QByteArray readWholeFile(QFile& file)
{
    if (file.size() > kMaxJpegFileBytes)
        throw MediaError(
            QStringLiteral("The file \"%1\" is too large to load").arg(file.fileName()));
    QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        throw MediaError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(file.fileName(), file.errorString()));
    return bytes;
}

DecodedImage decodeJpegBytes(const QByteArray& bytes, int thumbnailSize)
{
    const QSize fullSize = jpegImageSize(bytes);
    checkImageDimensions(fullSize);
    DecodedImage decoded;
    decoded.image = decodeJpeg(bytes, thumbnailSizeFor(fullSize, thumbnailSize), &decoded.fullSize);
    return decoded;
}

// Transparent pixels show the white of an empty page.
QImage opaqueOnWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage opaque = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < opaque.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < opaque.width(); ++x) {
            const QRgb p = line[x];
            const int white = 255 - qAlpha(p); // premultiplied: colour + (1 - alpha) * white
            line[x] = qRgb(qRed(p) + white, qGreen(p) + white, qBlue(p) + white);
        }
    }
    return opaque.convertToFormat(QImage::Format_RGB32);
}

DecodedImage decodeWithQt(QIODevice& device, const QString& name)
{
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const QSize declared = reader.size();
    if (declared.isValid())
        checkImageDimensions(declared);
    QImage image = reader.read(); // the first frame of an animation
    if (image.isNull())
        throw MediaError(
            QStringLiteral("Cannot load image \"%1\": %2").arg(name, reader.errorString()));
    checkImageDimensions(image.size());
    return {opaqueOnWhite(image), image.size()};
}

} // namespace

void checkImageDimensions(QSize size)
{
    if (size.isEmpty())
        throw MediaError(QStringLiteral("The image has no pixels"));
    if (qint64(size.width()) * size.height() > kMaxImagePixels)
        throw MediaError(QStringLiteral("The image is too large (%1 x %2 pixels)")
                             .arg(size.width())
                             .arg(size.height()));
}

DecodedImage decodeImageFile(const QString& path, int thumbnailSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MediaError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    if (looksLikeJpeg(file.peek(3)))
        return decodeJpegBytes(readWholeFile(file), thumbnailSize);
    if (isRawFileName(path)) {
        file.close();
        return decodeRawFile(path);
    }
    return decodeWithQt(file, path);
}

DecodedImage decodeImageBytes(const QByteArray& bytes, int thumbnailSize)
{
    if (looksLikeJpeg(bytes))
        return decodeJpegBytes(bytes, thumbnailSize);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeWithQt(buffer, QStringLiteral("(image data)"));
}
