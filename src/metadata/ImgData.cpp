#include "metadata/ImgData.h"

#include "app/LocaleText.h"
#include "metadata/ContainerMetadata.h"
#include "metadata/FileExtensions.h"
#include "metadata/LibRawReader.h"
#include "metadata/RawLayout.h"
#include "metadata/SourceFile.h"

#include <QBuffer>
#include <QFile>

namespace
{

const QString kNotExif = QStringLiteral("Not an EXIF file");

// Reads the marker walk's bytes one at a time; the end of the file is reported, not thrown.
bool readByte(QIODevice& device, uint8_t* byte)
{
    char c = 0;
    if (!device.getChar(&c))
        return false;
    *byte = static_cast<uint8_t>(c);
    return true;
}

// count bytes of the device, zero-filled where the file ends.
QByteArray readZeroFilled(QIODevice& device, qint64 count)
{
    QByteArray bytes = device.read(count);
    if (bytes.size() < count)
        bytes.append(count - bytes.size(), '\0');
    return bytes;
}

} // namespace

TextFormatting TextFormatting::fromDisplayLocale()
{
    const QLocale locale = displayLocale();
    TextFormatting result;
    const QString point = locale.decimalPoint();
    if (!point.isEmpty())
        result.decimalPoint = point.front();
    result.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    return result;
}

TimgData::TimgData(int listMode)
    : ListMode(listMode), formatting(TextFormatting::fromDisplayLocale())
{
}

TimgData::~TimgData() = default;

std::unique_ptr<TIPTCdata> TimgData::detachIptc(const TIPTCdata* iptc)
{
    if (!iptc || m_iptc.get() != iptc)
        return nullptr;
    return std::move(m_iptc);
}

void TimgData::ResetReader()
{
    SectionCount = 0;
    for (tSection& section : Sections)
        section = tSection{};
    ExifSection = IptcSection = CommentSection = JfifSection = nullptr;
    SourcePath.clear();
    StatusText.clear();
    SourceDate = QDateTime();
    SourceSize = 0;
    m_exif.reset();
    m_iptc.reset();
    Buffer.clear();
    BigEndian = false;
    FromTiff = false;
    FrameSize = QSize();
    XmpPacket.clear();
}

TimgData::Kind TimgData::kindOf(const QString& fileName)
{
    // A GIF carries no EXIF: it is catalogued as an image but not read here.
    switch (imageFormatOf(fileName)) {
    case ImageFormat::Jpeg:
        return Kind::Jpeg;
    case ImageFormat::Tiff:
        return Kind::Tiff;
    case ImageFormat::Raw:
        // A NEF keeps the plain TIFF reading its texts always had; the raw kinds added since
        // read their main directory where the header says.
        return fileExtensionOf(fileName) == QLatin1String(".nef") ? Kind::Tiff : Kind::Raw;
    case ImageFormat::OtherRaw:
        return Kind::OtherRaw;
    case ImageFormat::Png:
        return Kind::Png;
    case ImageFormat::Webp:
        return Kind::Webp;
    case ImageFormat::Heif:
        return Kind::Heif;
    case ImageFormat::Jxl:
        return Kind::Jxl;
    case ImageFormat::Gif:
    case ImageFormat::None:
        break;
    }
    return Kind::None;
}

bool TimgData::ReadImageFile(const QString& path)
{
    ResetReader();
    // Only a regular file is read: a FIFO or a device would block or never end.
    SourceFile file;
    const bool opened = file.openForReading(path);
    if (file.missing() || !file.hasStatus())
        return false;
    SourcePath = path;
    SourceDate = file.lastModified();
    SourceSize = file.statusSize();
    StatusText = kNotExif;
    const Kind kind = kindOf(path);
    if (kind == Kind::None)
        return false;
    if (!opened) {
        StatusText = QStringLiteral("Illegal Exif construction");
        return false;
    }
    return readByKind(kind, file);
}

bool TimgData::ReadImageBytes(const QByteArray& bytes, const QString& fileName,
                              const QDateTime& lastWritten)
{
    ResetReader();
    SourcePath = fileName;
    SourceDate = lastWritten;
    SourceSize = bytes.size();
    StatusText = kNotExif;
    const Kind kind = kindOf(fileName);
    if (kind == Kind::None)
        return false;
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    return readByKind(kind, device);
}

bool TimgData::readByKind(Kind kind, QIODevice& device)
{
    bool ok = false;
    if (kind == Kind::Jpeg)
        ok = readJpeg(device);
    else if (kind == Kind::Tiff)
        ok = readTiff(device) &&
             (imageFormatOf(SourcePath) != ImageFormat::Raw || takeNefPictureSize(device));
    else if (kind == Kind::Raw)
        ok = readRaw(device);
    else if (kind == Kind::OtherRaw)
        ok = readOtherRaw(device);
    else
        ok = readContainer(kind, device);
    if (ok) {
        StatusText = QStringLiteral("<none>");
        fillMissingDimensions();
    }
    return ok;
}

