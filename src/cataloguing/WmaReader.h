#pragma once

#include "app/PixloreError.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// Tag texts found in an ASF header, untrimmed, in their order of the record.
struct WmaTagData {
    QString title;
    QString artist;
    QString album;
    QString track;
    QString year;
    QString genre;
    QString comment;
};

// Values collected while walking an ASF header.
struct WmaFileData {
    qint64 fileSize = 0;   // the file's length in bytes
    qint32 maxBitRate = 0; // File Properties: maximum bit rate, bits per second
    quint16 channels = 0;  // Stream Properties: channel count of the audio format
    qint32 sampleRate = 0; // samples per second
    qint32 byteRate = 0;   // average bytes per second
    WmaTagData tag;
};

// Reads the tag values and audio properties of a WMA file from its ASF header object.
// Only the header object and four kinds of objects inside it are looked at.
class TWMA_File
{
public:
    TWMA_File() { ResetData(); }

    void ResetData();
    // True when the file could be read without an error, also when its values then fail
    // the validity test (`Valid` stays false and every value stays reset). False when the
    // file cannot be opened, is not a regular file, ends inside a structure being read,
    // holds an object smaller than an object's own header or fewer objects than it
    // declares, or when the reading was cancelled; ErrorText says which.
    bool ReadFromFile(const QString& fileName);
    // The same reading over bytes in memory (the whole file).
    bool ReadFromBytes(const QByteArray& bytes);
    // "Unknown", "Mono" or "Stereo".
    QString ChannelMode() const;

    bool Valid = false;
    qint64 FileSize = 0;
    quint8 ChannelModeID = 0; // 0 none, 1 mono, 2 stereo
    qint32 SampleRate = 0;
    double Duration = 0; // seconds
    qint32 BitRate = 0;  // kilobits per second
    QString Title;
    QString Artist;
    QString Album;
    qint32 Track = 0;
    QString Year;
    QString Genre;
    QString Comment;
    // Why the last reading failed; empty after one that succeeded.
    QString ErrorText;

private:
    bool readFrom(QIODevice& device);
};

// Why an ASF header could not be walked, in words: the content ends inside a structure, an
// object's size cannot be right, or the reading was cancelled (ErrorKind::Cancelled).
// ReadAsfHeader catches it and hands on its message.
class AsfReadError : public PixloreError
{
public:
    explicit AsfReadError(const QString& reason, ErrorKind kind = ErrorKind::Format)
        : PixloreError(kind, reason)
    {
    }
};

// Walks the ASF header of the device's content into `data`, object by object inside the
// header object. False, with the reason in `error`, when a read runs past the end of the
// content, an object is smaller than its own GUID and size, the header holds fewer objects
// than it declares, or the reading was cancelled; true otherwise, also when the content
// does not start with the header.
bool ReadAsfHeader(QIODevice& device, WmaFileData& data, QString* error = nullptr);
// The same for a file; false also when the file cannot be opened.
bool ReadAsfHeader(const QString& fileName, WmaFileData& data, QString* error = nullptr);

// 0 < maximum bit rate < 320000, one or two channels, 8000 <= sample rate <= 96000 and
// 0 < byte rate < 40000.
bool HeaderValuesValid(const WmaFileData& data);

// The text as a whole signed decimal integer; 0 when it is empty, does not convert
// completely ("5/12") or does not fit 32 bits.
qint32 TrackNumberOf(const QString& text);

// The eleven ExtraInfo lines of a WMA file that was read, joined by CR LF.
QString wmaExtraInfo(const TWMA_File& wma);
// The ExtraInfo of the WMA file at `path`: the eleven lines. Throws MediaError when the
// file could not be read. (Its FileInfo is the common one of every file record.)
QString wmaExtraInfo(const QString& path);
