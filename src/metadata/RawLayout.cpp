/*
 * Finds, in a TIFF-structured raw file, the size of the largest picture its directories describe
 * and the largest baseline or progressive JPEG preview, reading only directory entries and JPEG
 * segment headers. readRawLayout checks the eight-byte header through tiffRawHeader and hands it
 * to RawWalk. RawWalk follows the directory chain and sub-directories depth first and gathers
 * places that may hold a preview, then opens each one to read its frame size. Reads go through
 * readAt, bounded by the file size taken once; damage ends the walk with ParseError.
 */
#include "metadata/RawLayout.h"

#include "metadata/TagEntry.h"

#include <QtEndian>

#include <algorithm>
#include <set>
#include <vector>

namespace
{

// Bounds for hostile files. Cameras write four to eight directories of a few dozen entries
// each; these only stop crafted chains and arrays from multiplying the work.
constexpr int kMaxDirectories = 64;
// Caps one directory read at about 12 KB (1000 entries of 12 bytes plus the next pointer).
constexpr quint32 kMaxEntries = 1000;
// An array with more values than this is treated as absent, so one offset array read stays within
// 16 KB.
constexpr quint32 kMaxArrayValues = 4096;
// Segments before a JPEG's frame header: the application segments of a camera's preview
// and its tables, with room to spare.
constexpr int kMaxMarkersBeforeFrame = 64;

constexpr quint16 kTagWidth = 0x0100;
constexpr quint16 kTagHeight = 0x0101;
constexpr quint16 kTagCompression = 0x0103;
constexpr quint16 kTagStripOffsets = 0x0111;
constexpr quint16 kTagStripByteCounts = 0x0117;
constexpr quint16 kTagTileOffsets = 0x0144;
constexpr quint16 kTagTileByteCounts = 0x0145;
constexpr quint16 kTagSubDirectories = 0x014A;
constexpr quint16 kTagJpegOffset = 0x0201;
constexpr quint16 kTagJpegLength = 0x0202;
// Panasonic's whole JPEG picture, an UNDEFINED value in the first directory.
constexpr quint16 kTagPanasonicJpeg = 0x002E;

// TIFF compression numbers whose single strip is a JPEG stream (old-style and new-style).
constexpr quint32 kOldJpeg = 6;
constexpr quint32 kNewJpeg = 7;

// Every failure leaves the whole walk through this exception, so no partial layout is returned.
[[noreturn]] void damaged(const char* what)
{
    throw ParseError(QString::fromLatin1(what));
}

struct Directory {
    quint32 width = 0;
    quint32 height = 0;
    quint32 compression = 0;
    std::vector<quint32> stripOffsets;
    std::vector<quint32> stripCounts;
    std::vector<quint32> tileOffsets;
    std::vector<quint32> tileCounts;
    std::vector<quint32> subDirectories;
    quint32 jpegOffset = 0;
    quint32 jpegLength = 0;
    quint32 panasonicJpegOffset = 0;
    quint32 panasonicJpegLength = 0;
    // Offset of the next directory in the chain; 0 ends the chain.
    quint32 next = 0;
};

// A stretch of the file a directory says holds picture data.
struct Extent {
    qint64 offset = 0;
    qint64 length = 0;
    qint64 end() const { return offset + length; }
};

class RawWalk
{
public:
    RawWalk(QIODevice& device, const TiffRawHeader& header)
        : m_device(device), m_bigEndian(header.bigEndian), m_size(device.size())
    {
    }

    RawLayout walk(const TiffRawHeader& header)
    {
        RawLayout layout;
        layout.header = header;
        // An offset below 8 would point into the header itself.
        if (header.firstDirectory < 8 || header.firstDirectory >= m_size)
            damaged("The raw file's first directory lies outside it");
        std::vector<quint32> pending{header.firstDirectory};
        std::set<quint32> visited;
        std::vector<Extent> previews;
        while (!pending.empty() && int(visited.size()) < kMaxDirectories) {
            const quint32 offset = pending.back();
            pending.pop_back();
            // A pointer past the end closes a chain; a loop is read once.
            if (offset < 8 || offset >= m_size || !visited.insert(offset).second)
                continue;
            const Directory d = readDirectory(offset);
            checkDataInsideFile(d);
            // Dimensions are clamped to the int range so their product fits in qint64. A 6000x4000
            // sensor directory beats a 160x120 thumbnail; on a tie the one read first stays.
            const QSize picture(int(std::min<quint32>(d.width, 0x7FFFFFFF)),
                                int(std::min<quint32>(d.height, 0x7FFFFFFF)));
            if (qint64(picture.width()) * picture.height() >
                qint64(layout.largestPicture.width()) * layout.largestPicture.height())
                layout.largestPicture = picture;
            addPreviewPlaces(d, previews);
            // The next directory is pushed first and the sub-directories on top of it in reverse,
            // so the sub-directories are read next in their listed order, before the chain goes
            // on.
            if (d.next != 0)
                pending.push_back(d.next);
            pending.insert(pending.end(), d.subDirectories.rbegin(), d.subDirectories.rend());
        }
        // Previews are measured only after the walk, so a damaged directory fails the file before
        // any JPEG is opened.
        for (const Extent& place : previews) {
            const QSize size = jpegFrameSize(place);
            if (size.isEmpty())
                continue;
            // A place that is not a usable JPEG gives an empty size and is skipped; among the rest
            // the largest area wins, and the earlier one is kept on a tie.
            if (!layout.preview ||
                qint64(size.width()) * size.height() >
                    qint64(layout.preview->size.width()) * layout.preview->size.height())
                layout.preview = RawPreview{place.offset, place.length, size};
        }
        return layout;
    }

private:
    quint16 u16(const char* at) const
    {
        return m_bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
    }
    quint32 u32(const char* at) const
    {
        return m_bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
    }

