#pragma once

// The image metadata reader: EXIF (with GPS and maker notes), IPTC and the embedded EXIF
// thumbnail of JPEG and TIFF-based files (.jpg .jpeg .jpe .tif .tiff, and the camera raw
// files built as TIFF structures), and the EXIF block and XMP packet of PNG, WebP, HEIF/AVIF
// and JPEG XL files. A container's EXIF block is decoded as a JPEG's EXIF segment holding
// the same bytes would be, so its texts, tag list and preview are those of that JPEG; so are
// the shot's facts that LibRaw reads from a CR3 or RAF file.
//
// How a caller uses it (one object per thread; an object may be reused for many files):
//
//     TimgData data;                          // list mode 255: texts and tag list
//     data.ReadImageFile(path);               // or ReadImageBytes(bytes, fileName)
//     if (data.HasExifSegment()) {
//         QString fileInfo = data.Exif()->ShortInfoText();
//         QString extraInfo = data.Exif()->LongInfoText();   // lines joined by "\r\n"
//     }
//     if (data.HasEmbeddedThumbnail()) {     // after the texts: IFD1 may change the width
//         data.Exif()->ReadThumbnailDirectory();
//         QByteArray jpeg = data.ExtractEmbeddedThumbnail();  // empty: make one yourself
//     }
//     for (const TTagEntry& e : data.Exif()->Entries()) ...  // TagName, Label, Text, Origin
//     if (data.Iptc() && data.IptcSection) {  // IPTC is parsed only on request
//         data.Iptc()->ParseIim(data.IptcSection->SectionBytes);
//         QString keywords = data.Iptc()->DatasetText("Keywords");
//     }
//
// The tag list is in reading order, depth first; maker-note entries (Origin 1) stand just
// before the MakerNote entry. Nothing is shared between objects, so readers on different
// threads never disturb each other.
//
// ReadImageFile never throws; StatusText tells the outcome ("<none>" on success). Numbers
// in the texts use the decimal separator and the short date format of `formatting`,
// taken from displayLocale() when the object is made.

#include "metadata/ByteReader.h"
#include "metadata/ImageInfo.h"
#include "metadata/IptcData.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

class QIODevice;

// One JPEG marker section: the two length bytes and the payload.
struct tSection {
    QByteArray SectionBytes;
    int32_t Marker = 0;
    int32_t SegmentLength = 0;
};

// How numbers and dates are written into the texts.
struct TextFormatting {
    QChar decimalPoint = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");

    static TextFormatting fromDisplayLocale();
};

class TimgData : public tEndInd
{
public:
    static constexpr int TiffReadLength = 256000;
    static constexpr int MaxSections = 20;

    explicit TimgData(int listMode = 255);
    ~TimgData();
    TimgData(const TimgData&) = delete;
    TimgData& operator=(const TimgData&) = delete;

    // Reads one file; true when sections of interest were found, even when the EXIF
    // decoding itself failed.
    bool ReadImageFile(const QString& path);
    // The same from bytes in memory; fileName chooses the kind by its extension and is
    // what the texts name. The file date is lastWritten, the size that of bytes.
    bool ReadImageBytes(const QByteArray& bytes, const QString& fileName,
                        const QDateTime& lastWritten = {});

    bool HasExifSegment() const { return ExifSection != nullptr; }
    bool HasEmbeddedThumbnail() const;
    QByteArray ThumbnailBytes() const;
    // The embedded preview as complete JPEG bytes; empty when there is no usable one.
    QByteArray ExtractEmbeddedThumbnail() const;

    TImageInfo* Exif() const { return m_exif.get(); }
    TIPTCdata* Iptc() const { return m_iptc.get(); }
    // For TIPTCdata::ReadFileIptc, which reads the file again through its owner.
    std::unique_ptr<TIPTCdata> detachIptc(const TIPTCdata* iptc);
    void attachIptc(std::unique_ptr<TIPTCdata> iptc) { m_iptc = std::move(iptc); }

    int ListMode = 255;
    TextFormatting formatting;
    std::array<tSection, MaxSections + 1> Sections;
    int SectionCount = 0;
    tSection* ExifSection = nullptr;
    tSection* IptcSection = nullptr;
    tSection* CommentSection = nullptr;
    tSection* JfifSection = nullptr;
    QString SourcePath;
    QDateTime SourceDate;
    int64_t SourceSize = 0;
    QString StatusText;
    bool FromTiff = false;
    // The XMP packet the file holds (a JPEG's APP1 "http://ns.adobe.com/xap/1.0/" segment,
    // a container's XMP chunk or box); empty when none.
    QByteArray XmpPacket;
    // The picture's own size as its frame header gives it (a JPEG's SOF section among the
    // sections read); invalid when the header was not reached. When the EXIF data lacks
    // a pixel size, the read fills ImageWidth and ImageHeight from it.
    QSize FrameSize;

private:
    enum class Kind { None, Jpeg, Tiff, Raw, OtherRaw, Png, Webp, Heif, Jxl };

    void ResetReader();
    static Kind kindOf(const QString& fileName);
    bool readByKind(Kind kind, QIODevice& device);
    bool readJpeg(QIODevice& device);
    bool readTiff(QIODevice& device);
    bool readRaw(QIODevice& device);
    bool readOtherRaw(QIODevice& device);
    void takeRawPictureSize(QSize largestPicture);
    bool takeNefPictureSize(QIODevice& device);
    bool readContainer(Kind kind, QIODevice& device);
    void takeExifBlock(const QByteArray& tiff);
    void takeXmpSegment(const tSection& section);
    bool ReadJpegSections(QIODevice& device);
    void takeSection(tSection& section);
    void DecodeExifSegment();
    // Reads the TIFF window and its main directory at `firstDirectory` (a file offset), or
    // right after the header when it is 0.
    bool ReadTiffBuffer(QIODevice& device, qint64 firstDirectory = 0);
    bool HasKeySection() const;
    void takeFrameSize(const tSection& section);
    void fillMissingDimensions();

    std::unique_ptr<TImageInfo> m_exif;
    std::unique_ptr<TIPTCdata> m_iptc;
};
