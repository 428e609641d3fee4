#include "app/DataProvider.h"
#include "app/Log.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/ThumbnailOrientation.h"
#include "metadata/FileExtensions.h"
#include "metadata/ImgData.h"
#include "metadata/LibRawReader.h"
#include "metadata/PhotoFacts.h"
#include "metadata/RawLayout.h"
#include "metadata/SourceFile.h"

namespace
{

// The metadata reader builds the texts and the tag list (list mode 255).
constexpr int kReaderListMode = 255;

} // namespace

TEXIFFile::TEXIFFile(DBConnection& connection) : TBaseFile(connection, FileKind::Image) {}

TEXIFFile::~TEXIFFile() = default;

void TEXIFFile::ReadInfo()
{
    TBaseFile::ReadInfo();
    const ImageFormat format = imageFormatOf(FullPath);
    if (!isContainerFormat(format) && !isRawFormat(format)) {
        readImage();
        return;
    }
    // A photo in a container or a raw file whose picture cannot be loaded (damaged, cut
    // short, or not of the kind its name says) gets nothing from its bytes: only the error
    // and the basic text.
    const QString basicInfo = FileInfo;
    try {
        readImage();
    } catch (const std::exception&) {
        FileInfo = basicInfo;
        ExtraInfo.clear();
        facts = MediaFacts();
        Thumbnail.clear();
        thumbnailSource = ThumbnailSource::None;
        throw;
    }
}

void TEXIFFile::readImage()
{
    if (!ImgData)
        ImgData = std::make_unique<TimgData>(kReaderListMode);
    ImgData->ListMode = kReaderListMode;
    ImgData->ReadImageFile(FullPath); // the outcome shows in HasExifSegment and StatusText
    // The XMP packet in the file, then its sidecars, which a photo editor writes later.
    XmpFacts xmp = parseXmp(ImgData->XmpPacket);
    mergeXmp(xmp, readXmpSidecars(FullPath));

    if (ImgData->HasExifSegment()) {
        const QString shortText = ImgData->Exif()->ShortInfoText();
        if (!shortText.isEmpty()) {
            FileInfo = shortText;
            ExtraInfo = ImgData->Exif()->LongInfoText();
        }
        // Taken before the thumbnail directory, whose width tag would replace the photo's.
        facts = exifFacts(*ImgData->Exif());
        if (!factsOnly)
            takeThumbnail();
    } else if (factsOnly && ImgData->FrameSize.isValid()) {
        // The header's size is all the facts need of the picture.
        facts = MediaFacts();
        facts.width = ImgData->FrameSize.width();
        facts.height = ImgData->FrameSize.height();
    } else {
        // No EXIF data (always so for a GIF): the texts tell the loaded picture's size.
        const QSize imageSize = takeMadeThumbnail();
        FileInfo = imageDimensionsFileInfo(imageSize.width(), imageSize.height(), FileType);
        ExtraInfo = imageDimensionsExtraInfo(FullPath, Size, DateModified, imageSize.width(),
                                             imageSize.height());
        facts = MediaFacts();
        facts.width = imageSize.width();
        facts.height = imageSize.height();
    }
    addXmpFacts(facts, xmp);
    const QStringList lines = photoFactLines(facts);
    if (!lines.isEmpty())
        ExtraInfo += (ExtraInfo.isEmpty() ? QString() : QStringLiteral("\r\n")) +
                     lines.join(QLatin1String("\r\n"));
}

void TEXIFFile::takeThumbnail()
{
    takeEmbeddedPreview();
    if (Thumbnail.isEmpty())
        takeMadeThumbnail();
    if (orientsByExif())
        Thumbnail = withOrientation(Thumbnail,
                                    ImgData->Exif()->EntryInteger(QStringLiteral("Orientation")));
}

bool TEXIFFile::orientsByExif() const
{
    // HEIF and JPEG XL pictures come out of their decoders turned by the container's own
    // rotation; their EXIF orientation only repeats it.
    const ImageFormat format = imageFormatOf(FullPath);
    return format != ImageFormat::Heif && format != ImageFormat::Jxl;
}

void TEXIFFile::takeEmbeddedPreview()
{
    // The preview is only an offer: a reader failure here costs the preview, and the
    // thumbnail is then made from the pixels.
    try {
        if (!ImgData->HasEmbeddedThumbnail())
            return;
        ImgData->Exif()->ReadThumbnailDirectory();
        QByteArray preview = ImgData->ExtractEmbeddedThumbnail();
        if (preview.isEmpty())
            return;
        Thumbnail = std::move(preview);
        thumbnailSource = ThumbnailSource::EmbeddedPreview;
    } catch (const std::exception& e) {
        logAtSave(QString::fromUtf8(e.what()));
    }
}

QByteArray TEXIFFile::rawPreview() const
{
    // The sensor data is never developed here: a raw file's thumbnail is made from the
    // largest JPEG preview its camera embedded, and a file without one has none.
    SourceFile file;
    if (!file.openForReading(FullPath))
        throw MediaError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(fileNameText(FullPath), file.errorString()),
                         readFailureKind());
    try {
        if (imageFormatOf(FullPath) == ImageFormat::OtherRaw)
            return readLibRawPreview(file);
        const RawLayout layout = readRawLayout(file);
        return layout.preview ? readRawPreview(file, *layout.preview) : QByteArray();
    } catch (const ParseError& e) {
        if (readCancelled())
            throw MediaError(readCancelledText(), readFailureKind());
        throw MediaError(QStringLiteral("Cannot load raw image \"%1\": %2")
                             .arg(fileNameText(FullPath), e.message()));
    }
}

QSize TEXIFFile::takeMadeThumbnail()
{
    // Throws when the picture cannot be loaded or encoded; the reading ends there. The log
    // entry names the file, which not every codec message does.
    MadeThumbnail made;
    try {
        if (isRawFormat(imageFormatOf(FullPath))) {
            const QByteArray preview = rawPreview();
            if (preview.isEmpty())
                return {};
            made = makeThumbnailFromBytes(preview, ThumbnailSize, CompressionQuality);
        } else {
            made = MakeThumbnail(FullPath, ThumbnailSize, CompressionQuality);
        }
    } catch (const MediaError& e) {
        const QString path = fileNameText(FullPath);
        if (e.message().contains(path))
            throw;
        throw MediaError(QStringLiteral("%1: %2").arg(path, e.message()), e.errorKind());
    }
    Thumbnail = std::move(made.jpeg);
    thumbnailSource = ThumbnailSource::Made;
    madeThumbnailSize = made.size;
    return made.imageSize;
}

void TEXIFFile::releaseReaderData()
{
    TBaseFile::releaseReaderData();
    ImgData.reset();
    Thumbnail = QByteArray();
}

void TEXIFFile::SaveThumbnail()
{
    if (Thumbnail.isEmpty())
        return;
    insertThumbnailRow(connection(), ID, Thumbnail);
}

void TEXIFFile::afterInsert()
{
    if (Thumbnail.isEmpty())
        return;
    // A thumbnail that cannot be stored costs the picture, not the file's row nor the rows
    // written with it.
    try {
        Savepoint alone(connection());
        SaveThumbnail();
        alone.release();
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()));
    }
}
