#include "app/Log.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/Thumbnail.h"
#include "metadata/SourceFile.h"

#include <array>

namespace
{

// The pictures a music folder may hold for all its files, looked for in this order.
constexpr std::array<const char*, 4> kFolderCovers{"folder.jpg", "cover.jpg", "Folder.jpg",
                                                   "Cover.jpg"};

} // namespace

void TMediaFile::SaveThumbnail()
{
    if (Thumbnail.isEmpty())
        return;
    insertThumbnailRow(connection(), ID, Thumbnail);
}

void TMediaFile::releaseReaderData()
{
    TBaseFile::releaseReaderData();
    Thumbnail = QByteArray();
}

void TMediaFile::afterInsert()
{
    // A thumbnail that cannot be stored costs the picture, not the file's row.
    try {
        SaveThumbnail();
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()));
    }
}

void TMediaFile::takeCover(const QByteArray& embedded)
{
    Thumbnail.clear();
    if (!embedded.isEmpty()) {
        try {
            Thumbnail = makeThumbnailFromBytes(embedded, ThumbnailSize, CompressionQuality).jpeg;
            return;
        } catch (const std::exception& e) {
            logAtSave(QStringLiteral("%1: cover picture: %2")
                          .arg(fileNameText(FullPath), QString::fromUtf8(e.what())));
        }
    }
    const QString folder = FullPath.left(FullPath.lastIndexOf(QLatin1Char('/')) + 1);
    for (const char* name : kFolderCovers) {
        const QString path = folder + QLatin1String(name);
        if (pathKindOf(path) != PathKind::File)
            continue;
        try {
            Thumbnail = MakeThumbnail(path, ThumbnailSize, CompressionQuality).jpeg;
        } catch (const std::exception& e) {
            logAtSave(
                QStringLiteral("%1: %2").arg(fileNameText(path), QString::fromUtf8(e.what())));
        }
        return;
    }
}
