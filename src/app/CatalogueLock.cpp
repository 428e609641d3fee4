#include "app/CatalogueLock.h"

#include "app/SystemError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

constexpr int kPollMs = 50;

constexpr const char* kInUseText = "Catalogue in use: %1 is open in another Pixlore program%2.";
constexpr const char* kWaitingText =
    "Waiting for the catalogue %1, open in another Pixlore program%2...";
constexpr const char* kCannotLockText = "Cannot lock the catalogue %1: %2: %3";

QString systemError(int error)
{
    // The lock file is never followed through a link: a link there could make the lock
    // truncate any file the user may write.
    if (error == ELOOP)
        return QStringLiteral("it is a symbolic link, which Pixlore does not follow");
    return systemErrorText(error);
}

} // namespace

CatalogueLock::CatalogueLock(const QString& cataloguePath)
    : m_cataloguePath(cataloguePath), m_lockPath(lockPathFor(cataloguePath))
{
}

CatalogueLock::~CatalogueLock()
{
    release();
}

QString CatalogueLock::lockPathFor(const QString& cataloguePath)
{
    return cataloguePath + QStringLiteral(".lock");
}

bool CatalogueLock::openLockFile(QString* error)
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_lockPath);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    m_writable = m_fd >= 0;
    if (m_fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A lock file left by someone else, in a folder we may not write: a shared
        // descriptor still takes the exclusive lock.
        m_fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (m_fd >= 0)
        return true;
    if (error)
        *error = QString::fromLatin1(kCannotLockText)
                     .arg(m_cataloguePath, m_lockPath, systemError(errno));
    return false;
}

bool CatalogueLock::tryLock()
{
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// " (process N)" when the holder wrote its process id, else "".
QString CatalogueLock::holderText() const
{
    char buffer[32] = {};
    const ssize_t n = ::pread(m_fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return QString();
    bool ok = false;
    const qint64 pid = QByteArray(buffer, int(n)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString();
}

void CatalogueLock::writeHolder()
{
    if (!m_writable)
        return;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0) < 0) {
        // The process id only makes the message of a second process more helpful.
    }
}

bool CatalogueLock::acquire(int waitMs, QString* error)
{
    if (m_locked)
        return true;
    if (!openLockFile(error))
        return false;
    if (!tryLock()) {
        if (errno != EWOULDBLOCK) {
            if (error)
                *error = QString::fromLatin1(kCannotLockText)
                             .arg(m_cataloguePath, m_lockPath, systemError(errno));
            return false;
        }
        if (waitMs > 0)
            QTextStream(stderr)
                << QString::fromLatin1(kWaitingText).arg(m_cataloguePath, holderText()) << Qt::endl;
        QElapsedTimer waited;
        waited.start();
        bool locked = false;
        while (!locked && waited.elapsed() < waitMs) {
            QThread::msleep(kPollMs);
            locked = tryLock();
        }
        if (!locked) {
            if (error)
                *error = QString::fromLatin1(kInUseText).arg(m_cataloguePath, holderText());
            return false;
        }
    }
    m_locked = true;
    writeHolder();
    return true;
}

void CatalogueLock::release()
{
    if (m_fd < 0)
        return;
    // Closing the only descriptor of the open file description drops the lock.
    ::close(m_fd);
    m_fd = -1;
    m_locked = false;
}
