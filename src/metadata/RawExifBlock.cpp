// The facts LibRaw reads from a raw file, written as an EXIF block for our own EXIF reader.
#include "metadata/LibRawReader.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// A little-endian TIFF structure of two directories: the first with the camera and the
// date, the EXIF directory with the shot's settings and the picture's size.
class ExifWriter
{
public:
    // The entry has type 2 (ASCII). The text is written as Latin-1 with its terminating NUL, which
    // the count includes; an empty text adds no entry at all.
    void ascii(quint16 tag, const QString& text)
    {
        if (!text.isEmpty())
            add(tag, 2, text.toLatin1() + '\0');
    }
    // SHORT is type 3 and LONG type 4. RATIONAL is type 5, written as numerator then denominator.
    void shortValue(quint16 tag, int value) { add(tag, 3, le16(quint16(value))); }
    void longValue(quint16 tag, quint32 value) { add(tag, 4, le32(value)); }
    void rational(quint16 tag, quint32 numerator, quint32 denominator)
    {
        add(tag, 5, le32(numerator) + le32(denominator));
    }
    // Entries added after this go into a new directory; m_directories starts with one, which takes
    // the entries added before the first call.
    void nextDirectory() { m_directories.emplace_back(); }

    QByteArray bytes() const
    {
        // Layout: header, directory one, directory two, then the values of both.
        qint64 at = 8;
        // Each directory takes a two-byte count, 12 bytes per entry and a four-byte next pointer:
        // with five entries the first spans 8 to 74, so the second starts at 74, and `at` ends
        // where the value area begins.
        std::vector<qint64> starts;
        for (const auto& entries : m_directories) {
            starts.push_back(at);
            at += 2 + 12 * qint64(entries.size()) + 4;
        }
        QByteArray values;
        // "II" and 42 mark little-endian TIFF; the first directory follows the eight-byte header.
        QByteArray out = QByteArray("II*\0", 4) + le32(8);
        for (std::size_t d = 0; d < m_directories.size(); ++d) {
            const auto& entries = m_directories[d];
            out += le16(quint16(entries.size()));
            for (const Entry& e : entries) {
                const bool link = e.tag == kExifDirectoryTag;
                out += le16(e.tag) + le16(e.type);
                // The count is in values, not bytes: one rational's eight bytes count as one,
                // while an ASCII text counts its bytes.
                out += le32(quint32(e.type == 5   ? e.value.size() / 8
                                    : e.type == 3 ? e.value.size() / 2
                                    : e.type == 4 ? e.value.size() / 4
                                                  : e.value.size()));
                // The EXIF link's stored value is replaced by the start of the directory after
                // this one, so a directory must have been added after it.
                if (link) {
                    out += le32(quint32(starts.at(d + 1)));
                } else if (e.value.size() <= 4) {
                    out += e.value + QByteArray(4 - e.value.size(), '\0');
                } else {
                    out += le32(quint32(at + values.size()));
                    values += e.value;
                }
            }
            // Every next pointer is 0: the EXIF directory is reached through the link entry, not
            // through the chain.
            out += le32(0);
        }
        return out + values;
    }

    static constexpr quint16 kExifDirectoryTag = 0x8769;

private:
    struct Entry {
        quint16 tag;
        quint16 type;
        QByteArray value;
    };

    void add(quint16 tag, quint16 type, const QByteArray& value)
    {
        m_directories.back().push_back({tag, type, value});
    }
    static QByteArray le16(quint16 v)
    {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }
    static QByteArray le32(quint32 v)
    {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }

    std::vector<std::vector<Entry>> m_directories{1};
};

quint32 tenths(double value)
{
    // Capping at 1e8 keeps the tenths, at most 1e9, inside quint32; 2.8 gives 28, written as
    // 28/10.
    return quint32(std::lround(std::min(value, 1e8) * 10));
}

} // namespace

QByteArray exifBlockOf(const RawShotFacts& facts)
{
    const QString date = facts.taken.isValid()
                             ? facts.taken.toString(QStringLiteral("yyyy:MM:dd hh:mm:ss"))
                             : QString();
    ExifWriter w;
    // Entries in the order of their tags, as TIFF wants them.
    w.ascii(0x010F, facts.make);
    w.ascii(0x0110, facts.model);
    // Orientation 1 is the TIFF default and is left out.
    if (facts.orientation != 1)
        w.shortValue(0x0112, facts.orientation);
    w.ascii(0x0132, date);
    // The 0 only holds the place; bytes() writes the EXIF directory's offset instead.
    w.longValue(ExifWriter::kExifDirectoryTag, 0);
    w.nextDirectory();
    if (facts.exposureSeconds > 0) {
        // Exposures under a second become 1/n with n rounded, so 0.004 s gives 1/250; longer ones
        // are kept in tenths, 2.5 s giving 25/10.
        if (facts.exposureSeconds < 1)
            w.rational(0x829A, 1, quint32(std::lround(std::min(1 / facts.exposureSeconds, 1e8))));
        else
            w.rational(0x829A, tenths(facts.exposureSeconds), 10);
    }
    if (facts.fNumber > 0)
        w.rational(0x829D, tenths(facts.fNumber), 10);
    // ISO is written as a SHORT, so it is capped at 65535.
    if (facts.iso > 0)
        w.shortValue(0x8827, std::min(facts.iso, 65535));
    // The same date goes into both directories; with no valid date neither entry is written.
    w.ascii(0x9003, date);
    if (facts.focalLength > 0)
        w.rational(0x920A, tenths(facts.focalLength), 10);
    if (!facts.size.isEmpty()) {
        w.longValue(0xA002, quint32(facts.size.width()));
        w.longValue(0xA003, quint32(facts.size.height()));
    }
    return w.bytes();
}
