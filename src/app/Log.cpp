#include "app/Log.h"

#include "app/AppHome.h"

#include <QFile>
#include <QLocale>
#include <QMutex>

namespace {
QMutex g_logMutex;
}

QString logHeaderLine(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    QString stamp = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0))
        stamp += QLatin1Char(' ') + locale.toString(when.time(), QLocale::LongFormat);
    return QStringLiteral("---------------------- ") + stamp +
           QStringLiteral(" ----------------------");
}

bool WriteLog(const QString& message)
{
    const QByteArray entry =
        (logHeaderLine(QDateTime::currentDateTime()) + QLatin1Char('\n') + message +
         QStringLiteral("\n\n"))
            .toUtf8();
    QMutexLocker lock(&g_logMutex);
    QFile file(AppHome::logPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(entry) == entry.size() && file.flush();
}
