/*
 * Pulls the frame size, the EXIF block and the XMP packet out of PNG and WebP files. Each reader
 * walks the chunks in order from the device's current position. It reads in full only the chunks
 * it wants, and only up to kMaxContainerExifBytes. It seeks past every other chunk, and throws
 * ParseError through damaged when bytes run short. The first EXIF and the first XMP found are
 * kept, and later ones are ignored.
 */
#include "metadata/ContainerMetadata.h"

#include "metadata/TagEntry.h"
#include "metadata/Xmp.h"

#include <QtEndian>

namespace
{

const QByteArray kPngSignature("\x89PNG\r\n\x1A\n", 8);
const QByteArray kXmpKeyword("XML:com.adobe.xmp");
// Chunks a PNG or WebP file may have before the walk gives up: far more than any writer
// makes, and a bound on a file of empty chunks.
constexpr int kMaxChunks = 100000;

[[noreturn]] void damaged(const char* what)
{
    throw ParseError(QString::fromLatin1(what));
}

QByteArray readExactly(QIODevice& device, qint64 count, const char* what)
{
    QByteArray bytes = device.read(count);
    if (bytes.size() != count)
        damaged(what);
    return bytes;
}

void skip(QIODevice& device, qint64 count, const char* what)
{
    // The remaining size is checked before the seek, so a chunk that claims more bytes than are
    // left counts as an early end.
    if (count < 0 || device.pos() + count > device.size() || !device.seek(device.pos() + count))
        damaged(what);
}

bool looksLikeTiff(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
}

// An EXIF block some writers start with the JPEG segment's "Exif\0\0" anyway.
QByteArray withoutExifHeader(const QByteArray& block)
{
    return block.startsWith(QByteArray("Exif\0\0", 6)) ? block.mid(6) : block;
}

// The text of an uncompressed iTXt chunk whose keyword is the XMP one; empty otherwise.
QByteArray xmpOfItxt(const QByteArray& data)
{
    // An iTXt chunk is laid out as the keyword and a NUL, then a compression flag byte and a
    // method byte, then the language tag and a NUL, then the translated keyword and a NUL, then
    // the text.
    const qsizetype keywordEnd = data.indexOf('\0');
    if (keywordEnd < 0 || data.left(keywordEnd) != kXmpKeyword)
        return {};
    qsizetype at = keywordEnd + 1;
    // Both the flag and the method byte must be present; a nonzero flag means the text is
    // compressed.
    if (at + 2 > data.size() || data.at(at) != 0) // compressed: not read
        return {};
    at += 2;
    for (int field = 0; field < 2; ++field) { // language tag, translated keyword
        const qsizetype end = data.indexOf('\0', at);
        if (end < 0)
            return {};
        at = end + 1;
    }
    return data.mid(at);
}

} // namespace

QByteArray tiffFromExifItem(const QByteArray& item)
{
    // Checking the size first keeps item.size() - 4 from going negative in the bound below.
    if (item.size() < 4)
        return {};
    // An offset of 0 puts the TIFF header right after the 4 offset bytes. With a 10-byte item,
    // offset 6 leaves nothing, which then fails looksLikeTiff.
    const quint32 offset = qFromBigEndian<quint32>(item.constData());
    if (offset > quint32(item.size() - 4))
        return {};
    const QByteArray tiff = withoutExifHeader(item.mid(4 + qsizetype(offset)));
    return looksLikeTiff(tiff) ? tiff : QByteArray();
}

