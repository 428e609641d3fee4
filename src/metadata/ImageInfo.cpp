/*
 * Walks TIFF-structured EXIF directories held in Buffer and turns each 12-byte entry into text. It
 * captures the fields the information texts print and adds each known tag to the main or thumbnail
 * list. ReadDirectory starts a walk with a fresh Visited. walkDirectory hands each entry to
 * readEntry, which decodes the value, records it through captureValue and descends through
 * followDirectory into EXIF, GPS, 0x014A and interoperability directories. The entry and byte
 * budgets live on the object, so the main walk and ReadThumbnailDirectory's walk draw on the same
 * allowance. The Entry lookups search only the main list.
 */
#include "metadata/ImageInfo.h"

#include "metadata/ExifTagTables.h"
#include "metadata/ImgData.h"
#include "metadata/TextHelpers.h"

#include <QLatin1String>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Bounds for hostile files. A real camera file has a few hundred entries and well under a
// megabyte of values; these only stop crafted directories from multiplying work or memory.
constexpr int64_t kMaxEntriesPerRead = 50000;
// copyValue never asks for more than what is left of this allowance.
constexpr int64_t kMaxRawBytesPerRead = 2 * 1024 * 1024;
// Sub-directories below one another: files nest two or three (EXIF, then interoperability);
// a crafted chain would otherwise go as deep as the bytes allow, on a reader thread's stack.
constexpr int kMaxDirectoryDepth = 32;
// Texts are cut to 50 characters and no decoder reads further than a few characters into an
// ASCII or UNDEFINED value, so longer values are turned into text only this far.
constexpr qsizetype kMaxTextSource = 4096;
// Each of the two lists is capped on its own; past it AddEntry and AddThumbEntry return -1 and
// drop the entry.
constexpr std::size_t kMaxListLength = 100000;

// Saturates rather than wraps: 3000000000 becomes 2147483647.
int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// NaN and infinities give 0; std::round takes halves away from zero (2.5 gives 3, -2.5 gives -3).
// The double is clamped before the int64 cast so that huge values cannot overflow the conversion.
int32_t roundToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    return clampToInt32(
        static_cast<int64_t>(std::clamp(std::round(value), -2147483648.0, 2147483647.0)));
}

// Format 7 (UNDEFINED) values are shown quoted up to their first zero byte, at most kMaxTextSource
// bytes: the bytes "0230" followed by a zero give "0230" in quotes.
QString quotedUpToZero(const QByteArray& raw)
{
    const qsizetype zero = raw.indexOf('\0');
    const QByteArray text = (zero < 0 ? raw : raw.left(zero)).left(kMaxTextSource);
    return QLatin1Char('"') + ansiToString(text) + QLatin1Char('"');
}

// Main and thumbnail directories share the main table; GPS has its own; any other kind or an
// unlisted tag yields a default entry.
TTagEntry rowEntry(int kind, uint16_t tag)
{
    const TagRow* row = nullptr;
    if (kind == TImageInfo::KindMain || kind == TImageInfo::KindThumbnail)
        row = findTagRow(mainTagTable(), tag);
    else if (kind == TImageInfo::KindGps)
        row = findTagRow(gpsTagTable(), tag);
    return row ? exifEntryFromRow(*row) : TTagEntry{};
}

} // namespace

// Budgets start full for each object. The owner's decimal point is copied so decoders format
// numbers as the texts do.
TImageInfo::TImageInfo(TimgData& owner, int listMode)
    : ListMode(listMode), m_owner(owner), m_entriesLeft(kMaxEntriesPerRead),
      m_rawBytesLeft(kMaxRawBytesPerRead)
{
    m_decoderContext.decimalPoint = owner.formatting.decimalPoint;
    m_decoderContext.image = this;
}

// Each call gets its own Visited set, but the budgets are not refilled between calls.
void TImageInfo::ReadDirectory(int64_t dirPos, int64_t offsetBase, int64_t span, int kind)
{
    Visited visited;
    walkDirectory(dirPos, offsetBase, span, kind, visited);
}