bool TimgData::readJpeg(QIODevice& device)
{
    FromTiff = false;
    try {
        return ReadJpegSections(device);
    } catch (const ParseError&) {
        return false;
    }
}

bool TimgData::readTiff(QIODevice& device)
{
    FromTiff = true;
    bool ok = false;
    try {
        ok = ReadTiffBuffer(device);
    } catch (const ParseError&) {
        ok = false;
    }
    FromTiff = false;
    return ok;
}

bool TimgData::readRaw(QIODevice& device)
{
    // Unlike a plain TIFF's, a raw file's main directory is read where its header says: a
    // CR2's lies after the header's own extra fields, an RW2's further on.
    FromTiff = true;
    bool ok = false;
    try {
        const RawLayout layout = readRawLayout(device);
        ok = device.seek(0) && ReadTiffBuffer(device, layout.header.firstDirectory);
        if (ok)
            takeRawPictureSize(layout.largestPicture);
    } catch (const ParseError&) {
        ok = false;
    }
    FromTiff = false;
    return ok;
}

bool TimgData::takeNefPictureSize(QIODevice& device)
{
    // A NEF's main directory describes its small thumbnail, and its texts would give that
    // size; the sensor's is taken as for the other raw kinds. A file whose directories the
    // walk cannot follow keeps the size its reading found.
    try {
        if (device.seek(0))
            takeRawPictureSize(readRawLayout(device).largestPicture);
    } catch (const ParseError&) {
    }
    return true;
}

void TimgData::takeRawPictureSize(QSize largestPicture)
{
    // The reader keeps the last width its walk met, which in a raw file may be a preview's
    // or a thumbnail's. The EXIF directory's pixel size is the developed picture's; without
    // one, the largest picture any directory describes is the sensor's.
    const int32_t width = m_exif->EntryInteger(QStringLiteral("ExifImageWidth"));
    const int32_t height = m_exif->EntryInteger(QStringLiteral("ExifImageLength"));
    if (width > 0 && height > 0) {
        m_exif->ImageWidth = width;
        m_exif->ImageHeight = height;
    } else if (!largestPicture.isEmpty()) {
        m_exif->ImageWidth = largestPicture.width();
        m_exif->ImageHeight = largestPicture.height();
    }
}

bool TimgData::readOtherRaw(QIODevice& device)
{
    try {
        const RawShotFacts facts = readRawShotFacts(device);
        FrameSize = facts.size;
        takeExifBlock(exifBlockOf(facts));
        return true;
    } catch (const ParseError&) {
        return false;
    }
}

bool TimgData::HasKeySection() const
{
    return ExifSection || CommentSection || IptcSection;
}

bool TimgData::ReadJpegSections(QIODevice& device)
{
    if (device.read(2) != QByteArray("\xFF\xD8", 2))
        return false;
    SectionCount = 0;
    while (SectionCount < MaxSections) {
        uint8_t marker = 0xFF;
        while (marker == 0xFF) {
            if (!readByte(device, &marker))
                return HasKeySection();
        }
        ++SectionCount;
        uint8_t hi = 0;
        uint8_t lo = 0;
        if (!readByte(device, &hi) || !readByte(device, &lo))
            return HasKeySection();
        const int length = hi * 256 + lo;
        if (length < 2)
            throw ParseError("Malformed JPEG section length");
        tSection& section = Sections[SectionCount - 1];
        section.Marker = marker;
        section.SegmentLength = length;
        section.SectionBytes =
            QByteArray(1, char(hi)) + char(lo) + readZeroFilled(device, length - 2);

        if (SectionCount == 5 && !HasKeySection())
            return false;
        if (marker == 0xD9 || marker == 0xDA)
            return HasKeySection();
        takeSection(section);
    }
    return HasKeySection();
}

void TimgData::takeSection(tSection& section)
{
    switch (section.Marker) {
    case 0xE0:
        JfifSection = &section;
        break;
    case 0xE1:
        takeXmpSegment(section);
        if (SectionCount > 5 || ExifSection) {
            section = tSection{};
            --SectionCount;
            break;
        }
        ExifSection = &section;
        m_exif = std::make_unique<TImageInfo>(*this, ListMode);
        Buffer = section.SectionBytes;
        DecodeExifSegment();
        break;
    case 0xED:
        if (!IptcSection) {
            IptcSection = &section;
            m_iptc = std::make_unique<TIPTCdata>(*this);
        }
        break;
    case 0xFE:
        CommentSection = &section;
        break;
    default:
        takeFrameSize(section);
        break;
    }
}

void TimgData::takeXmpSegment(const tSection& section)
{
    static const QByteArray header("http://ns.adobe.com/xap/1.0/\0", 29);
    if (XmpPacket.isEmpty() && section.SectionBytes.mid(2, header.size()) == header)
        XmpPacket = section.SectionBytes.mid(2 + header.size());
}

