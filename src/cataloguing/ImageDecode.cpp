#include "cataloguing/ImageDecode.h"

#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"
#include "metadata/ContainerSignatures.h"
#include "metadata/FileExtensions.h"
#include "metadata/SourceFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QScopeGuard>

namespace
{

// A JPEG file is read into memory whole; beyond this size it is refused (no 200-megapixel
// JPEG comes near it).
constexpr qint64 kMaxJpegFileBytes = qint64(1) << 30;

// Each thread reads the JPEG files it decodes into one buffer that it keeps: a photo of
// several megabytes then needs no fresh memory, whose pages the kernel would fault in and
// clear, and the allocator keeps no freed copy per thread besides. A buffer grown beyond
// this for an unusually large file is let go after it.
constexpr qsizetype kKeptReadBuffer = qsizetype(64) << 20;

QByteArray& threadReadBuffer()
{
    thread_local QByteArray buffer;
    return buffer;
}

bool isRawFileName(const QString& path)
{
    return imageFormatOf(path) == ImageFormat::Raw;
}

MediaError readError(const QString& path, const SourceFile& file)
{
    return MediaError(QStringLiteral("Cannot read file \"%1\". %2")
                          .arg(fileNameText(path), file.shortReadReason()),
                      readFailureKind());
}

} // namespace

void readWholeFile(SourceFile& file, const QString& path, QByteArray& bytes)
{
    // The size is taken once: a file that grows while it is read is read as it was when
    // the reading began.
    const qint64 size = file.size();
    if (size > kMaxJpegFileBytes)
        throw MediaError(
            QStringLiteral("The file \"%1\" is too large to load").arg(fileNameText(path)));
    bytes.resize(qsizetype(size));
    if (file.readChunked(bytes.data(), size) != size)
        throw readError(path, file);
}

namespace
{

// GIF: what Qt's reader needs for the first picture, and no more. Left alone, it scans a
// whole file for its frames before it decodes one, and a file can be endless.
constexpr qint64 kGifScreenDescriptor = 13; // signature, screen size, flags, colours
constexpr qint64 kGifImageDescriptor = 9;   // after the ',' introducer
constexpr char kGifImage = 0x2C;
constexpr char kGifExtension = 0x21;
constexpr char kGifTrailer = 0x3B;
constexpr unsigned char kGifGraphicControl = 0xF9;
// Extensions other than the graphic control (comments, application data) are skipped;
// this many of their bytes before the first picture is more than any writer puts there.
constexpr qint64 kMaxGifSkipped = qint64(64) << 20;

bool looksLikeGif(const QByteArray& head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

quint16 littleEndian16(const QByteArray& bytes, int at)
{
    return quint16(quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8);
}

qint64 colorTableSize(quint8 flags)
{
    return (flags & 0x80) ? 3 * (qint64(2) << (flags & 0x07)) : 0;
}

void checkGifSize(int width, int height)
{
    if (qint64(width) * height > kMaxImagePixels)
        checkImageDimensions(QSize(width, height));
}

class GifCutter
{
public:
    GifCutter(SourceFile& file, const QString& path) : m_file(file), m_path(path) {}

    // The header, the graphic controls and the first picture's blocks, then a trailer.
    // Throws MediaError for a size over the limit, a block that is no GIF block, or a file
    // that ends before its first picture.
    QByteArray firstFrame()
    {
        QByteArray out = take(kGifScreenDescriptor);
        checkGifSize(littleEndian16(out, 6), littleEndian16(out, 8));
        out += take(colorTableSize(quint8(out.at(10))));
        for (;;) {
            const QByteArray introducer = take(1);
            if (introducer.at(0) == kGifImage) {
                const QByteArray descriptor = take(kGifImageDescriptor);
                const int width = littleEndian16(descriptor, 4);
                const int height = littleEndian16(descriptor, 6);
                checkGifSize(width, height);
                out += introducer + descriptor;
                out += take(colorTableSize(quint8(descriptor.at(8))));
                out += take(1); // the LZW code size
                // A code is at most 12 bits and gives at least one pixel; clear codes
                // may double that.
                out += subBlocks(3 * qint64(width) * height + 4096, true);
                return out + kGifTrailer;
            }
            if (introducer.at(0) != kGifExtension)
                throw MediaError(
                    QStringLiteral("Cannot load image \"%1\": %2")
                        .arg(fileNameText(m_path), introducer.at(0) == kGifTrailer
                                                       ? QStringLiteral("the GIF holds no picture")
                                                       : QStringLiteral("damaged GIF block")));
            const QByteArray label = take(1);
            if (quint8(label.at(0)) == kGifGraphicControl)
                out += introducer + label + subBlocks(kMaxGifSkipped, false);
            else
                subBlocks(kMaxGifSkipped - m_skipped, false, &m_skipped);
        }
    }

private:
    QByteArray take(qint64 count)
    {
        QByteArray bytes = m_file.read(count);
        if (bytes.size() != count)
            throw m_file.error() != QFileDevice::NoError || readCancelled()
                ? readError(m_path, m_file)
                : MediaError(QStringLiteral("Cannot load image \"%1\": the GIF ends early")
                                 .arg(fileNameText(m_path)));
        return bytes;
    }

    // A chain of sub-blocks up to its empty one. At most `limit` bytes; a picture's data may
    // end with the file (what was read still makes a picture).
    QByteArray subBlocks(qint64 limit, bool picture, qint64* skipped = nullptr)
    {
        QByteArray bytes;
        qint64 total = 0;
        for (;;) {
            char length = 0;
            if (!m_file.getChar(&length)) {
                if (picture && !readCancelled())
                    return bytes + '\0';
                take(1); // throws
            }
            const int size = quint8(length);
            total += 1 + size;
            if (total > limit)
                throw MediaError(QStringLiteral("The image \"%1\" is too large to load")
                                     .arg(fileNameText(m_path)));
            if (skipped) {
                *skipped += 1 + size;
                if (size > 0 && !m_file.seek(m_file.pos() + size))
                    throw readError(m_path, m_file);
            } else {
                bytes += length;
                if (size > 0)
                    bytes += picture ? m_file.read(size) : take(size);
            }
            if (size == 0)
                return bytes;
            if (readCancelled())
                throw readError(m_path, m_file);
        }
    }

    SourceFile& m_file;
    QString m_path;
    qint64 m_skipped = 0;
};

DecodedImage decodeJpegBytes(const QByteArray& bytes, int thumbnailSize)
{
    const QSize fullSize = jpegImageSize(bytes);
    checkImageDimensions(fullSize);
    DecodedImage decoded;
    decoded.image = decodeJpeg(bytes, thumbnailSizeFor(fullSize, thumbnailSize), &decoded.fullSize);
    return decoded;
}

} // namespace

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

namespace
{

DecodedImage decodeWithQt(QIODevice& device, const QString& name)
{
    // Qt's image readers cannot be stopped from outside; a cancel reaches them through the
    // device, whose next read fails.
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

// Whether `head` is what a file named as `format` must start with.
bool holdsFormat(ImageFormat format, const QByteArray& head)
{
    switch (format) {
    case ImageFormat::Png:
        return head.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8));
    case ImageFormat::Webp:
        return head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
    case ImageFormat::Heif:
        return looksLikeHeif(head);
    case ImageFormat::Jxl:
        return looksLikeJxl(head);
    default:
        return true;
    }
}

const char* formatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return "PNG";
    case ImageFormat::Webp:
        return "WebP";
    case ImageFormat::Heif:
        return "HEIF or AVIF";
    case ImageFormat::Jxl:
        return "JPEG XL";
    default:
        return "image";
    }
}