    QByteArray readAt(qint64 offset, qint64 count)
    {
        // The test count > m_size - offset rejects a range past the end without computing offset +
        // count; a short read after a good seek is also taken as a truncated file.
        if (offset < 0 || count < 0 || offset > m_size || count > m_size - offset ||
            !m_device.seek(offset))
            damaged("The raw file ends early");
        const QByteArray bytes = m_device.read(count);
        if (bytes.size() != count)
            damaged("The raw file ends early");
        return bytes;
    }

    Directory readDirectory(quint32 offset)
    {
        const quint16 count = u16(readAt(offset, 2).constData());
        // A count of 0 is taken as damage, not as an empty directory.
        if (count == 0 || count > kMaxEntries)
            damaged("Damaged raw file directory");
        // Reads all entries and the four-byte next pointer in one piece, so 20 entries take 244
        // bytes.
        const QByteArray entries = readAt(qint64(offset) + 2, qint64(count) * 12 + 4);
        Directory d;
        constexpr qsizetype kEntrySize = 12;
        for (qsizetype i = 0; i < count; ++i)
            readEntry(entries.constData() + kEntrySize * i, d);
        d.next = u32(entries.constData() + kEntrySize * count);
        return d;
    }

    // Only the tags the layout needs are kept; a tag that appears twice keeps its last value.
    void readEntry(const char* entry, Directory& d)
    {
        const quint16 tag = u16(entry);
        const quint16 type = u16(entry + 2);
        const quint32 count = u32(entry + 4);
        const char* field = entry + 8;
        switch (tag) {
        case kTagWidth:
            d.width = first(type, count, field);
            break;
        case kTagHeight:
            d.height = first(type, count, field);
            break;
        case kTagCompression:
            d.compression = first(type, count, field);
            break;
        case kTagStripOffsets:
            d.stripOffsets = values(type, count, field);
            break;
        case kTagStripByteCounts:
            d.stripCounts = values(type, count, field);
            break;
        case kTagTileOffsets:
            d.tileOffsets = values(type, count, field);
            break;
        case kTagTileByteCounts:
            d.tileCounts = values(type, count, field);
            break;
        case kTagSubDirectories:
            d.subDirectories = values(type, count, field);
            break;
        case kTagJpegOffset:
            d.jpegOffset = first(type, count, field);
            break;
        case kTagJpegLength:
            d.jpegLength = first(type, count, field);
            break;
        case kTagPanasonicJpeg:
            // A value longer than four bytes is stored elsewhere, so the field holds its offset
            // and the count its length in bytes; a shorter value is ignored.
            if (count > 4) {
                d.panasonicJpegOffset = u32(field);
                d.panasonicJpegLength = count;
            }
            break;
        default:
            break;
        }
    }

    // SHORT, LONG and IFD values; any other type, or an array too long to care about, gives
    // none.
    std::vector<quint32> values(quint16 type, quint32 count, const char* field)
    {
        const int width = type == 3 ? 2 : (type == 4 || type == 13) ? 4 : 0;
        if (width == 0 || count == 0 || count > kMaxArrayValues)
            return {};
        const qint64 size = qint64(count) * width;
        // Up to four bytes sit in the entry's own field; longer arrays are read at the offset the
        // field holds. Two SHORTs are inline, while three LONGs take twelve bytes elsewhere.
        const QByteArray stored = size <= 4 ? QByteArray(field, 4) : readAt(u32(field), size);
        std::vector<quint32> result(count);
        for (quint32 i = 0; i < count; ++i) {
            const char* at = stored.constData() + qint64(i) * width;
            result[i] = width == 2 ? u16(at) : u32(at);
        }
        return result;
    }

    quint32 first(quint16 type, quint32 count, const char* field)
    {
        // With the count capped at one the value is always inline, so this never reads the file; a
        // RATIONAL or any other type gives 0.
        const std::vector<quint32> all = values(type, std::min<quint32>(count, 1), field);
        return all.empty() ? 0 : all.front();
    }

    // Picture data that would lie past the end is the mark of a file cut short.
    void checkDataInsideFile(const Directory& d) const
    {
        std::vector<Extent> extents;
        addExtents(d.stripOffsets, d.stripCounts, extents);
        addExtents(d.tileOffsets, d.tileCounts, extents);
        // An absent JPEG leaves offset and length at 0, which the length test below passes over.
        extents.push_back({d.jpegOffset, d.jpegLength});
        extents.push_back({d.panasonicJpegOffset, d.panasonicJpegLength});
        for (const Extent& e : extents) {
            if (e.length > 0 && e.end() > m_size)
                damaged("The raw file ends early");
        }
    }