bool TimgData::readContainer(Kind kind, QIODevice& device)
{
    ContainerMetadata metadata;
    try {
        switch (kind) {
        case Kind::Png:
            metadata = readPngMetadata(device);
            break;
        case Kind::Webp:
            metadata = readWebpMetadata(device);
            break;
        case Kind::Heif:
            metadata = readHeifMetadata(device);
            break;
        case Kind::Jxl:
            metadata = readJxlMetadata(device);
            break;
        default:
            return false;
        }
    } catch (const ParseError&) {
        return false; // damaged or not of its kind: the picture's decoding tells the user
    }
    if (metadata.frameSize.isValid())
        FrameSize = metadata.frameSize;
    XmpPacket = metadata.xmp;
    if (!metadata.exif.isEmpty()) {
        try {
            takeExifBlock(metadata.exif);
        } catch (const ParseError&) {
            return false; // a damaged EXIF block fails the read, as it does in a JPEG
        }
    }
    return ExifSection || !XmpPacket.isEmpty();
}

void TimgData::takeExifBlock(const QByteArray& tiff)
{
    // The block becomes what a JPEG's APP1 section holding it would be: two length bytes,
    // "Exif\0\0", the TIFF structure. Its length may pass 65535; the section keeps it whole.
    const qsizetype length = tiff.size() + 8;
    tSection& section = Sections[0];
    section.Marker = 0xE1;
    section.SegmentLength = int32_t(length);
    section.SectionBytes = QByteArray(1, char(length >> 8 & 0xFF)) + char(length & 0xFF) +
                           QByteArray("Exif\0\0", 6) + tiff;
    SectionCount = 1;
    ExifSection = &section;
    m_exif = std::make_unique<TImageInfo>(*this, ListMode);
    Buffer = section.SectionBytes;
    DecodeExifSegment();
}

void TimgData::takeFrameSize(const tSection& section)
{
    // Start-of-frame markers C0 to CF, except DHT (C4), JPG (C8) and DAC (CC): precision,
    // then the height and the width, big-endian.
    const int marker = section.Marker;
    if (marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
        return;
    const QByteArray& b = section.SectionBytes;
    if (b.size() < 7 || FrameSize.isValid())
        return;
    const int height = quint8(b.at(3)) << 8 | quint8(b.at(4));
    const int width = quint8(b.at(5)) << 8 | quint8(b.at(6));
    if (width > 0 && height > 0)
        FrameSize = QSize(width, height);
}

void TimgData::fillMissingDimensions()
{
    // The EXIF size stays where the file has one; only a missing side is taken from the
    // frame, so that no text shows 0 x 0 for a picture that has pixels.
    if (!m_exif || !FrameSize.isValid())
        return;
    if (m_exif->ImageWidth <= 0)
        m_exif->ImageWidth = FrameSize.width();
    if (m_exif->ImageHeight <= 0)
        m_exif->ImageHeight = FrameSize.height();
}

void TimgData::DecodeExifSegment()
{
    if (!m_exif)
        m_exif = std::make_unique<TImageInfo>(*this, ListMode);
    if (boundedCopy(Buffer, 3, 5) != QByteArray("Exif\0", 5)) {
        StatusText = QStringLiteral("Incorrect Exif header");
        return;
    }
    const QByteArray order = boundedCopy(Buffer, 9, 2);
    if (order == "II") {
        BigEndian = false;
    } else if (order == "MM") {
        BigEndian = true;
    } else {
        StatusText = QStringLiteral("Invalid Exif alignment marker");
        return;
    }
    m_exif->TraceText.clear();
    m_exif->Buffer = Buffer;
    m_exif->BigEndian = BigEndian;
    // The TIFF header starts at position 9: TIFF offset X lies at position X + 9.
    const int64_t first = Read32(13);
    m_exif->ReadDirectory(first == 0 ? 17 : first + 9, 9, ExifSection->SegmentLength - 6,
                          TImageInfo::KindMain);
    m_exif->AddEstimated35mm();
}

bool TimgData::ReadTiffBuffer(QIODevice& device, qint64 firstDirectory)
{
    const QByteArray order = device.read(2);
    if (order != "II" && order != "MM")
        return false;
    device.read(6); // magic number and first-directory offset: a raw file's caller reads them
    tSection& window = Sections[0];
    window.SectionBytes = readZeroFilled(device, TiffReadLength);
    SectionCount = 1;
    ExifSection = &window;
    m_exif = std::make_unique<TImageInfo>(*this, ListMode);
    m_exif->FromTiff = true;
    m_exif->TraceText.clear();
    m_exif->Buffer = window.SectionBytes;
    Buffer = window.SectionBytes;
    m_exif->BigEndian = order == "MM";
    // A plain TIFF's main directory is read right after the 8-byte header (file offset 8 is
    // position 1), whatever the header's own offset says; file offset X lies at position
    // X - 7. A raw file's caller passes the header's offset.
    m_exif->ReadDirectory(firstDirectory > 8 ? firstDirectory - 7 : 1, -7, TiffReadLength,
                          TImageInfo::KindMain);
    m_exif->AddEstimated35mm();
    return true;
}