void TImageInfo::walkDirectory(int64_t dirPos, int64_t offsetBase, int64_t span, int kind,
                               Visited& visited)
{
    // Each directory is read once per walk: this ends pointer loops of any length and keeps
    // many pointers to one directory from multiplying its entries.
    if (!visited.directories.insert(dirPos).second)
        return;
    // n is the entry count; the table it implies is 2 + 12 * n bytes.
    const int64_t n = Read16(dirPos);
    // For example, n = 10 gives 122; with offsetBase 9 and span 100 the limit is 109, so
    // StatusText is set and the directory is skipped.
    if (2 + 12 * n > offsetBase + span) {
        m_owner.StatusText = QStringLiteral("Illegally sized directory");
        return;
    }
    // The first main directory read in a non-TIFF file takes the 4-byte next-directory offset
    // after its entries as IFD1. Once that is nonzero, EXIF sub-directories, also KindMain, leave
    // it alone.
    if (kind == KindMain && ThumbDirOffset == 0 && !FromTiff) {
        ThumbDirOffset = Read32(dirPos + 2 + 12 * n);
        ThumbSpan = offsetBase + span - ThumbDirOffset;
    }
    // The budget is checked before each entry, and every enclosing loop checks it too, so an
    // exhausted budget ends the whole walk.
    for (int64_t i = 0; i < n; ++i) {
        if (!spendEntry())
            return;
        readEntry(dirPos + 2 + 12 * i, dirPos, offsetBase, span, kind, visited);
    }
}

bool TImageInfo::spendEntry()
{
    if (m_entriesLeft <= 0)
        return false;
    --m_entriesLeft;
    return true;
}

// The count is charged by bytes actually copied, which may be fewer than requested near the
// buffer's end.
QByteArray TImageInfo::copyValue(const QByteArray& bytes, int64_t pos, int64_t size)
{
    QByteArray value = boundedCopy(bytes, pos, std::min(size, m_rawBytesLeft));
    m_rawBytesLeft -= value.size();
    return value;
}

// Entry layout: tag (2 bytes), format (2), count (4), then the value itself or a TIFF offset to it
// (4).
void TImageInfo::readEntry(int64_t e, int64_t dirPos, int64_t offsetBase, int64_t span, int kind,
                           Visited& visited)
{
    const uint16_t tag = Read16(e);
    const int format = Read16(e + 2);
    const int64_t count = Read32(e + 4);
    // A count of 0, or a format with no byte size, gives size <= 0 and the entry is skipped
    // entirely.
    const int64_t size = count * BytesPerFormat(format);
    if (size <= 0)
        return;
    // Values of up to 4 bytes sit inline at e + 8; longer ones lie at their TIFF offset plus
    // offsetBase.
    const int64_t valuePos = size <= 4 ? e + 8 : int64_t(Read32(e + 8)) + offsetBase;
    const QByteArray raw = copyValue(Buffer, valuePos, size);

    TTagEntry row = rowEntry(kind, tag);
    QString text;
    // ASCII drops its final byte, the terminator, and is cut to kMaxTextSource bytes.
    if (format == 2)
        text = ansiToString(raw.left(std::min<int64_t>(size - 1, kMaxTextSource)));
    else if (format == 7)
        text = quotedUpToZero(raw);
    else
        text = FormatValue(raw, format, row.Legend, row.Pattern, valueContext());
    // A known tag with a decoder re-renders the text; anything else is only made printable.
    if (row.TagNumber != 0 && row.decoder)
        text = row.decoder(text, m_decoderContext);
    else
        text = Printable(text);
    // UserComment: the first 8 bytes are skipped and the last byte dropped, so size 20 reads bytes
    // 8 to 18.
    if (tag == 0x9286) {
        UserCommentText = trimBlanks(ansiToString(raw.mid(8, std::max<int64_t>(0, size - 9))));
        text = UserCommentText;
    }
    if (buildsTrace()) {
        QString& trace = kind == KindThumbnail ? ThumbTraceText : TraceText;
        trace += QLatin1String("\r\n") + row.Label + QLatin1String(" = ") + text;
    }

    // Values are captured before any sub-directory is followed, so a later directory's tag
    // overwrites an earlier one's.
    captureValue(tag, format, raw, text, valuePos, kind);
    // ExifIFD, SubIFDs and Interoperability pointers continue as main directories and GPSInfo as
    // GPS. Only the first 4-byte offset of the value is followed.
    if (tag == 0x8769 || tag == 0x014A || tag == 0xA005)
        followDirectory(valuePos, dirPos, offsetBase, span, KindMain, visited);
    else if (tag == 0x8825)
        followDirectory(valuePos, dirPos, offsetBase, span, KindGps, visited);

    // Unknown tags reach the trace but never the list; sizes and positions beyond int32 are
    // saturated.
    if (buildsList() && row.TagNumber != 0) {
        row.Text = text;
        row.RawBytes = raw;
        row.MaxLength = clampToInt32(size);
        row.RawPos = clampToInt32(valuePos);
        row.ValueFormat = static_cast<uint16_t>(format);
        if (kind == KindThumbnail)
            AddThumbEntry(row);
        else
            AddEntry(row);
    }
}

