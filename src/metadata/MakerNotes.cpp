#include "metadata/MakerNotes.h"

#include "metadata/ImageInfo.h"
#include "metadata/ImgData.h"
#include "metadata/MakerTables.h"
#include "metadata/TextHelpers.h"

#include <cstdint>

namespace
{

// Texts of maker-note values are turned into text only this far (see the EXIF walk).
constexpr qsizetype kMaxTextSource = 4096;

QString quoted(const QByteArray& bytes)
{
    return QLatin1Char('"') + ansiToString(bytes.left(kMaxTextSource)) + QLatin1Char('"');
}

// Puts the maker-note bytes (and, for Fujifilm, little-endian order) in place for the walk
// and restores the image's own buffer and order on every way out.
class MakerWalkScope
{
public:
    MakerWalkScope(TImageInfo& image, const QByteArray& makerBytes, bool forceLittleEndian)
        : m_image(image), m_buffer(image.Buffer), m_bigEndian(image.BigEndian)
    {
        m_image.Buffer = makerBytes;
        if (forceLittleEndian)
            m_image.BigEndian = false;
    }
    ~MakerWalkScope()
    {
        m_image.Buffer = m_buffer;
        m_image.BigEndian = m_bigEndian;
    }
    MakerWalkScope(const MakerWalkScope&) = delete;
    MakerWalkScope& operator=(const MakerWalkScope&) = delete;

private:
    TImageInfo& m_image;
    QByteArray m_buffer;
    bool m_bigEndian;
};

// Value offsets that count from the EXIF TIFF header rather than from a fixed point.
constexpr int64_t kFromExifHeader = INT64_MIN;

// Nikon wrote three layouts: the first D-models' (and every note of EXIF after 2.10), its
// first cameras' "Nikon" note, and the plain directory of the others.
bool nikonNewLayout(const TImageInfo& image, bool fromTiff)
{
    if (image.ExifVersionText > QLatin1String("0210"))
        return true;
    if (!image.ExifVersionText.isEmpty() || !fromTiff)
        return false;
    const QString& model = image.CameraModel;
    const qsizetype blank = model.indexOf(QLatin1Char(' '));
    const qsizetype at = blank < 0 ? 0 : blank + 1;
    return at < model.size() && model[at] == QLatin1Char('D');
}

bool nikonType1Layout(const TImageInfo& image, bool)
{
    return image.MakerNoteBytes.startsWith("Nikon");
}

// One make's maker note: its tag table, where its directory starts, where its value offsets
// count from (and where a value that does not fit in the note is looked for), and whether it
// is little-endian whatever the EXIF data's order.
struct MakerLayout {
    const char* make; // the first five letters of the Make text, in capitals
    bool (*applies)(const TImageInfo& image, bool fromTiff); // nullptr: every note of the make
    TagTable (*table)();
    int64_t dirPos;
    int64_t valueBase;
    int64_t fallbackBase;
    bool littleEndian;
};

// Searched in order: the first row of the make that applies is taken.
constexpr MakerLayout kMakerLayouts[] = {
    {"NIKON", nikonNewLayout, nikonType23Table, 19, 11, 0, false},
    {"NIKON", nikonType1Layout, nikonType1Table, 9, kFromExifHeader, 0, false},
    {"NIKON", nullptr, nikonType23Table, 1, kFromExifHeader, 0, false},
    {"OLYMP", nullptr, olympusTable, 9, kFromExifHeader, 9, false},
    {"CASIO", nullptr, casioTable, 1, kFromExifHeader, 0, false},
    {"FUJIF", nullptr, fujifilmTable, 13, 1, 0, true},
    {"CANON", nullptr, canonTable, 1, kFromExifHeader, 0, false},
    {"SEIKO", nullptr, seikoEpsonTable, 9, kFromExifHeader, 0, false},
    {"SANYO", nullptr, sanyoTable, 9, kFromExifHeader, 0, false},
    {"MINOL", nullptr, minoltaTable, 1, kFromExifHeader, 0, false},
};

const MakerLayout* findMakerLayout(const TImageInfo& image, bool fromTiff)
{
    const QString make = image.CameraMake.left(5).toUpper();
    for (const MakerLayout& layout : kMakerLayouts) {
        if (make == QLatin1String(layout.make) &&
            (!layout.applies || layout.applies(image, fromTiff)))
            return &layout;
    }
    return nullptr;
}

} // namespace

TmsInfo::TmsInfo(bool fromTiff, TImageInfo& image)
    : FromTiff(fromTiff), Image(image), MakerBase(image.MakerNotePos + (fromTiff ? 16 : 0))
{
}

