#include "app/Log.h"

#include "app/AppHome.h"
#include "app/LocaleText.h"

#include <QFile>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QMutex g_logMutex;
}

QString logHeaderLine(const QDateTime& when)
{
    return QStringLiteral("---------------------- ") + dateTimeText(when) +
           QStringLiteral(" ----------------------");
}

bool WriteLog(const QString& message)
{
    // Before the home is known there is no log to write to; the error is still shown.
    if (AppHome::dir().isEmpty())
        return false;
    const QByteArray entry = (logHeaderLine(QDateTime::currentDateTime()) + QLatin1Char('\n') +
                              message + QStringLiteral("\n\n"))
                                 .toUtf8();
    QMutexLocker lock(&g_logMutex);
    // Never through a link: a link in the home could make every entry land in another file.
    const int fd =
        ::open(QFile::encodeName(AppHome::logPath()).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {
    };
    bool written = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    qsizetype done = 0;
    while (written && done < entry.size()) {
        const ssize_t n = ::write(fd, entry.constData() + done, size_t(entry.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    ::close(fd);
    return written;
}