// Both 0x0100 and 0xA002 write ImageWidth, so the last one met in the depth-first walk wins; the
// same holds for heights and dates.
void TImageInfo::captureValue(uint16_t tag, int format, const QByteArray& raw, const QString& text,
                              int64_t valuePos, int kind)
{
    switch (tag) {
    case 0x0100:
    case 0xA002:
        ImageWidth = roundToInt32(NumericValue(raw, format, BigEndian));
        break;
    case 0x0101:
    case 0xA003:
        ImageHeight = roundToInt32(NumericValue(raw, format, BigEndian));
        break;
    case 0x0103:
        if (kind == KindThumbnail)
            ThumbCompression = roundToInt32(NumericValue(raw, format, BigEndian));
        break;
    case 0x010F:
        CameraMake = text.left(32);
        break;
    case 0x0110:
        CameraModel = text.left(40);
        break;
    case 0x0132:
    case 0x9003:
        PhotoDateTime = text.left(20);
        break;
    case 0x9000:
        ExifVersionText = ansiToString(raw.left(6));
        break;
    case 0x9209:
        FlashValue = roundToInt32(NumericValue(raw, format, BigEndian));
        break;
    // The maker note is decoded as soon as it is met, with the position it had in Buffer.
    case 0x927C:
        MakerNoteBytes = raw;
        MakerNotePos = valuePos;
        decodeMakerNote();
        break;
    default:
        break;
    }
}

// depth is raised before the descent and lowered after the catch, so it stays balanced when the
// sub-walk throws.
void TImageInfo::followDirectory(int64_t valuePos, int64_t dirPos, int64_t offsetBase, int64_t span,
                                 int kind, Visited& visited)
{
    // A broken sub-directory, or one nested deeper than any camera writes, ends silently;
    // the directory that points to it goes on.
    if (visited.depth >= kMaxDirectoryDepth)
        return;
    ++visited.depth;
    try {
        // An offset pointing back to the directory that holds it is skipped here; other loops end
        // in walkDirectory's visited set.
        const int64_t sub = int64_t(Read32(valuePos)) + offsetBase;
        if (sub != dirPos)
            walkDirectory(sub, offsetBase, span, kind, visited);
    } catch (const ParseError&) {
    }
    --visited.depth;
}

// Linear and case-insensitive over the main list only; the first match wins.
int TImageInfo::IndexOfEntry(const QString& name) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].TagName.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QString TImageInfo::EntryText(const QString& name) const
{
    const int index = IndexOfEntry(name);
    return index < 0 ? QString() : m_entries[index].Text;
}

// Reads the raw bytes, not the decoded text, so a decoder's wording does not change the number; a
// missing or unknown entry gives 0.
double TImageInfo::EntryNumber(const QString& name) const
{
    const int index = IndexOfEntry(name);
    if (index < 0 || m_entries[index].TagNumber == 0)
        return 0;
    return NumericValue(m_entries[index].RawBytes, m_entries[index].ValueFormat, BigEndian);
}

int32_t TImageInfo::EntryInteger(const QString& name) const
{
    return roundToInt32(EntryNumber(name));
}

// Returns the new index, or -1 for an unknown tag or a full list.
int TImageInfo::AddEntry(const TTagEntry& entry)
{
    if (entry.TagNumber == 0 || m_entries.size() >= kMaxListLength)
        return -1;
    m_entries.push_back(entry);
    return static_cast<int>(m_entries.size() - 1);
}

int TImageInfo::AddThumbEntry(const TTagEntry& entry)
{
    if (entry.TagNumber == 0 || m_thumbEntries.size() >= kMaxListLength)
        return -1;
    m_thumbEntries.push_back(entry);
    return static_cast<int>(m_thumbEntries.size() - 1);
}

void TImageInfo::ReadThumbnailDirectory()
{
    // A damaged thumbnail directory only means there is no usable preview.
    try {
        // ThumbDirOffset is a TIFF offset, so + 9 gives its Buffer position, matching the JPEG
        // APP1 layout DecodeExifSegment uses.
        ReadDirectory(ThumbDirOffset + 9, 9, ThumbSpan - 12, KindThumbnail);
    } catch (const ParseError&) {
    }
}
