/*
 * Reads the header of an ASF file to fill a TWMA_File with audio properties and text tags.
 * AsfStream bounds every read by the device's size and throws AsfReadError on running out of data
 * or on cancellation. walkHeader goes through the objects inside the header object and hands each
 * to ReadHeaderObject, which reads only the objects it recognises; the walk then moves on by each
 * object's declared size. ReadAsfHeader turns a thrown error into a message, and readFrom checks
 * the values with HeaderValuesValid, derives duration and bit rate, and copies the trimmed tags.
 */
#include "cataloguing/WmaReader.h"

#include "app/LocaleText.h"
#include "cataloguing/MediaError.h"
#include "metadata/SourceFile.h"
#include "metadata/TextHelpers.h"

#include <QBuffer>
#include <QtEndian>

#include <array>
#include <cstring>

namespace
{

using Guid = std::array<unsigned char, 16>;

// Object GUIDs as their 16 bytes stand in the file.
constexpr Guid kHeaderGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFilePropertiesGuid = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                      0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamPropertiesGuid = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kContentDescriptionGuid = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedDescriptionGuid = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                           0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// Bytes skipped inside the objects, counted from 20 bytes into the object (its GUID and
// the low half of its size having been read).
constexpr qint64 kToMaxBitRate = 80;  // File Properties: maximum bit rate at 100
constexpr qint64 kToAudioFormat = 60; // Stream Properties: channels at 80
constexpr qint64 kSizeHighHalf = 4;   // descriptions: their body starts at 24
constexpr int kMaxFieldChars = 250;   // longer strings are cut, their rest skipped

// Recognised extended descriptor names and the tag field each fills.
struct DescriptorField {
    const char* name;
    QString WmaTagData::*field;
};
// Names are matched after the stored name is trimmed and its ASCII letters are upper-cased, so
// "wm/title" fills title; a later descriptor with the same name overwrites an earlier one.
const std::array<DescriptorField, 7> kDescriptorFields = {{
    {"WM/TITLE", &WmaTagData::title},
    {"WM/AUTHOR", &WmaTagData::artist},
    {"WM/ALBUMTITLE", &WmaTagData::album},
    {"WM/TRACK", &WmaTagData::track},
    {"WM/YEAR", &WmaTagData::year},
    {"WM/GENRE", &WmaTagData::genre},
    {"WM/DESCRIPTION", &WmaTagData::comment},
}};

// Indexed by the channel count, so 0, 1 and 2 each have a name, and ChannelMode() returns empty
// text for 3 or more.
constexpr std::array<const char*, 3> kChannelModeNames = {"Unknown", "Mono", "Stereo"};

AsfReadError endOfData()
{
    // When reading was cancelled, a short read is reported as the cancellation rather than as a
    // header that ends early.
    if (readCancelled())
        return AsfReadError(readCancelledText(), ErrorKind::Cancelled);
    return AsfReadError(QStringLiteral("The ASF header ends early"));
}

// Every object starts with its GUID and its 64-bit size.
constexpr qint64 kObjectHeaderSize = 24;
// The header object's GUID, size, object count and two reserved bytes.
constexpr qint64 kHeaderObjectStart = 30;

// Bounded little-endian reading over a device. The position may be set beyond the end
// (as seeking a file may); only reading there fails.
class AsfStream
{
public:
    // The size is taken once at construction, so later growth of the device is not seen.
    explicit AsfStream(QIODevice& device) : m_device(device), m_size(device.size()) {}

    qint64 size() const { return m_size; }
    qint64 pos() const { return m_pos; }
    // seek() checks nothing; a bad position fails only at the next read.
    void seek(qint64 position) { m_pos = position; }
    void skip(qint64 count)
    {
        // A negative count, or a position that would overflow qint64, counts as running past the
        // end.
        if (count < 0 || __builtin_add_overflow(m_pos, count, &m_pos))
            throw endOfData();
    }