    static void addExtents(const std::vector<quint32>& offsets, const std::vector<quint32>& counts,
                           std::vector<Extent>& extents)
    {
        // Arrays whose offsets and counts differ in number are left out of the check.
        if (offsets.size() != counts.size())
            return;
        for (std::size_t i = 0; i < offsets.size(); ++i)
            extents.push_back({offsets[i], counts[i]});
    }

    static void addPreviewPlaces(const Directory& d, std::vector<Extent>& places)
    {
        // Three kinds of place may hold a preview: the JPEG offset and length pair, a single strip
        // compressed as JPEG, and Panasonic's embedded JPEG.
        if (d.jpegOffset != 0 && d.jpegLength != 0)
            places.push_back({d.jpegOffset, d.jpegLength});
        if ((d.compression == kOldJpeg || d.compression == kNewJpeg) &&
            d.stripOffsets.size() == 1 && d.stripCounts.size() == 1)
            places.push_back({d.stripOffsets.front(), d.stripCounts.front()});
        if (d.panasonicJpegLength != 0)
            places.push_back({d.panasonicJpegOffset, d.panasonicJpegLength});
    }

    // The size a baseline or progressive JPEG stream at `place` declares; empty for
    // anything else (the lossless JPEG that holds many cameras' sensor data among them).
    QSize jpegFrameSize(const Extent& place)
    {
        // Candidates that are too small, too large or run past the end are skipped rather than
        // thrown on, so one bad candidate does not fail the file.
        if (place.length < 4 || place.length > kMaxRawPreviewBytes || place.end() > m_size)
            return {};
        if (readAt(place.offset, 2) != QByteArray("\xFF\xD8", 2))
            return {};
        qint64 at = place.offset + 2;
        // Each segment starts with FF, a marker byte and a big-endian length that counts itself
        // but not the marker.
        for (int i = 0; i < kMaxMarkersBeforeFrame && at + 4 <= place.end(); ++i) {
            const QByteArray head = readAt(at, 4);
            if (quint8(head.at(0)) != 0xFF)
                return {};
            const int marker = quint8(head.at(1));
            const int length = qFromBigEndian<quint16>(head.constData() + 2);
            // For SOF0, SOF1 and SOF2 the frame header holds the precision, then the height, then
            // the width, so the bytes after precision give height then width; all nine bytes from
            // `at` must lie inside the place.
            if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
                if (length < 7 || at + 9 > place.end())
                    return {};
                const QByteArray frame = readAt(at + 4, 5);
                return QSize(qFromBigEndian<quint16>(frame.constData() + 3),
                             qFromBigEndian<quint16>(frame.constData() + 1));
            }
            // The other start-of-frame markers (lossless, hierarchical, arithmetic) give no
            // preview, while C4 and CC are tables and are stepped over. Reaching the scan or the
            // end marker before a frame, or a length below 2, also gives none.
            if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) ||
                marker == 0xD9 || marker == 0xDA || length < 2)
                return {};
            // Skips marker and segment: an APP1 segment of length 0x1000 moves on 4098 bytes.
            at += 2 + length;
        }
        return {};
    }

    QIODevice& m_device;
    bool m_bigEndian;
    qint64 m_size;
};

} // namespace

std::optional<TiffRawHeader> tiffRawHeader(const QByteArray& head)
{
    if (head.size() < 8)
        return std::nullopt;
    TiffRawHeader header;
    if (head.startsWith("II"))
        header.bigEndian = false;
    else if (head.startsWith("MM"))
        header.bigEndian = true;
    else
        return std::nullopt;
    const char* at = head.constData();
    const quint16 magic =
        header.bigEndian ? qFromBigEndian<quint16>(at + 2) : qFromLittleEndian<quint16>(at + 2);
    // 42: TIFF; "RO" and "RS" as the byte order reads them: Olympus; 0x55: Panasonic.
    if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55)
        return std::nullopt;
    // The offset is not checked here; walk rejects one inside the header or past the file's end.
    header.firstDirectory =
        header.bigEndian ? qFromBigEndian<quint32>(at + 4) : qFromLittleEndian<quint32>(at + 4);
    return header;
}

RawLayout readRawLayout(QIODevice& device)
{
    if (!device.seek(0))
        damaged("Cannot read the raw file");
    const std::optional<TiffRawHeader> header = tiffRawHeader(device.read(8));
    if (!header)
        damaged("Not a camera raw file");
    return RawWalk(device, *header).walk(*header);
}

QByteArray readRawPreview(QIODevice& device, const RawPreview& preview)
{
    // The length bound is checked again here. An offset past the end fails the seek or gives a
    // short read, and both are thrown as a file cut short.
    if (preview.length <= 0 || preview.length > kMaxRawPreviewBytes || !device.seek(preview.offset))
        damaged("The raw file ends early");
    QByteArray bytes = device.read(preview.length);
    if (bytes.size() != preview.length)
        damaged("The raw file ends early");
    return bytes;
}
