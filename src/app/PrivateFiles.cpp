/*
 * Creates folders and files with owner-only modes through POSIX calls, so each mode is given at
 * creation. It also copies owner, group and mode from a file being replaced onto the file that
 * replaces it.
 */
#include "app/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Owner read, write and search for folders, and owner read and write for files; the umask can only
// take bits away from these.
constexpr mode_t kFolderMode = S_IRWXU;
constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;

bool isFolder(const QByteArray& path)
{
    struct stat st {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

namespace PrivateFiles
{

bool makePath(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        // Builds the path one component at a time from the root, e.g. /a/b/c tries /a, then /a/b,
        // then /a/b/c.
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        // An existing entry is accepted only when it is a folder, so EEXIST on a plain file fails
        // the whole call.
        if (::mkdir(native.constData(), kFolderMode) != 0 && !(errno == EEXIST && isFolder(native)))
            return false;
    }
    return true;
}

bool createFile(const QString& path)
{
    // O_EXCL turns an existing path into failure and O_NOFOLLOW refuses a symbolic link as the
    // last component, so only a newly made file gets 0600.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool takeOverOwnership(const QString& reference, const QString& path)
{
    struct stat st {
    };
    // A reference that cannot be stat'ed leaves `path` as it was created and still counts as
    // success.
    if (::stat(QFile::encodeName(reference).constData(), &st) != 0)
        return true;
    const QByteArray native = QFile::encodeName(path);
    // The owner first: a change of owner clears the set-id bits the mode then restores.
    if (::chown(native.constData(), st.st_uid, st.st_gid) != 0)
        (void)::chown(native.constData(), uid_t(-1), st.st_gid);
    // Only the permission, set-id and sticky bits of st_mode are copied; the file-type bits are
    // masked off.
    return ::chmod(native.constData(), st.st_mode & 07777) == 0;
}

} // namespace PrivateFiles
