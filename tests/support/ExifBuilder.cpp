/*
 * Lays out TIFF bytes for tests. Entries are collected per directory; build later computes every
 * offset from the same sizes that offsetOf and valueOffsetOf use, so tests can predict positions
 * before building. Each directory is written as count, 12-byte entries and next link, then its
 * values longer than four bytes padded to even length. The tail follows the last directory. The
 * free functions wrap TIFF bytes into JPEG sections and assemble minimal JPEG streams or bare
 * maker-note directories.
 */
#include "ExifBuilder.h"

TiffBuilder::TiffBuilder(bool bigEndian) : m_bigEndian(bigEndian)
{
    // Directory 0 exists from the start, so entries can go into it without addIfd.
    m_ifds.emplace_back();
}

int TiffBuilder::addIfd()
{
    m_ifds.emplace_back();
    return static_cast<int>(m_ifds.size() - 1);
}

QByteArray TiffBuilder::u16(uint16_t v) const
{
    QByteArray b(2, '\0');
    // Big-endian puts the high byte first: 0x1234 gives 12 34, little-endian 34 12.
    b[m_bigEndian ? 0 : 1] = char(v >> 8);
    b[m_bigEndian ? 1 : 0] = char(v & 0xFF);
    return b;
}

QByteArray TiffBuilder::u32(uint32_t v) const
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[m_bigEndian ? 3 - i : i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

void TiffBuilder::addRaw(int ifd, uint16_t tag, uint16_t type, uint32_t count,
                         const QByteArray& value)
{
    m_ifds[ifd].entries.push_back({tag, type, count, value, -1});
}

void TiffBuilder::addShort(int ifd, uint16_t tag, uint16_t value)
{
    addRaw(ifd, tag, 3, 1, u16(value));
}

void TiffBuilder::addShorts(int ifd, uint16_t tag, const std::vector<uint16_t>& values)
{
    QByteArray bytes;
    for (uint16_t v : values)
        bytes += u16(v);
    addRaw(ifd, tag, 3, static_cast<uint32_t>(values.size()), bytes);
}

void TiffBuilder::addLong(int ifd, uint16_t tag, uint32_t value)
{
    addRaw(ifd, tag, 4, 1, u32(value));
}

void TiffBuilder::addAscii(int ifd, uint16_t tag, const QByteArray& text)
{
    // The count includes the terminating zero, so "abc" is stored with count 4.
    addRaw(ifd, tag, 2, static_cast<uint32_t>(text.size() + 1), text + '\0');
}

void TiffBuilder::addRational(int ifd, uint16_t tag, int32_t numerator, int32_t denominator,
                              uint16_t type)
{
    addRaw(ifd, tag, type, 1, u32(uint32_t(numerator)) + u32(uint32_t(denominator)));
}

void TiffBuilder::addRationals(int ifd, uint16_t tag,
                               const std::vector<std::pair<int32_t, int32_t>>& values)
{
    QByteArray bytes;
    for (const auto& [n, d] : values)
        bytes += u32(uint32_t(n)) + u32(uint32_t(d));
    addRaw(ifd, tag, 5, static_cast<uint32_t>(values.size()), bytes);
}

void TiffBuilder::addUndefined(int ifd, uint16_t tag, const QByteArray& bytes)
{
    addRaw(ifd, tag, 7, static_cast<uint32_t>(bytes.size()), bytes);
}

void TiffBuilder::addPointer(int ifd, uint16_t tag, int targetIfd)
{
    // build writes the target directory's offset here. The four zero bytes only give the entry an
    // inline size.
    m_ifds[ifd].entries.push_back({tag, 4, 1, QByteArray(4, '\0'), targetIfd});
}

void TiffBuilder::addTailPointer(int ifd, uint16_t tag, int tailPos, uint16_t type, uint32_t count)
{
    // The four-byte value keeps the entry inline; build writes the tail offset plus tailPos
    // instead.
    m_ifds[ifd].entries.push_back({tag, type, count, QByteArray(4, '\0'), -1, tailPos});
}

void TiffBuilder::setNext(int ifd, int targetIfd)
{
    m_ifds[ifd].next = targetIfd;
}

uint32_t TiffBuilder::sizeOf(const Ifd& ifd) const
{
    // Count field, 12 bytes per entry and the next link, plus each value over four bytes rounded
    // up to even. Two entries with one 6-byte value give 2 + 24 + 4 + 6 = 36.
    uint32_t size = 2 + 12 * static_cast<uint32_t>(ifd.entries.size()) + 4;
    for (const Entry& e : ifd.entries) {
        if (e.value.size() > 4)
            size += static_cast<uint32_t>(e.value.size() + (e.value.size() & 1));
    }
    return size;
}

uint32_t TiffBuilder::offsetOf(int ifd) const
{
    // The 8-byte header and any extra header fields come first, then each earlier directory's full
    // size.
    uint32_t offset = 8 + static_cast<uint32_t>(m_headerExtra.size());
    for (int i = 0; i < ifd; ++i)
        offset += sizeOf(m_ifds[i]);
    return offset;
}

uint32_t TiffBuilder::valueOffsetOf(int ifd, int entry) const
{
    const Ifd& d = m_ifds[ifd];
    uint32_t offset = offsetOf(ifd) + 2 + 12 * static_cast<uint32_t>(d.entries.size()) + 4;
    for (int i = 0; i < entry; ++i) {
        const QByteArray& v = d.entries[i].value;
        if (d.entries[i].pointsTo < 0 && v.size() > 4)
            offset += static_cast<uint32_t>(v.size() + (v.size() & 1));
    }
    return offset;
}

QByteArray TiffBuilder::build() const
{
    QByteArray out = m_bigEndian ? QByteArray("MM") : QByteArray("II");
    out += u16(m_magic) + u32(offsetOf(0)) + m_headerExtra;
    // One past the last directory is where the directories end and m_tail begins.
    const uint32_t tailOffset = offsetOf(static_cast<int>(m_ifds.size()));
    for (std::size_t i = 0; i < m_ifds.size(); ++i) {
        const Ifd& ifd = m_ifds[i];
        const uint32_t start = offsetOf(static_cast<int>(i));
        uint32_t valueOffset = start + 2 + 12 * static_cast<uint32_t>(ifd.entries.size()) + 4;
        QByteArray values;
        out += u16(static_cast<uint16_t>(ifd.entries.size()));
        for (const Entry& e : ifd.entries) {
            out += u16(e.tag) + u16(e.type) + u32(e.count);
            if (e.pointsTo >= 0) {
                out += u32(offsetOf(e.pointsTo));
            } else if (e.tailPos >= 0) {
                out += u32(tailOffset + static_cast<uint32_t>(e.tailPos));
            } else if (e.value.size() <= 4) {
                // Short values are left-justified in the four-byte field and zero-padded.
                out += e.value + QByteArray(4 - e.value.size(), '\0');
            } else {
                out += u32(valueOffset);
                QByteArray padded = e.value;
                // Odd lengths get a zero byte so the next value starts on an even offset.
                if (padded.size() & 1)
                    padded += '\0';
                values += padded;
                valueOffset += static_cast<uint32_t>(padded.size());
            }
        }
        out += u32(ifd.next >= 0 ? offsetOf(ifd.next) : 0);
        out += values;
    }
    return out + m_tail;
}

QByteArray jpegSection(uint8_t marker, const QByteArray& payload)
{
    // The length counts itself and the payload but not the marker, so a 6-byte payload gives 8.
    const int length = static_cast<int>(payload.size()) + 2;
    QByteArray out;
    out += char(0xFF);
    out += char(marker);
    out += char(length >> 8);
    out += char(length & 0xFF);
    return out + payload;
}

QByteArray exifApp1(const QByteArray& tiff)
{
    return jpegSection(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

QByteArray jpegFile(const std::vector<QByteArray>& sections)
{
    QByteArray out("\xFF\xD8", 2);
    for (const QByteArray& s : sections)
        out += s;
    // A short scan header and three data bytes follow the caller's sections, then EOI.
    out += jpegSection(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    out += QByteArray("\x12\x34\x56", 3);
    out += QByteArray("\xFF\xD9", 2);
    return out;
}

QByteArray previewJpeg()
{
    return QByteArray("\xFF\xD8\xFF\xDB\x00\x04\x00\x00\xFF\xDA\x00\x02\x11\x22\xFF\xD9", 16);
}

QByteArray ifdBlob(bool bigEndian, const std::vector<IfdEntry>& entries, uint32_t blobOffset)
{
    TiffBuilder order(bigEndian);
    QByteArray out = order.u16(static_cast<uint16_t>(entries.size()));
    uint32_t valuePlace = 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    QByteArray values;
    for (const IfdEntry& e : entries) {
        out += order.u16(e.tag) + order.u16(e.type) + order.u32(e.count);
        if (e.value.size() <= 4) {
            out += e.value + QByteArray(4 - e.value.size(), '\0');
        } else {
            // Values go back to back without padding. Their offsets count from blobOffset, the
            // blob's position in whatever holds it.
            out += order.u32(blobOffset + valuePlace + static_cast<uint32_t>(values.size()));
            values += e.value;
        }
    }
    return out + order.u32(0) + values;
}
