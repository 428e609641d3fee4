/*
 * Produces media files in memory for tests. JPEGs are encoded by Qt, with helpers that find and
 * patch the frame header or read the first quantizer. The file also builds GIFs with hand-packed
 * LZW data, an 8-bit gray TIFF and ASF headers assembled from objects. The ASF helpers nest: each
 * object builder wraps its body with asfObject, and asfHeader wraps those objects again. writeTo
 * puts any of these byte arrays into a file.
 */
#include "MediaFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

namespace media_fixtures
{

// The 16-byte identifiers that asfObject writes ahead of each object's size field.
const char kHeaderGuid[16] = {'\x30', '\x26', '\xB2', '\x75', '\x8E', '\x66', '\xCF', '\x11',
                              '\xA6', '\xD9', '\x00', '\xAA', '\x00', '\x62', '\xCE', '\x6C'};
const char kFilePropertiesGuid[16] = {'\xA1', '\xDC', '\xAB', '\x8C', '\x47', '\xA9',
                                      '\xCF', '\x11', '\x8E', '\xE4', '\x00', '\xC0',
                                      '\x0C', '\x20', '\x53', '\x65'};
const char kStreamPropertiesGuid[16] = {'\x91', '\x07', '\xDC', '\xB7', '\xB7', '\xA9',
                                        '\xCF', '\x11', '\x8E', '\xE6', '\x00', '\xC0',
                                        '\x0C', '\x20', '\x53', '\x65'};
const char kContentDescriptionGuid[16] = {'\x33', '\x26', '\xB2', '\x75', '\x8E', '\x66',
                                          '\xCF', '\x11', '\xA6', '\xD9', '\x00', '\xAA',
                                          '\x00', '\x62', '\xCE', '\x6C'};
const char kExtendedDescriptionGuid[16] = {'\x40', '\xA4', '\xD0', '\xD2', '\x07', '\xE3',
                                           '\xD2', '\x11', '\x97', '\xF0', '\x00', '\xA0',
                                           '\xC9', '\x5E', '\xA8', '\x50'};

namespace
{

// Every multi-byte field of the GIF, TIFF and ASF builders goes through this little-endian writer.
template <typename T> QByteArray le(T value)
{
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian<T>(value, bytes.data());
    return bytes;
}

// LZW codes packed least significant bit first, as GIF stores them.
class BitWriter
{
public:
    void put(int code, int width)
    {
        // Each code is ORed in above the pending bits, and whole bytes leave from the low end.
        // Codes 4 then 1 at width 3 give 4 | 1 << 3 = 12 with six bits pending, which finish
        // writes as 0x0C.
        m_acc |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_out.append(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        if (m_bits > 0)
            m_out.append(char(m_acc & 0xFF));
        return m_out;
    }

private:
    QByteArray m_out;
    quint32 m_acc = 0;
    int m_bits = 0;
};

} // namespace

QByteArray jpegOf(const QImage& image, int quality, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / qMax(1, width - 1), y * 255 / qMax(1, height - 1), 128);
    }
    return image;
}

QImage solidImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

int frameHeaderOffset(const QByteArray& jpeg)
{
    // Segments start after the two-byte SOI. Each is skipped by its big-endian length, which
    // counts the length bytes but not the marker.
    int pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (uchar(jpeg[pos]) != 0xFF)
            return -1;
        const uchar marker = uchar(jpeg[pos + 1]);
        // Frame headers are markers C0 to CF except C4, C8 and CC, which are other segment kinds.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return pos;
        pos += 2 + (uchar(jpeg[pos + 2]) << 8 | uchar(jpeg[pos + 3]));
    }
    return -1;
}

QByteArray withDeclaredSize(QByteArray jpeg, int width, int height)
{
    const int sof = frameHeaderOffset(jpeg);
    // Height sits 5 bytes past the marker (marker 2, length 2, precision 1), and width follows it,
    // both big-endian.
    qToBigEndian<quint16>(quint16(height), jpeg.data() + sof + 5);
    qToBigEndian<quint16>(quint16(width), jpeg.data() + sof + 7);
    return jpeg;
}

int firstQuantizer(const QByteArray& jpeg)
{
    int pos = 2;
    while (pos + 4 <= jpeg.size() && uchar(jpeg[pos]) == 0xFF) {
        const uchar marker = uchar(jpeg[pos + 1]);
        if (marker == 0xDA)
            return -1;
        // DQT: its first table's precision and number, then the DC step.
        if (marker == 0xDB && pos + 6 <= jpeg.size() && (uchar(jpeg[pos + 4]) >> 4) == 0)
            return uchar(jpeg[pos + 5]);
        pos += 2 + (uchar(jpeg[pos + 2]) << 8 | uchar(jpeg[pos + 3]));
    }
    return -1;
}

bool isBaselineThreeComponent(const QByteArray& jpeg)
{
    const int sof = frameHeaderOffset(jpeg);
    // sof > 0 rules out -1. Byte sof+1 is the marker, C0 for baseline, and sof+9 is the component
    // count after precision, height and width.
    return sof > 0 && uchar(jpeg[sof + 1]) == 0xC0 && uchar(jpeg[sof + 9]) == 3;
}

