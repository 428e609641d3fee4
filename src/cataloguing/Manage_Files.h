#pragma once

// The file records of the kinds that read their file's contents (images, MP3 and WMA files)
// and the choice of a record's class by its name.

#include "model/TBaseFile.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

class TimgData;

// An image file: its texts come from its EXIF data or its pixels, and it carries a JPEG
// thumbnail that is stored in Thumbnails right after its row.
//
// ReadInfo takes the EXIF texts when the file has an EXIF segment with a usable short
// text, and the camera's embedded preview as the thumbnail, byte for byte; without a
// preview the thumbnail is made from the pixels (MakeThumbnail). Without an EXIF segment
// the texts tell the loaded picture's dimensions. A picture that cannot be loaded ends the
// reading with an error: the row keeps the texts set so far and gets no thumbnail.
class TEXIFFile : public TBaseFile
{
public:
    explicit TEXIFFile(DBConnection& connection);
    ~TEXIFFile() override;
    void ReadInfo() override;
    // Also lets go of the metadata reader and the thumbnail: nothing needs them once the
    // rows are stored, and a scan keeps every record it made.
    void releaseReaderData() override;

    // Stores Thumbnail, if there is one, under the file's key. May throw SqlError.
    void SaveThumbnail();

    enum class ThumbnailSource { None, EmbeddedPreview, Made };

    // The metadata reader of the last reading (list mode 255); none before ReadInfo and
    // after releaseReaderData.
    std::unique_ptr<TimgData> ImgData;
    // A complete JPEG stream (FF D8 ... FF D9), empty when the file has no thumbnail.
    QByteArray Thumbnail;
    // Where Thumbnail came from, and for a made one its width and height.
    ThumbnailSource thumbnailSource = ThumbnailSource::None;
    QSize madeThumbnailSize;
    // How thumbnails made from the pixels come out: the longest side and the JPEG quality
    // (the settings' ThumbnailSize and CompressionQuality).
    int ThumbnailSize = 160;
    int CompressionQuality = 70;

protected:
    void afterInsert() override;

private:
    void readImage();
    // The embedded preview, else one made from the pixels, turned as EXIF says.
    void takeThumbnail();
    bool orientsByExif() const;
    void takeEmbeddedPreview();
    // Makes the thumbnail from the pixels (a raw file's: from its largest JPEG preview);
    // returns the loaded picture's size, empty when a raw file has no preview.
    QSize takeMadeThumbnail();
    QByteArray rawPreview() const;
};

// A music or video file: besides its texts it may carry a picture (a music file's cover,
// a video's frame) as a JPEG thumbnail, stored in Thumbnails right after its row as an
// image's is. A picture that cannot be made costs only the picture: it is logged and the
// texts stay.
class TMediaFile : public TBaseFile
{
public:
    // Stores Thumbnail, if there is one, under the file's key. May throw SqlError.
    void SaveThumbnail();
    void releaseReaderData() override;

    // A complete JPEG stream (FF D8 ... FF D9), empty when the file has no picture.
    QByteArray Thumbnail;
    // How thumbnails come out: the longest side and the JPEG quality (the settings'
    // ThumbnailSize and CompressionQuality).
    int ThumbnailSize = 160;
    int CompressionQuality = 70;

protected:
    TMediaFile(DBConnection& connection, FileKind kind) : TBaseFile(connection, kind) {}
    void afterInsert() override;
    // The music file's cover: `embedded` (the tag's picture) when it decodes, else the
    // folder's folder.jpg or cover.jpg.
    void takeCover(const QByteArray& embedded);
};

// An MP3 file: its ExtraInfo is its ID3v1 tag, completed from its ID3v2 tag, and its
// track, length and bit rate; its cover becomes its thumbnail.
class TMP3File : public TMediaFile
{
public:
    explicit TMP3File(DBConnection& connection) : TMediaFile(connection, FileKind::MP3) {}
    void ReadInfo() override;
};

// A music file other than MP3 and WMA (FLAC, Ogg, M4A, WAV, AIFF, APE, WavPack, Musepack):
// its tags and audio properties in the MP3 text form, its cover as thumbnail. A file whose
// bytes are not a music container of these kinds ends the reading with an error.
class TMusicFile : public TMediaFile
{
public:
    explicit TMusicFile(DBConnection& connection) : TMediaFile(connection, FileKind::Music) {}
    void ReadInfo() override;
};

// A WMA file: its ExtraInfo is its ASF header's tags and stream properties.
class TWMAFile : public TBaseFile
{
public:
    explicit TWMAFile(DBConnection& connection) : TBaseFile(connection, FileKind::WMA) {}
    void ReadInfo() override;
};

// A video file (MP4, MOV, 3GP, Matroska, WebM, AVI, MPEG transport stream): its length,
// size, codecs, date and place from the container's headers, and one frame about a tenth
// of the way in as its thumbnail. Bytes that are no video container of these kinds end the
// reading with an error.
class TVideoFile : public TMediaFile
{
public:
    explicit TVideoFile(DBConnection& connection) : TMediaFile(connection, FileKind::Video) {}
    void ReadInfo() override;
};

// The music or video record behind `file`, or null when it is of another kind.
TMediaFile* mediaRecord(TBaseFile& file);
const TMediaFile* mediaRecord(const TBaseFile& file);

// The image record behind `file`, or null when it is of another kind.
TEXIFFile* imageRecord(TBaseFile& file);
const TEXIFFile* imageRecord(const TBaseFile& file);

// How records of images make thumbnails from the pixels: the longest side and the JPEG
// quality (the settings' ThumbnailSize and CompressionQuality).
struct ThumbnailSettings {
    int size = 160;
    int quality = 70;
};

// A new, empty file record of the class the name's extension chooses, on `connection`.
std::unique_ptr<TBaseFile> CreateFileObject(const QString& fileName, DBConnection& connection,
                                            const ThumbnailSettings& thumbnails = {});

// The record of the single file at `path`, filled as a scan fills one before reading it:
// its class by extension, Name, Size, DateModified (storedFileTime), FullPath (absolute)
// and, for an image, the thumbnail settings. Not in any volume or folder (keys 0), not
// read yet.
std::unique_ptr<TBaseFile> createFileRecordFor(const QString& path, DBConnection& connection,
                                               int thumbnailSize, int compressionQuality);
