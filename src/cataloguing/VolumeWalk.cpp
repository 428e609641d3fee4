#include "cataloguing/VolumeWalk.h"

#include "cataloguing/Manage_Files.h"
#include "metadata/SourceFile.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <dirent.h>
#include <fcntl.h>

bool listWalkEntries(const QByteArray& dirPath, std::vector<WalkEntry>& entries)
{
    DIR* dir = opendir(dirPath.constData());
    if (!dir)
        return false;
    // Statting through the open directory spares the kernel a walk of the whole path for
    // every entry. The directory is closed before the caller descends: a walk holds no
    // descriptor per level.
    const int fd = dirfd(dir);
    while (const dirent* found = readdir(dir)) {
        if (found->d_name[0] == '.')
            continue;
        WalkEntry entry;
        entry.name = QByteArray(found->d_name);
        if (fstatat(fd, found->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0) {
            entries.push_back(std::move(entry)); // gone since the listing
            continue;
        }
        if (S_ISLNK(entry.st.st_mode)) {
            // A link is taken as what it names, unless that is a directory.
            if (fstatat(fd, found->d_name, &entry.st, 0) != 0) {
                entries.push_back(std::move(entry));
                continue;
            }
            if (S_ISDIR(entry.st.st_mode))
                continue;
        }
        entry.kind = S_ISDIR(entry.st.st_mode) ? WalkEntry::Kind::Folder : WalkEntry::Kind::File;
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    return true;
}

std::unique_ptr<TBaseFile> CreateWalkedFileRecord(const QByteArray& dirPath, const WalkEntry& entry,
                                                  DBConnection& connection, int thumbnailSize,
                                                  int compressionQuality)
{
    const QString name = fileNameText(entry.name);
    // Reading a FIFO, socket or device could block forever.
    const bool regular = S_ISREG(entry.st.st_mode);
    std::unique_ptr<TBaseFile> file =
        regular ? CreateFileObject(name, connection, {thumbnailSize, compressionQuality})
                : std::make_unique<TFile>(connection);
    file->Name = name;
    file->SetSize(regular ? qint64(entry.st.st_size) : 0);
    file->DateModified = storedFileTime(qint64(entry.st.st_mtime));
    file->FullPath = decodeFileName(dirPath + entry.name);
    return file;
}

bool recordOpensItsFile(const TBaseFile& file, const WalkEntry& entry)
{
    return S_ISREG(entry.st.st_mode) && file.kind() != FileKind::Plain;
}

QFuture<void> readOnPool(QThreadPool* pool, TBaseFile* file, const std::atomic<bool>* cancel)
{
    return QtConcurrent::run(pool, [file, cancel] {
        ReadCancelScope scope(cancel);
        file->readInfoGuarded();
    });
}
