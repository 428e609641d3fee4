#include "app/AppSession.h"
#include "cataloguing/Manage_Files.h"
#include "cli/CliCommand.h"
#include "metadata/SourceFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <sys/stat.h>

namespace
{

// The JPEG bytes cataloguing stores for an image, music or video file: the record is filled
// and read as the scan does it (an image's embedded preview first, else a thumbnail made
// with the settings; a music file's cover; a video's frame).
// Empty when it gets none; `error` then says why.
QByteArray storedThumbnailFor(CliContext& ctx, const QString& path, QString& error)
{
    const TPixlorePreferences& preferences = ctx.session.preferences();
    std::unique_ptr<TBaseFile> file = createFileRecordFor(
        path, ctx.session.connection(), preferences.ThumbnailSize, preferences.CompressionQuality);
    file->readInfoGuarded();
    QByteArray jpeg;
    if (const auto* image = imageRecord(*file))
        jpeg = image->Thumbnail;
    else if (const auto* media = mediaRecord(*file))
        jpeg = media->Thumbnail;
    if (jpeg.isEmpty()) {
        error = file->readLog().join(QLatin1Char('\n'));
        if (error.isEmpty())
            error = QStringLiteral("%1: no thumbnail could be made").arg(fileNameText(path));
    }
    return jpeg;
}

int runThumbnail(CliContext& ctx)
{
    const QString command = QStringLiteral("thumbnail");
    if (ctx.args.size() != 2)
        return cliUsageError(ctx, command, QStringLiteral("thumbnail takes FILE and OUT"));
    const QString source = ctx.args.at(0);
    const QString target = ctx.args.at(1);
    if (pathKindOf(source) != PathKind::File)
        return cliFileFailure(ctx, QStringLiteral("%1: no such file").arg(fileNameText(source)));
    // The file is written through Qt, whose file names are UTF-8.
    if (encodeFileName(target) != QFile::encodeName(target))
        return cliFileFailure(
            ctx,
            QStringLiteral("Cannot write %1: OUT must be a UTF-8 name").arg(fileNameText(target)));
    // The new file is renamed into place: a pipe, a device or a folder standing at OUT
    // would be replaced, not written to.
    struct stat existing {
    };
    if (::stat(QFile::encodeName(target).constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return cliFileFailure(
            ctx,
            QStringLiteral("Cannot write %1: it exists and is not a regular file").arg(target));
    // Only image, music and video files get a thumbnail row; their kind is told by the
    // extension alone.
    const FileKind kind = fileKindOf(source);
    if (kind == FileKind::Plain || kind == FileKind::WMA)
        return cliFileFailure(ctx,
                              QStringLiteral("%1: not an image file, no thumbnail is stored for it")
                                  .arg(fileNameText(source)));

    QString error;
    const QByteArray jpeg = storedThumbnailFor(ctx, source, error);
    if (jpeg.isEmpty())
        return cliFileFailure(ctx, error);

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit())
        return cliFileFailure(ctx,
                              QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("thumbnail"),
                    QStringLiteral("thumbnail FILE OUT        write the JPEG thumbnail "
                                   "cataloguing would store for FILE"),
                    70, false, runThumbnail);