    void read(void* out, qint64 count)
    {
        // Example: with size 100, position 96 and count 8, 8 is greater than 4, so the read throws
        // without touching the device.
        if (m_pos < 0 || m_pos > m_size || count > m_size - m_pos)
            throw endOfData();
        // The device is seeked only when its position differs, so sequential reads need no seek.
        if (m_device.pos() != m_pos && !m_device.seek(m_pos))
            throw endOfData();
        if (m_device.read(static_cast<char*>(out), count) != count)
            throw endOfData();
        m_pos += count;
    }
    quint16 readU16() { return readLittleEndian<quint16>(); }
    quint32 readU32() { return readLittleEndian<quint32>(); }
    quint64 readU64() { return readLittleEndian<quint64>(); }
    qint32 readI32() { return readLittleEndian<qint32>(); }
    Guid readGuid()
    {
        Guid guid;
        read(guid.data(), qint64(guid.size()));
        return guid;
    }

private:
    template <typename T> T readLittleEndian()
    {
        unsigned char bytes[sizeof(T)];
        read(bytes, sizeof(T));
        return qFromLittleEndian<T>(bytes);
    }

    QIODevice& m_device;
    qint64 m_size;
    qint64 m_pos = 0;
};

QString asciiUpper(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

// A UTF-16LE string of `size` bytes: its first 250 code units at most, each one kept
// (NULs included); the bytes beyond are skipped.
QString ReadUtf16Field(AsfStream& stream, quint16 size)
{
    // Example: a size of 7 reads 3 code units (6 bytes) and skips 1 byte; a size of 1000 reads 250
    // units and skips 500 bytes.
    const int units = qMin(size / 2, kMaxFieldChars);
    std::array<unsigned char, 2 * kMaxFieldChars> bytes;
    stream.read(bytes.data(), 2 * units);
    stream.skip(size - 2 * units);
    QString text(units, Qt::Uninitialized);
    for (int i = 0; i < units; ++i)
        text[i] = QChar(char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return text;
}

void ReadContentDescriptionObject(AsfStream& stream, WmaTagData& tag)
{
    // All five lengths precede the five strings, so they are read before any text.
    std::array<quint16, 5> lengths;
    for (quint16& length : lengths)
        length = stream.readU16();
    // Title, author, rights notice, description, rating: the rights and the rating are
    // read past and dropped.
    std::array<QString*, 5> fields = {&tag.title, &tag.artist, nullptr, &tag.comment, nullptr};
    for (size_t i = 0; i < lengths.size(); ++i) {
        // A zero length leaves the field as it was, possibly filled by an earlier object.
        if (lengths[i] == 0)
            continue;
        QString text = ReadUtf16Field(stream, lengths[i]);
        if (fields[i])
            *fields[i] = text;
    }
}

void ReadExtendedDescriptionObject(AsfStream& stream, WmaTagData& tag)
{
    constexpr quint16 kTextValue = 0;
    const quint16 count = stream.readU16();
    for (quint16 i = 0; i < count; ++i) {
        // The length is read as the argument, so it is consumed before the name's bytes.
        const QString name = asciiUpper(trimBlanks(ReadUtf16Field(stream, stream.readU16())));
        const quint16 valueType = stream.readU16();
        const quint16 valueLength = stream.readU16();
        // Non-text values are skipped by their length without being decoded.
        if (valueType != kTextValue) {
            stream.skip(valueLength);
            continue;
        }
        const QString value = ReadUtf16Field(stream, valueLength);
        for (const DescriptorField& known : kDescriptorFields) {
            if (name == QLatin1String(known.name)) {
                tag.*known.field = value;
                break;
            }
        }
    }
}

void ReadHeaderObject(const Guid& guid, AsfStream& stream, WmaFileData& data)
{
    if (guid == kFilePropertiesGuid) {
        stream.skip(kToMaxBitRate);
        data.maxBitRate = stream.readI32();
    } else if (guid == kStreamPropertiesGuid) {
        // The stream type is not looked at: the last Stream Properties object wins.
        stream.skip(kToAudioFormat);
        data.channels = stream.readU16();
        data.sampleRate = stream.readI32();
        data.byteRate = stream.readI32();
    } else if (guid == kContentDescriptionGuid) {
        stream.skip(kSizeHighHalf);
        ReadContentDescriptionObject(stream, data.tag);
    } else if (guid == kExtendedDescriptionGuid) {
        stream.skip(kSizeHighHalf);
        ReadExtendedDescriptionObject(stream, data.tag);
    }
}

void walkHeader(AsfStream& stream, WmaFileData& data)
{
    if (stream.readGuid() != kHeaderGuid)
        return;
    // The objects lie inside the header object; a size that cannot be right is taken as
    // reaching the end of the file.
    const quint64 headerSize = stream.readU64();
    // Example: a declared size of 10, or one beyond the file's size, ends the header at the end of
    // the file.
    const qint64 headerEnd =
        headerSize >= quint64(kHeaderObjectStart) && headerSize <= quint64(stream.size())
            ? qint64(headerSize)
            : stream.size();
    const qint32 objectCount = stream.readI32();
    stream.skip(2); // reserved
    for (qint32 i = 0; i < objectCount; ++i) {
        if (readCancelled())
            throw AsfReadError(readCancelledText(), ErrorKind::Cancelled);
        const qint64 objectStart = stream.pos();
        // At least 24 bytes must remain before the header's end to hold a GUID and size; a count
        // beyond that throws.
        if (headerEnd - objectStart < kObjectHeaderSize)
            throw AsfReadError(
                QStringLiteral("The ASF header declares more objects than it holds"));
        const Guid guid = stream.readGuid();
        // Only the low 32 bits of the object size are read, which leaves the stream 20 bytes into
        // the object, the point that ReadHeaderObject's skips count from.
        const quint32 objectSize = stream.readU32();
        // An object counts its own GUID and size: anything smaller would have the walk
        // creep through the file a few bytes at a time, or stand still.
        if (objectSize < kObjectHeaderSize)
            throw AsfReadError(
                QStringLiteral("An ASF header object is smaller than its own header"));
        ReadHeaderObject(guid, stream, data);
        // Resuming from the object's start and skipping its declared size reaches the next object
        // however much the reader consumed; a skip past the end fails only at the next read.
        stream.seek(objectStart);
        stream.skip(objectSize);
    }
}

QString formatDuration(double seconds)
{
    // Three decimals and no digit before the separator below 1 (".000").
    QString text = QString::number(seconds, 'f', 3);
    // Example: 0.5 becomes "0.500" and then ".500", while 12.25 stays "12.250"; the locale's
    // decimal point then replaces the ".".
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return text.replace(QLatin1Char('.'), displayLocale().decimalPoint());
}

} // namespace

bool ReadAsfHeader(QIODevice& device, WmaFileData& data, QString* error)
{
    AsfStream stream(device);
    // fileSize is set before the walk, so it is filled even when reading fails.
    data.fileSize = stream.size();
    try {
        walkHeader(stream, data);
    } catch (const AsfReadError& e) {
        // The message is given only to a caller that passed somewhere to put it.
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

bool ReadAsfHeader(const QString& fileName, WmaFileData& data, QString* error)
{
    SourceFile file;
    if (!file.openForReading(fileName)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return ReadAsfHeader(file, data, error);
}

bool HeaderValuesValid(const WmaFileData& data)
{
    // Example: a maximum bit rate of 128000, 2 channels, 44100 Hz and a byte rate of 16000 pass; a
    // byte rate of 40000 fails.
    return data.maxBitRate > 0 && data.maxBitRate < 320000 &&
           (data.channels == 1 || data.channels == 2) && data.sampleRate >= 8000 &&
           data.sampleRate <= 96000 && data.byteRate > 0 && data.byteRate < 40000;
}

qint32 TrackNumberOf(const QString& text)
{
    // Accepts an optional sign followed only by ASCII digits; anything else, a bare sign, empty
    // text or a value that toInt cannot hold gives 0. Example: "07" gives 7 and "3/12" gives 0.
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')))
        ++i;
    if (i == text.size())
        return 0;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j).unicode() < '0' || text.at(j).unicode() > '9')
            return 0;
    }
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

void TWMA_File::ResetData()
{
    Valid = false;
    FileSize = 0;
    ChannelModeID = 0;
    SampleRate = 0;
    Duration = 0;
    BitRate = 0;
    Title.clear();
    Artist.clear();
    Album.clear();
    Track = 0;
    Year.clear();
    Genre.clear();
    Comment.clear();
    ErrorText.clear();
}

bool TWMA_File::ReadFromFile(const QString& fileName)
{
    SourceFile file;
    if (!file.openForReading(fileName)) {
        // Clears every value before setting the message, so nothing from a previously read file
        // remains.
        ResetData();
        ErrorText = QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(fileNameText(fileName), file.errorString());
        return false;
    }
    if (readFrom(file))
        return true;
    // readFrom left its own message in ErrorText, and that message is wrapped here with the file
    // name.
    ErrorText =
        QStringLiteral("Cannot read file \"%1\". %2").arg(fileNameText(fileName), ErrorText);
    return false;
}

bool TWMA_File::ReadFromBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Reads from an in-memory copy of the bytes through the same path as a file.
    buffer.open(QIODevice::ReadOnly);
    return readFrom(buffer);
}

bool TWMA_File::readFrom(QIODevice& device)
{
    ResetData();
    WmaFileData data;
    const bool ok = ReadAsfHeader(device, data, &ErrorText);
    // A header that reads but fails HeaderValuesValid returns true with Valid still false and
    // every value reset.
    if (!ok || !HeaderValuesValid(data))
        return ok;
    Valid = true;
    FileSize = data.fileSize;
    ChannelModeID = static_cast<quint8>(data.channels);
    SampleRate = data.sampleRate;
    // The duration is estimated from the whole file size at the maximum bit rate: 1,000,000 bytes
    // at 128000 gives 62.5 seconds.
    Duration = double(data.fileSize) * 8 / data.maxBitRate;
    // Integer division: a byte rate of 16000 gives 128, and so does 16100.
    BitRate = data.byteRate * 8 / 1000;
    Title = trimBlanks(data.tag.title);
    Artist = trimBlanks(data.tag.artist);
    Album = trimBlanks(data.tag.album);
    Track = TrackNumberOf(trimBlanks(data.tag.track));
    Year = trimBlanks(data.tag.year);
    Genre = trimBlanks(data.tag.genre);
    Comment = trimBlanks(data.tag.comment);
    return true;
}

QString TWMA_File::ChannelMode() const
{
    // ChannelModeID holds the channel count, which was already limited to 1 or 2 by the validity
    // check.
    return ChannelModeID < kChannelModeNames.size()
               ? QString::fromLatin1(kChannelModeNames[ChannelModeID])
               : QString();
}

QString wmaExtraInfo(const TWMA_File& wma)
{
    const QStringList lines = {
        QStringLiteral("Title: ") + wma.Title,
        QStringLiteral("Artist: ") + wma.Artist,
        QStringLiteral("Album: ") + wma.Album,
        QStringLiteral("Track: ") + QString::number(wma.Track),
        QStringLiteral("Year: ") + wma.Year,
        QStringLiteral("Genre: ") + wma.Genre,
        QStringLiteral("Comment: ") + wma.Comment,
        QStringLiteral("Channel Mode: ") + wma.ChannelMode(),
        QStringLiteral("Sample Rate: ") + QString::number(wma.SampleRate) + QStringLiteral(" hz"),
        QStringLiteral("Duration: ") + formatDuration(wma.Duration) + QStringLiteral(" sec."),
        QStringLiteral("Bit Rate:") + QString::number(wma.BitRate) + QStringLiteral(" kbit"),
    };
    // The lines are joined with CR LF.
    return lines.join(QStringLiteral("\r\n"));
}

QString wmaExtraInfo(const QString& path)
{
    TWMA_File wma;
    // Throws MediaError carrying ErrorText when reading fails; a file that reads but fails the
    // checks still yields lines, with reset values.
    if (!wma.ReadFromFile(path))
        throw MediaError(wma.ErrorText);
    return wmaExtraInfo(wma);
}
