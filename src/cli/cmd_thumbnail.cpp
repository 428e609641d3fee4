#include "app/AppSession.h"
#include "app/Log.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"
#include "cli/CliCommand.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace
{

// The JPEG bytes cataloguing stores for an image file. Cataloguing prefers the camera's
// embedded EXIF preview, stored byte for byte; this is where it will be taken first once
// the metadata reader offers it. Until then the thumbnail is made from the image with the
// settings' size and quality, as for a file without a usable preview.
QByteArray storedThumbnailFor(const QString& path, const TPixlorePreferences& preferences)
{
    return MakeThumbnail(path, preferences.ThumbnailSize, preferences.CompressionQuality).jpeg;
}

int failed(CliContext& ctx, const QString& message)
{
    WriteLog(message);
    ctx.err << "pixlore-cli: " << message << '\n';
    return CliFailed;
}

int runThumbnail(CliContext& ctx)
{
    const QString command = QStringLiteral("thumbnail");
    if (ctx.args.size() != 2)
        return cliUsageError(ctx, command, QStringLiteral("thumbnail takes FILE and OUT"));
    const QString source = ctx.args.at(0);
    const QString target = ctx.args.at(1);
    if (!QFileInfo(source).isFile())
        return failed(ctx, QStringLiteral("%1: no such file").arg(source));
    // Only image files get a thumbnail row; their kind is told by the extension alone.
    if (!IsImageFile(source))
        return failed(
            ctx,
            QStringLiteral("%1: not an image file, no thumbnail is stored for it").arg(source));

    QByteArray jpeg;
    try {
        jpeg = storedThumbnailFor(source, ctx.session.preferences());
    } catch (const MediaError& e) {
        return failed(ctx, e.message());
    }

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit())
        return failed(ctx, QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("thumbnail"),
                    QStringLiteral("thumbnail FILE OUT        write the JPEG thumbnail "
                                   "cataloguing would store for FILE"),
                    70, false, runThumbnail);
