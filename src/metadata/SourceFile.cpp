/*
 * Turns paths that Qt has decoded back into their on-disk bytes, reports what stands at a path,
 * and opens files for reading without blocking on special files. A thread-local pointer to a
 * cancel flag, installed and restored by ReadCancelScope, is read by readCancelled(). SourceFile
 * checks that flag before opening and again in every readData call, so readChunked, which reads in
 * 1 MiB slices, stops within one slice once the flag is set. openForReading records size and
 * modification time even when it then refuses the file.
 */
#include "metadata/SourceFile.h"

#include "app/SystemError.h"
#include "metadata/ContentDigest.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The cancel flag for this thread only; null outside any ReadCancelScope, in which case
// readCancelled() is always false.
thread_local const std::atomic<bool>* t_cancelRequest = nullptr;

// Slices of a chunked read: small enough that a cancel is seen at once.
constexpr qint64 kReadSlice = qint64(1) << 20;

// The one entry of `folder` that Qt shows as `shown`; empty when none or several.
QByteArray entryShownAs(const QByteArray& folder, const QString& shown)
{
    // An empty folder stands for the root, because fileNameFromQt starts resolving from an empty
    // prefix.
    DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!dir)
        return {};
    QByteArray found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == shown) {
            found = name;
            ++matches;
        }
    }
    ::closedir(dir);
    // Two raw names can decode to the same text, so picking either would be a guess; several
    // matches count as none.
    return matches == 1 ? found : QByteArray();
}

} // namespace

QString fileNameFromQt(const QString& path)
{
    // Only an absolute path that names nothing is worth resolving part by part.
    if (!path.startsWith(QLatin1Char('/')) || pathKindOf(path) != PathKind::Missing)
        return path;
    QByteArray resolved;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QByteArray next = resolved + '/' + QFile::encodeName(part);
        struct stat st {
        };
        // lstat keeps a symbolic link part as it is; only parts missing under their encoded name
        // are searched for by their decoded name.
        if (::lstat(next.constData(), &st) != 0) {
            const QByteArray name = entryShownAs(resolved, part);
            // One unresolvable part returns the original path, never a partial one.
            if (name.isEmpty())
                return path;
            next = resolved + '/' + name;
        }
        resolved = next;
    }
    return decodeFileName(resolved);
}

PathFacts pathFactsOf(const QString& path)
{
    PathFacts facts;
    struct stat st {
    };
    // stat follows links, so a link reports its target; on failure the defaults stay (Missing, 0,
    // 0).
    if (::stat(encodeFileName(path).constData(), &st) != 0)
        return facts;
    facts.kind = S_ISREG(st.st_mode)   ? PathKind::File
                 : S_ISDIR(st.st_mode) ? PathKind::Folder
                                       : PathKind::Other;
    facts.size = st.st_size;
    facts.modifiedSecs = st.st_mtim.tv_sec;
    return facts;
}

PathKind pathKindOf(const QString& path)
{
    return pathFactsOf(path).kind;
}

QString absoluteFileName(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    QByteArray folder(PATH_MAX, '\0');
    // ERANGE means the buffer is too short; it doubles until the name fits, even past PATH_MAX.
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        if (errno != ERANGE)
            return QString(); // the working folder is gone
        folder.resize(folder.size() * 2);
    }
    // Cuts at the terminating zero so the padding is not decoded into the path.
    folder.truncate(qsizetype(std::strlen(folder.constData())));
    return QDir::cleanPath(decodeFileName(folder) + QLatin1Char('/') + path);
}

// Keeps the flag in force so the destructor restores it; this is how scopes nest, ending in
// reverse order as stack objects do.
ReadCancelScope::ReadCancelScope(const std::atomic<bool>* request) : m_previous(t_cancelRequest)
{
    t_cancelRequest = request;
}

ReadCancelScope::~ReadCancelScope()
{
    t_cancelRequest = m_previous;
}

bool readCancelled()
{
    return t_cancelRequest && t_cancelRequest->load(std::memory_order_relaxed);
}

QString readCancelledText()
{
    return QStringLiteral("The reading was cancelled");
}

ErrorKind readFailureKind()
{
    return readCancelled() ? ErrorKind::Cancelled : ErrorKind::Io;
}

SourceFile::~SourceFile() = default;

bool SourceFile::openForReading(const QString& path)
{
    close();
    m_missing = false;
    m_hasStatus = false;
    if (readCancelled()) {
        setErrorString(readCancelledText());
        return false;
    }
    const QByteArray bytes = encodeFileName(path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        const int error = errno;
        // Any other error, such as EACCES, means something is there, so stat still tries to report
        // its status.
        m_missing = error == ENOENT || error == ENOTDIR;
        if (!m_missing && ::stat(bytes.constData(), &st) == 0) {
            m_hasStatus = true;
            m_size = st.st_size;
            // tv_sec 10 and tv_nsec 999999999 give 10999 ms: the nanoseconds are truncated.
            m_modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        }
        setErrorString(systemErrorText(error));
        return false;
    }
    // fstat on the descriptor, so the status describes the object actually opened.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        setErrorString(systemErrorText(error));
        return false;
    }
    m_hasStatus = true;
    m_size = st.st_size;
    m_modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // What was opened is what counts: the name may have been given to something else
    // since it was listed.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        setErrorString(QStringLiteral("Not a regular file"));
        return false;
    }
    // After a successful open QFile owns fd through AutoCloseHandle; on failure it is still closed
    // here.
    if (!QFile::open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    DigestOnOpen::opened(bytes, fd);
    return true;
}

QDateTime SourceFile::lastModified() const
{
    return m_hasStatus ? QDateTime::fromMSecsSinceEpoch(m_modifiedMs, Qt::LocalTime) : QDateTime();
}

qint64 SourceFile::readChunked(char* data, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const qint64 slice = qMin(count - done, kReadSlice);
        const qint64 got = read(data + done, slice);
        if (got > 0)
            done += got;
        // A failed (-1) or short slice ends the loop at end of file, error or cancel; done keeps
        // what was read.
        if (got < slice)
            break;
    }
    return done;
}

QString SourceFile::shortReadReason() const
{
    // readData sets the cancel text as errorString, so a cancel reports it here.
    if (error() != QFileDevice::NoError || readCancelled())
        return errorString();
    return QStringLiteral("It became shorter while it was read.");
}

qint64 SourceFile::readData(char* data, qint64 maxSize)
{
    if (readCancelled()) {
        setErrorString(readCancelledText());
        return -1;
    }
    return QFile::readData(data, maxSize);
}
