#include "app/DataProvider.h"
#include "app/Log.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/Thumbnail.h"
#include "metadata/SourceFile.h"

#include <QCryptographicHash>

#include <array>
#include <deque>
#include <mutex>
#include <optional>

namespace
{

// The pictures a music folder may hold for all its files, looked for in this order.
constexpr std::array<const char*, 4> kFolderCovers{"folder.jpg", "cover.jpg", "Folder.jpg",
                                                   "Cover.jpg"};

// Thumbnails made from covers lately, by the picture's digest and the thumbnail settings:
// the tracks of an album carry the same picture (or share the folder's), and each would
// otherwise decode and encode it again. Shared by the reader threads.
class CoverCache
{
public:
    std::optional<QByteArray> find(const QByteArray& key)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry& entry : m_entries) {
            if (entry.key == key)
                return entry.jpeg;
        }
        return std::nullopt;
    }
    void add(QByteArray key, QByteArray jpeg)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.size() >= kCapacity)
            m_entries.pop_front();
        m_entries.push_back({std::move(key), std::move(jpeg)});
    }

private:
    static constexpr size_t kCapacity = 16;
    struct Entry {
        QByteArray key;
        QByteArray jpeg;
    };
    std::mutex m_mutex;
    std::deque<Entry> m_entries;
};

CoverCache& coverCache()
{
    static CoverCache cache;
    return cache;
}

QByteArray settingsKey(int size, int quality)
{
    return '/' + QByteArray::number(size) + '/' + QByteArray::number(quality);
}

// The thumbnail of a cover picture's bytes, from the cache when it was made lately.
QByteArray coverThumbnail(const QByteArray& picture, int size, int quality)
{
    const QByteArray key =
        QCryptographicHash::hash(picture, QCryptographicHash::Sha1) + settingsKey(size, quality);
    if (std::optional<QByteArray> made = coverCache().find(key))
        return *made;
    QByteArray jpeg = makeThumbnailFromBytes(picture, size, quality).jpeg;
    coverCache().add(key, jpeg);
    return jpeg;
}

// The thumbnail of a folder's picture file, from the cache when the same file (by its
// path, size and time) was made into one lately.
QByteArray folderThumbnail(const QString& path, const PathFacts& facts, int size, int quality)
{
    const QByteArray key = encodeFileName(path) + '\0' + QByteArray::number(facts.size) + '/' +
                           QByteArray::number(facts.modifiedSecs) + settingsKey(size, quality);
    if (std::optional<QByteArray> made = coverCache().find(key))
        return *made;
    QByteArray jpeg = MakeThumbnail(path, size, quality).jpeg;
    coverCache().add(key, jpeg);
    return jpeg;
}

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

void TMediaFile::takeCover(const QByteArray& embedded)
{
    Thumbnail.clear();
    if (!embedded.isEmpty()) {
        try {
            Thumbnail = coverThumbnail(embedded, ThumbnailSize, CompressionQuality);
            return;
        } catch (const std::exception& e) {
            logAtSave(QStringLiteral("%1: cover picture: %2")
                          .arg(fileNameText(FullPath), QString::fromUtf8(e.what())));
        }
    }
    const QString folder = FullPath.left(FullPath.lastIndexOf(QLatin1Char('/')) + 1);
    for (const char* name : kFolderCovers) {
        const QString path = folder + QLatin1String(name);
        const PathFacts facts = pathFactsOf(path);
        if (facts.kind != PathKind::File)
            continue;
        try {
            Thumbnail = folderThumbnail(path, facts, ThumbnailSize, CompressionQuality);
        } catch (const std::exception& e) {
            logAtSave(
                QStringLiteral("%1: %2").arg(fileNameText(path), QString::fromUtf8(e.what())));
        }
        return;
    }
}
