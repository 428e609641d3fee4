/*
 * Keeps one process-wide home folder in a mutex-guarded string and builds the ini, log and
 * database paths from whatever setDir last stored. resolve picks the home in a fixed order: a
 * non-empty explicit home, then a non-empty environment home (both made absolute), then exeDir
 * when it holds Pixlore.ini, then <xdgDataHome or ~/.local/share>/Pixlore. resolveForProcess fills
 * those inputs from PIXLORE_HOME, XDG_DATA_HOME and the executable's folder.
 */
#include "app/AppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace
{
QMutex g_mutex;
QString g_dir;
} // namespace

namespace AppHome
{

QString resolve(const QString& explicitHome, const QString& envHome, const QString& exeDir,
                const QString& xdgDataHome)
{
    if (!explicitHome.isEmpty())
        return QDir::cleanPath(QDir(explicitHome).absolutePath());
    if (!envHome.isEmpty())
        return QDir::cleanPath(QDir(envHome).absolutePath());
    if (!exeDir.isEmpty() && QFileInfo::exists(exeDir + QStringLiteral("/Pixlore.ini")))
        return QDir::cleanPath(exeDir);
    // An XDG_DATA_HOME that is unset or empty falls back to ~/.local/share, giving
    // ~/.local/share/Pixlore.
    QString base = xdgDataHome;
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Pixlore"));
}

QString resolveForProcess(const QString& explicitHome)
{
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return resolve(explicitHome, qEnvironmentVariable("PIXLORE_HOME"), exeDir,
                   qEnvironmentVariable("XDG_DATA_HOME"));
}

void setDir(const QString& dir)
{
    QMutexLocker lock(&g_mutex);
    g_dir = QDir::cleanPath(dir);
}

QString dir()
{
    QMutexLocker lock(&g_mutex);
    return g_dir;
}

QString iniPath()
{
    return dir() + QStringLiteral("/Pixlore.ini");
}

QString logPath()
{
    return dir() + QStringLiteral("/Log.txt");
}

QString defaultDatabasePath()
{
    return dir() + QStringLiteral("/Data/Data.mdb");
}

} // namespace AppHome
