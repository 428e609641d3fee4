// pixlore-cli info FILE...: what cataloguing would store for each file. The file record of
// the file's kind is filled and read exactly as the scan fills and reads it; nothing is
// stored and nothing is logged.
#include "app/AppSession.h"
#include "cataloguing/JpegCodec.h"
#include "cataloguing/Manage_Files.h"
#include "cli/CliCommand.h"
#include "cli/OutputText.h"
#include "metadata/SourceFile.h"

#include <QFileInfo>
#include <QTextStream>

namespace
{

void printLines(QTextStream& out, const QString& text)
{
    if (text.isEmpty())
        return;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        out << "    " << terminalText(line) << '\n';
}

QString pixelSizeText(QSize size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// "embedded, 160 x 120, 6702 bytes", "made, 160 x 107, 5120 bytes" or "none".
QString thumbnailText(const TEXIFFile& image)
{
    const QByteArray& jpeg = image.Thumbnail;
    const QString bytes = QStringLiteral("%1 bytes").arg(jpeg.size());
    switch (image.thumbnailSource) {
    case TEXIFFile::ThumbnailSource::EmbeddedPreview:
        try {
            return QStringLiteral("embedded, %1, %2")
                .arg(pixelSizeText(jpegImageSize(jpeg)), bytes);
        } catch (const std::exception&) {
            return QStringLiteral("embedded, %1").arg(bytes); // stored as it is all the same
        }
    case TEXIFFile::ThumbnailSource::Made:
        return QStringLiteral("made, %1, %2").arg(pixelSizeText(image.madeThumbnailSize), bytes);
    case TEXIFFile::ThumbnailSource::None:
        break;
    }
    return QStringLiteral("none");
}

// A music file's cover or a video's frame: "made, 160 x 107, 5120 bytes", or "none".
QString mediaThumbnailText(const TBaseFile& file)
{
    const auto* media = mediaRecord(file);
    if (!media || media->Thumbnail.isEmpty())
        return QStringLiteral("none");
    const QByteArray& jpeg = media->Thumbnail;
    try {
        return QStringLiteral("made, %1, %2 bytes")
            .arg(pixelSizeText(jpegImageSize(jpeg)))
            .arg(jpeg.size());
    } catch (const std::exception&) {
        return QStringLiteral("made, %1 bytes").arg(jpeg.size());
    }
}

void printRecord(QTextStream& out, TBaseFile& file, const QString& path)
{
    file.readInfoGuarded();
    out << "File: " << terminalText(fileNameText(path)) << '\n';
    const auto* image = imageRecord(file);
    out << "Type: " << terminalText(file.FileType) << '\n';
    out << "FileInfo: " << terminalText(file.FileInfo) << '\n';
    out << "ExtraInfo:\n";
    printLines(out, file.ExtraInfo);
    out << "Thumbnail: " << (image ? thumbnailText(*image) : mediaThumbnailText(file)) << '\n';
    // What cataloguing would write to the log for this file.
    for (const QString& message : file.readLog())
        out << "Logged: " << terminalText(message) << '\n';
}

int runInfo(CliContext& ctx)
{
    if (ctx.args.isEmpty())
        return cliUsageError(ctx, QStringLiteral("info"), QStringLiteral("info takes FILE..."));
    const TPixlorePreferences& preferences = ctx.session.preferences();
    int status = CliOk;
    bool first = true;
    for (const QString& path : ctx.args) {
        if (pathKindOf(path) != PathKind::File) {
            status = cliFileFailure(ctx, fileNameText(path) + QStringLiteral(": no such file"));
            continue;
        }
        if (!first)
            ctx.out << '\n';
        first = false;
        std::unique_ptr<TBaseFile> file =
            createFileRecordFor(path, ctx.session.connection(), preferences.ThumbnailSize,
                                preferences.CompressionQuality);
        printRecord(ctx.out, *file, path);
    }
    return status;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("info"),
                    QStringLiteral("info FILE...              what cataloguing would store for "
                                   "each file: type text, FileInfo, ExtraInfo, thumbnail"),
                    60, false, runInfo);
