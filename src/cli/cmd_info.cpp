// pixlore-cli info FILE...: what cataloguing would store for each file: its texts, its
// thumbnail and the typed facts kept for searching. The file record of the file's kind is
// filled and read exactly as the scan fills and reads it; nothing is stored and nothing is
// logged.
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

// The typed facts kept for searching, each in its stored form: "Date Taken: 2024-07-14
// 10:22:33", "Position: 48.858400, 2.294500" (degrees, north and east positive). Only the
// facts the file has.
QStringList factLines(const MediaFacts& facts)
{
    QStringList lines;
    const auto add = [&lines](const char* label, const QString& value) {
        if (!value.isEmpty())
            lines << QLatin1String(label) + QLatin1String(": ") + value;
    };
    const auto number = [](double value) { return QString::number(value, 'f', 6); };
    add("Date Taken", facts.dateTaken);
    add("Camera Make", facts.cameraMake);
    add("Camera Model", facts.cameraModel);
    if (facts.width > 0 || facts.height > 0)
        add("Pixel Size", pixelSizeText(QSize(facts.width, facts.height)));
    if (facts.durationSeconds)
        add("Duration", QString::number(*facts.durationSeconds, 'f', 2) + QLatin1String(" s"));
    if (facts.rating)
        add("Rating", QString::number(*facts.rating));
    add("Keywords", facts.keywords.join(QLatin1String(", ")));
    if (facts.hasPosition())
        add("Position", number(*facts.latitude) + QLatin1String(", ") + number(*facts.longitude));
    add("Title", facts.title);
    add("Artist", facts.artist);
    add("Album", facts.album);
    add("Genre", facts.genre);
    if (facts.year != 0)
        add("Year", QString::number(facts.year));
    if (facts.track != 0)
        add("Track", QString::number(facts.track));
    return lines;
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
    const QStringList facts = factLines(file.facts);
    if (!facts.isEmpty()) {
        out << "Facts:\n";
        printLines(out, facts.join(QStringLiteral("\r\n")));
    }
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
                                   "each file: type text, FileInfo, ExtraInfo, thumbnail, facts"),
                    60, false, runInfo);
