/*
 * Picks and builds the record class for a file from the kind its name gives, through a table of
 * factory functions. It also gives typed access to image and media records by their kind().
 * createFileRecordFor() combines both: it makes the record for a path and fills in the name, size
 * and modification time read from the file.
 */
#include "cataloguing/Manage_Files.h"

#include "metadata/SourceFile.h"

#include <array>

namespace
{

using MakeRecord = std::unique_ptr<TBaseFile> (*)(DBConnection&, const ThumbnailSettings&);

// A factory for record kinds that take no thumbnail settings (plain and WMA); the settings are
// ignored.
template <typename Record>
std::unique_ptr<TBaseFile> makeRecord(DBConnection& connection, const ThumbnailSettings&)
{
    return std::make_unique<Record>(connection);
}

std::unique_ptr<TBaseFile> makeImageRecord(DBConnection& connection,
                                           const ThumbnailSettings& thumbnails)
{
    auto image = std::make_unique<TEXIFFile>(connection);
    image->ThumbnailSize = thumbnails.size;
    image->CompressionQuality = thumbnails.quality;
    return image;
}

template <typename Record>
std::unique_ptr<TBaseFile> makeMediaRecord(DBConnection& connection,
                                           const ThumbnailSettings& thumbnails)
{
    auto media = std::make_unique<Record>(connection);
    media->ThumbnailSize = thumbnails.size;
    media->CompressionQuality = thumbnails.quality;
    return media;
}

// One table entry: a file kind and the factory that makes its record.
struct RecordClass {
    FileKind kind;
    MakeRecord make;
};

// The record class of each kind of file; a plain file gets a TFile.
constexpr std::array<RecordClass, 6> kRecordClasses{{
    {FileKind::Plain, makeRecord<TFile>},
    {FileKind::Image, makeImageRecord},
    {FileKind::MP3, makeMediaRecord<TMP3File>},
    {FileKind::WMA, makeRecord<TWMAFile>},
    {FileKind::Music, makeMediaRecord<TMusicFile>},
    {FileKind::Video, makeMediaRecord<TVideoFile>},
}};

} // namespace

TMediaFile* mediaRecord(TBaseFile& file)
{
    switch (file.kind()) {
    case FileKind::MP3:
    case FileKind::Music:
    case FileKind::Video:
        // The static_cast relies on kRecordClasses building these three kinds through
        // makeMediaRecord with classes that are TMediaFile. A new media kind has to be added both
        // there and here.
        return static_cast<TMediaFile*>(&file);
    default:
        return nullptr;
    }
}

const TMediaFile* mediaRecord(const TBaseFile& file)
{
    // The const is dropped only to reuse the mutable overload; the pointer goes back as const.
    return mediaRecord(const_cast<TBaseFile&>(file));
}

TEXIFFile* imageRecord(TBaseFile& file)
{
    return file.kind() == FileKind::Image ? static_cast<TEXIFFile*>(&file) : nullptr;
}

const TEXIFFile* imageRecord(const TBaseFile& file)
{
    return file.kind() == FileKind::Image ? static_cast<const TEXIFFile*>(&file) : nullptr;
}

std::unique_ptr<TBaseFile> CreateFileObject(const QString& fileName, DBConnection& connection,
                                            const ThumbnailSettings& thumbnails)
{
    const FileKind kind = fileKindOf(fileName);
    for (const RecordClass& entry : kRecordClasses) {
        if (entry.kind == kind)
            return entry.make(connection, thumbnails);
    }
    // A kind with no entry in kRecordClasses is stored as a plain TFile.
    return std::make_unique<TFile>(connection);
}

std::unique_ptr<TBaseFile> createFileRecordFor(const QString& path, DBConnection& connection,
                                               int thumbnailSize, int compressionQuality)
{
    // The path keeps its bytes (decodeFileName); Qt's QFileInfo would lose those that are
    // not UTF-8 and find no file.
    const QString fullPath = absoluteFileName(path);
    // The last component after '/', in raw form; fileNameText() turns it into the displayed Name
    // below.
    const QString fileName = fullPath.section(QLatin1Char('/'), -1);
    const PathFacts facts = pathFactsOf(fullPath);
    std::unique_ptr<TBaseFile> file =
        CreateFileObject(fileName, connection, {thumbnailSize, compressionQuality});
    file->Name = fileNameText(fileName);
    file->SetSize(facts.size);
    file->DateModified = storedFileTime(facts.modifiedSecs);
    file->FullPath = fullPath;
    return file;
}