DecodedImage decodeContainerFile(SourceFile& file, const QString& path, ImageFormat format,
                                 int thumbnailSize)
{
    const QString name = fileNameText(path);
    if (!holdsFormat(format, file.peek(16)))
        throw MediaError(QStringLiteral("Cannot load image \"%1\": the file is not a %2 image")
                             .arg(name, QLatin1String(formatName(format))));
    if (format == ImageFormat::Heif)
        return decodeHeif(file, name, thumbnailSize);
    if (format == ImageFormat::Jxl)
        return decodeJxl(file, name, thumbnailSize);
    return decodeWithQt(file, name);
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
    SourceFile file;
    if (!file.openForReading(path))
        throw MediaError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(fileNameText(path), file.errorString()),
                         readFailureKind());
    const ImageFormat format = imageFormatOf(path);
    if (isContainerFormat(format))
        return decodeContainerFile(file, path, format, thumbnailSize);
    const QByteArray head = file.peek(6);
    if (looksLikeJpeg(head)) {
        QByteArray& bytes = threadReadBuffer();
        const auto keepSmall = qScopeGuard([&bytes] {
            if (bytes.capacity() > kKeptReadBuffer)
                bytes = QByteArray();
        });
        readWholeFile(file, path, bytes);
        return decodeJpegBytes(bytes, thumbnailSize);
    }
    if (isRawFileName(path))
        return decodeRawFile(file, path);
    if (looksLikeGif(head)) {
        QByteArray frame = GifCutter(file, path).firstFrame();
        QBuffer buffer(&frame);
        buffer.open(QIODevice::ReadOnly);
        return decodeWithQt(buffer, fileNameText(path));
    }
    return decodeWithQt(file, fileNameText(path));
}

DecodedImage decodeImageBytes(const QByteArray& bytes, int thumbnailSize)
{
    if (looksLikeJpeg(bytes))
        return decodeJpegBytes(bytes, thumbnailSize);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (looksLikeHeif(bytes.left(16)))
        return decodeHeif(buffer, QStringLiteral("(image data)"), thumbnailSize);
    if (looksLikeJxl(bytes.left(16)))
        return decodeJxl(buffer, QStringLiteral("(image data)"), thumbnailSize);
    return decodeWithQt(buffer, QStringLiteral("(image data)"));
}
