#include "metadata/MakerNotes.h"

#include "metadata/ImageInfo.h"
#include "metadata/ImgData.h"
#include "metadata/MakerTables.h"
#include "metadata/TextHelpers.h"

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

struct MakerLayout {
    TagTable table;
    int64_t dirPos;
    int64_t valueBase;
    int64_t fallbackBase;
    bool littleEndian;
};

} // namespace

TmsInfo::TmsInfo(bool fromTiff, TImageInfo& image)
    : FromTiff(fromTiff), Image(image), MakerBase(image.MakerNotePos + (fromTiff ? 16 : 0))
{
}

bool TmsInfo::useNikonNewLayout() const
{
    if (Image.ExifVersionText > QLatin1String("0210"))
        return true;
    if (!Image.ExifVersionText.isEmpty() || !FromTiff)
        return false;
    const QString& model = Image.CameraModel;
    const qsizetype blank = model.indexOf(QLatin1Char(' '));
    const qsizetype at = blank < 0 ? 0 : blank + 1;
    return at < model.size() && model[at] == QLatin1Char('D');
}

bool TmsInfo::DecodeMakerNote()
{
    const QString make = Image.CameraMake.left(5).toUpper();
    const int64_t exifBase = 10 - MakerBase; // offsets count from the EXIF TIFF header
    MakerLayout layout{};
    if (make == QLatin1String("NIKON")) {
        if (useNikonNewLayout())
            layout = {nikonType23Table(), 19, 11, 0, false};
        else if (Image.MakerNoteBytes.startsWith("Nikon"))
            layout = {nikonType1Table(), 9, exifBase, 0, false};
        else
            layout = {nikonType23Table(), 1, exifBase, 0, false};
    } else if (make == QLatin1String("OLYMP")) {
        layout = {olympusTable(), 9, exifBase, 9, false};
    } else if (make == QLatin1String("CASIO")) {
        layout = {casioTable(), 1, exifBase, 0, false};
    } else if (make == QLatin1String("FUJIF")) {
        layout = {fujifilmTable(), 13, 1, 0, true};
    } else if (make == QLatin1String("CANON")) {
        layout = {canonTable(), 1, exifBase, 0, false};
    } else if (make == QLatin1String("SEIKO")) {
        layout = {seikoEpsonTable(), 9, exifBase, 0, false};
    } else if (make == QLatin1String("SANYO")) {
        layout = {sanyoTable(), 9, exifBase, 0, false};
    } else if (make == QLatin1String("MINOL")) {
        layout = {minoltaTable(), 1, exifBase, 0, false};
    } else {
        return false;
    }
    // Fujifilm writes its maker note little-endian whatever the EXIF data's order; the
    // switch lasts for this walk only.
    MakerWalkScope scope(Image, Image.Buffer, layout.littleEndian);
    Image.ReadMakerDirectory(Image.MakerNoteBytes, layout.table, layout.dirPos, layout.valueBase,
                             layout.fallbackBase);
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
