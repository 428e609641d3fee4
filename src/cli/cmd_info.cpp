// pixlore-cli info FILE...: what the image metadata reader finds for each file.
#include "cli/CliCommand.h"
#include "metadata/ImgData.h"

#include <QFileInfo>
#include <QTextStream>

namespace
{

// One file's texts as the reader makes them: the one-line and the multi-line information
// text (each line of it indented) and whether an embedded preview would be taken.
void printImageInfo(QTextStream& out, const QString& path)
{
    TimgData data;
    data.ReadImageFile(path);
    out << "File: " << path << '\n';
    out << "Status: " << data.StatusText << '\n';
    const bool exif = data.HasExifSegment();
    out << "FileInfo: " << (exif ? data.Exif()->ShortInfoText() : QString()) << '\n';
    out << "ExtraInfo:\n";
    if (exif) {
        for (const QString& line : data.Exif()->LongInfoText().split(QStringLiteral("\r\n")))
            out << "    " << line << '\n';
    }
    QByteArray preview;
    if (data.HasEmbeddedThumbnail()) {
        data.Exif()->ReadThumbnailDirectory();
        preview = data.ExtractEmbeddedThumbnail();
    }
    if (preview.isEmpty())
        out << "Thumbnail: none embedded\n";
    else
        out << "Thumbnail: embedded, " << preview.size() << " bytes\n";
}

int runInfo(CliContext& ctx)
{
    if (ctx.args.isEmpty())
        return cliUsageError(ctx, QStringLiteral("info"), QStringLiteral("info takes FILE..."));
    int status = CliOk;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString& path = ctx.args.at(i);
        if (!QFileInfo(path).isFile()) {
            ctx.err << "pixlore-cli: " << path << ": no such file\n";
            status = CliFailed;
            continue;
        }
        if (i > 0)
            ctx.out << '\n';
        printImageInfo(ctx.out, path);
    }
    return status;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("info"),
                    QStringLiteral("info FILE...              what cataloguing would store for "
                                   "each file: FileInfo, ExtraInfo, embedded thumbnail"),
                    60, false, runInfo);