bool TmsInfo::DecodeMakerNote()
{
    const MakerLayout* layout = findMakerLayout(Image, FromTiff);
    if (!layout)
        return false;
    const int64_t exifBase = 10 - MakerBase; // offsets count from the EXIF TIFF header
    const int64_t valueBase = layout->valueBase == kFromExifHeader ? exifBase : layout->valueBase;
    // Fujifilm writes its maker note little-endian whatever the EXIF data's order; the
    // switch lasts for this walk only.
    MakerWalkScope scope(Image, Image.Buffer, layout->littleEndian);
    Image.ReadMakerDirectory(Image.MakerNoteBytes, layout->table(), layout->dirPos, valueBase,
                             layout->fallbackBase);
    return true;
}

void TImageInfo::decodeMakerNote()
{
    m_decoderContext.image = this;
    TmsInfo(FromTiff, *this).DecodeMakerNote();
}

void TImageInfo::ReadMakerDirectory(const QByteArray& makerBytes, const TagTable& table,
                                    int64_t dirPos, int64_t valueBase, int64_t fallbackBase)
{
    MakerWalkScope scope(*this, makerBytes, false);
    try {
        const int64_t n = Read16(dirPos);
        for (int64_t i = 0; i < n; ++i) {
            if (!spendEntry())
                return;
            readMakerEntry(makerBytes, table, dirPos + 2 + 12 * i, valueBase, fallbackBase);
        }
    } catch (const ParseError& error) {
        m_owner.StatusText = QStringLiteral("Error Detected = ") + QString::fromUtf8(error.what());
    }
}

void TImageInfo::readMakerEntry(const QByteArray& makerBytes, const TagTable& table, int64_t e,
                                int64_t valueBase, int64_t fallbackBase)
{
    const uint16_t tag = Read16(e);
    const int format = Read16(e + 2);
    const int64_t size = int64_t(Read32(e + 4)) * BytesPerFormat(format);
    int64_t x = 0;
    int64_t valuePos = e + 8;
    if (size > 4) {
        x = Read32(e + 8);
        valuePos = x + valueBase;
    }
    // A value that does not fit in the maker note is taken from the EXIF data instead. (A
    // value ending on the note's last byte fits: it is read from the note.)
    const QByteArray raw = makerBytes.size() < valuePos + size - 1
                               ? copyValue(m_owner.Buffer, x + fallbackBase, size)
                               : copyValue(makerBytes, valuePos, size);
    const TagRow* row = findTagRow(table, tag);
    const QString label = row ? makerEntryFromRow(*row).Label : QStringLiteral("Unknown");
    if (label.toUpper() == QLatin1String("SKIP"))
        return;

    QString text;
    if (format == 2) {
        const qsizetype zero = raw.indexOf('\0');
        text = quoted(zero < 0 ? raw : raw.left(zero));
    } else if (format == 7) {
        text = quoted(raw);
    } else {
        const TagRow* legendRow = row ? findLastTagRow(table, tag) : nullptr;
        const QString legend =
            legendRow && legendRow->legend ? ansiToString(legendRow->legend) : QString();
        const QString pattern = row && row->pattern ? ansiToString(row->pattern) : QString();
        text = FormatValue(raw, format, legend, pattern, valueContext());
    }
    m_decoderContext.DecoderWroteLines = false;
    m_decoderContext.makerTag = tag;
    const QString shown =
        row && row->decoder ? row->decoder(text, m_decoderContext) : Printable(text);
    if (buildsTrace()) {
        if (m_decoderContext.DecoderWroteLines)
            MakerTraceText += shown + QLatin1String("\r\n") + label + QLatin1String(" = ") + text;
        else
            MakerTraceText += QLatin1String("\r\n") + label + QLatin1String(" = ") + shown;
    }
    if (row && buildsList()) {
        TTagEntry entry = makerEntryFromRow(*row);
        entry.Text = shown;
        entry.RawBytes = raw;
        entry.ValueFormat = static_cast<uint16_t>(format);
        entry.Origin = 1;
        AddEntry(entry);
    }
}

int TImageInfo::AddDerivedEntry(const QString& name, const QString& text, int format)
{
    // Derived entries carry the maker-note tag they were decoded from, so that the list
    // (which refuses tag number 0) keeps them for the tag listing.
    if (!buildsList())
        return -1;
    TTagEntry entry;
    entry.Origin = 1;
    entry.TagNumber = m_decoderContext.makerTag;
    entry.TagName = name;
    entry.Label = name;
    entry.Text = text;
    entry.RawBytes = text.toLatin1();
    entry.MaxLength = static_cast<int32_t>(text.size());
    entry.ValueFormat = static_cast<uint16_t>(format);
    return AddEntry(entry);
}