ContainerMetadata readPngMetadata(QIODevice& device)
{
    if (device.read(8) != kPngSignature)
        damaged("Not a PNG file");
    ContainerMetadata result;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        const QByteArray head = readExactly(device, 8, "The PNG file ends early");
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4);
        // A PNG chunk length may not exceed 2^31 - 1.
        if (length > 0x7FFFFFFFu)
            damaged("Damaged PNG chunk length");
        // The first chunk must be IHDR, or the file is refused.
        if (chunk == 0 && type != "IHDR")
            damaged("The PNG file has no header chunk");
        if (type == "IEND")
            return result;
        const bool wanted = type == "IHDR" || type == "eXIf" || type == "iTXt";
        // An unwanted or oversized chunk is skipped together with its 4-byte CRC.
        if (!wanted || length > quint32(kMaxContainerExifBytes)) {
            skip(device, qint64(length) + 4, "The PNG file ends early");
            continue;
        }
        const QByteArray data = readExactly(device, length, "The PNG file ends early");
        skip(device, 4, "The PNG file ends early"); // CRC
        if (type == "IHDR" && data.size() >= 8) {
            // The top bit is masked off, so the value fits a non-negative int.
            const int width = int(qFromBigEndian<quint32>(data.constData()) & 0x7FFFFFFF);
            const int height = int(qFromBigEndian<quint32>(data.constData() + 4) & 0x7FFFFFFF);
            result.frameSize = QSize(width, height);
        } else if (type == "eXIf" && result.exif.isEmpty()) {
            const QByteArray tiff = withoutExifHeader(data);
            if (looksLikeTiff(tiff))
                result.exif = tiff;
        } else if (type == "iTXt" && result.xmp.isEmpty()) {
            result.xmp = xmpOfItxt(data);
        }
    }
    // The loop ran kMaxChunks times without meeting IEND.
    damaged("The PNG file has too many chunks");
}

namespace
{

int littleEndian24(const QByteArray& bytes, int at)
{
    return quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8 | quint8(bytes.at(at + 2)) << 16;
}

QSize webpFrameSize(const QByteArray& type, const QByteArray& data)
{
    if (type == "VP8X" && data.size() >= 10)
        return QSize(littleEndian24(data, 4) + 1, littleEndian24(data, 7) + 1);
    // After the first byte come two 14-bit fields, width - 1 and then height - 1.
    if (type == "VP8L" && data.size() >= 5 && quint8(data.at(0)) == 0x2F) {
        const quint32 bits = qFromLittleEndian<quint32>(data.constData() + 1);
        return QSize(int(bits & 0x3FFF) + 1, int(bits >> 14 & 0x3FFF) + 1);
    }
    // The width and height are 16-bit little-endian values at offsets 6 and 8, and only their low
    // 14 bits are kept.
    if (type == "VP8 " && data.size() >= 10 && data.mid(3, 3) == QByteArray("\x9D\x01\x2A", 3)) {
        const int width = qFromLittleEndian<quint16>(data.constData() + 6) & 0x3FFF;
        const int height = qFromLittleEndian<quint16>(data.constData() + 8) & 0x3FFF;
        return QSize(width, height);
    }
    return {};
}

} // namespace

ContainerMetadata readWebpMetadata(QIODevice& device)
{
    const QByteArray head = device.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8) != "WEBP")
        damaged("Not a WebP file");
    ContainerMetadata result;
    // Unlike the PNG walk, reaching the device's end is a normal end here.
    for (int chunk = 0; chunk < kMaxChunks && !device.atEnd(); ++chunk) {
        const QByteArray chunkHead = readExactly(device, 8, "The WebP file ends early");
        const QByteArray type = chunkHead.left(4);
        const quint32 size = qFromLittleEndian<quint32>(chunkHead.constData() + 4);
        // RIFF pads an odd-sized chunk to an even length, so a chunk of size 5 takes up 6 bytes.
        const qint64 padded = qint64(size) + (size & 1);
        const bool header = type == "VP8X" || type == "VP8L" || type == "VP8 ";
        const bool metadata = type == "EXIF" || type == "XMP ";
        if (!(header || metadata) || size > quint32(kMaxContainerExifBytes)) {
            skip(device, padded, "The WebP file ends early");
            continue;
        }
        // Of an image chunk only its header is needed.
        const qint64 wanted = header ? qMin<qint64>(size, 16) : size;
        const QByteArray data = readExactly(device, wanted, "The WebP file ends early");
        // With a VP8L chunk of size 1000, 16 bytes are read and the other 984 are skipped.
        skip(device, padded - wanted, "The WebP file ends early");
        // Only the first image chunk sets the frame size; later ones fall through the type checks
        // below.
        if (header && !result.frameSize.isValid())
            result.frameSize = webpFrameSize(type, data);
        else if (type == "EXIF" && result.exif.isEmpty() && looksLikeTiff(withoutExifHeader(data)))
            result.exif = withoutExifHeader(data);
        else if (type == "XMP " && result.xmp.isEmpty())
            result.xmp = data;
    }
    // A WebP file with no readable image header is refused, even when it has metadata.
    if (!result.frameSize.isValid())
        damaged("The WebP file has no image");
    return result;
}