QByteArray gifOf(int width, int height, int (*indexAt)(int x, int y), int transparentIndex)
{
    QByteArray gif("GIF89a");
    gif += le<quint16>(quint16(width)) + le<quint16>(quint16(height));
    gif += QByteArray("\x81\x00\x00", 3); // a global table of four colours
    gif += QByteArray("\xFF\x00\x00"
                      "\x00\xFF\x00"
                      "\x00\x00\xFF"
                      "\x00\x00\x00",
                      12);
    // A non-negative transparentIndex adds an extension block carrying that index before the
    // image; -1 leaves it out.
    if (transparentIndex >= 0) {
        gif += QByteArray("\x21\xF9\x04\x01\x00\x00", 6);
        gif += char(transparentIndex);
        gif += '\0';
    }
    // Image descriptor at position 0,0, full size, with a zero flags byte so the global colour
    // table applies.
    gif += '\x2C' + le<quint16>(0) + le<quint16>(0) + le<quint16>(quint16(width)) +
           le<quint16>(quint16(height)) + '\0';

    // Literal codes only: a clear code after every two pixels keeps the code width at 3.
    constexpr int kClear = 4;
    constexpr int kEnd = 5;
    BitWriter bits;
    // Starting at 2 makes the first code a clear. A 2 × 2 image writes clear, two pixels, clear,
    // two pixels and end: seven 3-bit codes, 21 bits, three bytes.
    int sinceClear = 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 2) {
                bits.put(kClear, 3);
                sinceClear = 0;
            }
            bits.put(indexAt(x, y), 3);
            ++sinceClear;
        }
    }
    bits.put(kEnd, 3);
    const QByteArray data = bits.finish();

    gif += '\x02'; // minimum code size
    // The data goes out in sub-blocks of at most 255 bytes, each led by its length. A zero block
    // and the trailer end the file.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif += char(block.size()) + block;
    }
    gif += '\0';
    gif += '\x3B';
    return gif;
}

QByteArray grayTiffOf(int width, int height, qint64 stripOffset)
{
    struct Entry {
        quint16 tag;
        quint16 type; // 3 SHORT, 4 LONG
        quint32 value;
    };
    const quint32 pixelBytes = quint32(width * height);
    constexpr quint32 kIfdAt = 8;
    constexpr int kEntries = 9;
    // Pixels follow the directory at 8 + 2 + 9 × 12 + 4 = 122.
    const quint32 dataAt = kIfdAt + 2 + kEntries * 12 + 4;
    // A non-negative stripOffset is written as given while pixels still land at 122, so the
    // declared offset can differ from where the pixels are.
    const quint32 offset = stripOffset < 0 ? dataAt : quint32(stripOffset);
    const Entry entries[kEntries] = {{256, 4, quint32(width)},
                                     {257, 4, quint32(height)},
                                     {258, 3, 8},
                                     {259, 3, 1},
                                     {262, 3, 1},
                                     {273, 4, offset},
                                     {277, 3, 1},
                                     {278, 4, quint32(height)},
                                     {279, 4, pixelBytes}};

    QByteArray tiff("II*\0", 4);
    tiff += le<quint32>(kIfdAt);
    tiff += le<quint16>(kEntries);
    for (const Entry& e : entries) {
        tiff += le<quint16>(e.tag) + le<quint16>(e.type) + le<quint32>(1);
        tiff += e.type == 3 ? le<quint16>(quint16(e.value)) + le<quint16>(0) : le<quint32>(e.value);
    }
    tiff += le<quint32>(0); // no next IFD
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            tiff += char((x + y) * 255 / qMax(1, width + height - 2));
    }
    return tiff;
}

QByteArray utf16(const QString& text)
{
    QByteArray bytes;
    // Each UTF-16 code unit becomes two little-endian bytes, and no terminator is added.
    for (QChar c : text)
        bytes += le<quint16>(c.unicode());
    return bytes;
}

QByteArray asfObject(const char guid[16], const QByteArray& body)
{
    // The size field counts the 16-byte identifier and itself, so a 10-byte body gives 34.
    return QByteArray(guid, 16) + le<quint64>(quint64(24 + body.size())) + body;
}

QByteArray asfHeader(const QList<QByteArray>& objects, qint32 declaredCount)
{
    // A non-negative declaredCount replaces the real object count, so a header can claim more or
    // fewer objects than it holds.
    QByteArray body = le<qint32>(declaredCount >= 0 ? declaredCount : qint32(objects.size()));
    body += QByteArray("\x01\x02", 2);
    for (const QByteArray& object : objects)
        body += object;
    return asfObject(kHeaderGuid, body);
}

QByteArray filePropertiesObject(qint32 maxBitRate)
{
    // The maximum bit rate stands 100 bytes into the object, the last field we need.
    return asfObject(kFilePropertiesGuid, QByteArray(76, '\x11') + le<qint32>(maxBitRate));
}

QByteArray streamPropertiesObject(quint16 channels, qint32 sampleRate, qint32 byteRate)
{
    // Channels at 80, sample rate at 82, byte rate at 86; then the rest of the format.
    return asfObject(kStreamPropertiesGuid, QByteArray(56, '\x22') + le<quint16>(channels) +
                                                le<qint32>(sampleRate) + le<qint32>(byteRate) +
                                                QByteArray(8, '\x33'));
}

QByteArray contentDescriptionObject(const QByteArray& title, const QByteArray& author,
                                    const QByteArray& rights, const QByteArray& description,
                                    const QByteArray& rating)
{
    QByteArray body;
    // All five byte lengths come first, then the five strings in the same order.
    for (const QByteArray* s : {&title, &author, &rights, &description, &rating})
        body += le<quint16>(quint16(s->size()));
    body += title + author + rights + description + rating;
    return asfObject(kContentDescriptionGuid, body);
}

QByteArray extendedDescriptionObject(const QList<Descriptor>& descriptors)
{
    QByteArray body = le<quint16>(quint16(descriptors.size()));
    for (const Descriptor& d : descriptors) {
        body += le<quint16>(quint16(d.name.size())) + d.name;
        body += le<quint16>(d.type) + le<quint16>(quint16(d.value.size())) + d.value;
    }
    return asfObject(kExtendedDescriptionGuid, body);
}

QString writeTo(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    // An empty path means opening failed or fewer bytes were written than given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace media_fixtures
