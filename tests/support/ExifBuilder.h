#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Builds small TIFF structures and JPEG files in memory, so each test shows the bytes that
// matter to it. Directories are laid out in the order they were made, each followed by its
// out-of-line values; offsets are filled in when the bytes are built.
class TiffBuilder
{
public:
    explicit TiffBuilder(bool bigEndian = false);

    // A new directory; directory 0 (made by the constructor) is the first one.
    int addIfd();

    // An entry whose value bytes are already in the file's byte order.
    void addRaw(int ifd, uint16_t tag, uint16_t type, uint32_t count, const QByteArray& value);
    void addShort(int ifd, uint16_t tag, uint16_t value);
    void addShorts(int ifd, uint16_t tag, const std::vector<uint16_t>& values);
    void addLong(int ifd, uint16_t tag, uint32_t value);
    void addAscii(int ifd, uint16_t tag, const QByteArray& text); // adds the zero byte
    void addRational(int ifd, uint16_t tag, int32_t numerator, int32_t denominator,
                     uint16_t type = 5);
    void addRationals(int ifd, uint16_t tag, const std::vector<std::pair<int32_t, int32_t>>& v);
    void addUndefined(int ifd, uint16_t tag, const QByteArray& bytes);
    // A LONG entry holding the offset of another directory (ExifOffset, GPSInfo...).
    void addPointer(int ifd, uint16_t tag, int targetIfd);
    // The next-directory link of ifd; -1 writes 0.
    void setNext(int ifd, int targetIfd);
    // Bytes appended after all directories (a preview image, say).
    void appendTail(const QByteArray& bytes) { m_tail += bytes; }
    // An entry whose value is the offset of `tailPos` in the tail (count 1, LONG, for
    // StripOffsets or JPEGInterchangeFormat; or any type and count, for a block whose value
    // field holds its offset).
    void addTailPointer(int ifd, uint16_t tag, int tailPos, uint16_t type = 4, uint32_t count = 1);
    // Raw files put their own number in place of 42 and extra fields after the header;
    // the first directory then follows those.
    void setHeader(uint16_t magic, const QByteArray& extra)
    {
        m_magic = magic;
        m_headerExtra = extra;
    }

    // The TIFF bytes: header (first directory right after it), directories, tail.
    QByteArray build() const;
    // The offset directory ifd will have in build().
    uint32_t offsetOf(int ifd) const;
    // The offset the value of an out-of-line entry (by its index in ifd) will have.
    uint32_t valueOffsetOf(int ifd, int entry) const;
    // Replaces the value bytes of an entry (same length keeps the layout).
    void setValue(int ifd, int entry, const QByteArray& value)
    {
        m_ifds[ifd].entries[entry].value = value;
    }
    int entryCount(int ifd) const { return static_cast<int>(m_ifds[ifd].entries.size()); }

    QByteArray u16(uint16_t v) const;
    QByteArray u32(uint32_t v) const;

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        QByteArray value;
        int pointsTo;
        int tailPos = -1;
    };
    struct Ifd {
        std::vector<Entry> entries;
        int next = -1;
    };
    uint32_t sizeOf(const Ifd& ifd) const;

    bool m_bigEndian;
    uint16_t m_magic = 42;
    QByteArray m_headerExtra;
    std::vector<Ifd> m_ifds;
    QByteArray m_tail;
};

// A bare directory as maker notes hold them: count, entries, a zero link, then the
// out-of-line values, whose offsets are written as blobOffset plus their place in the blob.
struct IfdEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    QByteArray value; // in the blob's byte order
};
QByteArray ifdBlob(bool bigEndian, const std::vector<IfdEntry>& entries, uint32_t blobOffset);

// JPEG pieces.
QByteArray jpegSection(uint8_t marker, const QByteArray& payload);
QByteArray exifApp1(const QByteArray& tiff);
// SOI, the given sections, an SOS with a little scan data, EOI.
QByteArray jpegFile(const std::vector<QByteArray>& sections);
// A tiny complete JPEG stream starting FF D8 FF DB (a preview as cameras store them).
QByteArray previewJpeg();
