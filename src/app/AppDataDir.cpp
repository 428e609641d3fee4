#include "app/AppDataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef PIXLORE_DATA_RELATIVE
#define PIXLORE_DATA_RELATIVE "../share/pixlore"
#endif

namespace
{

const char* const kHelpIndex = "help/index.html";

bool holdsHelp(const QString& dir)
{
    return QFileInfo(dir + QLatin1Char('/') + QLatin1String(kHelpIndex)).isFile();
}

} // namespace

namespace AppDataDir
{

QString installedRelativePath()
{
    return QStringLiteral(PIXLORE_DATA_RELATIVE);
}

QString find(const QString& exeDir, const QString& relativePath)
{
    // A relative exeDir would be read against the current directory, which is exactly
    // what this lookup must not depend on.
    if (exeDir.isEmpty() || QDir::isRelativePath(exeDir))
        return {};
    const QString candidates[] = {
        QDir::cleanPath(QDir(exeDir).filePath(relativePath)),
        QDir::cleanPath(exeDir),
    };
    for (const QString& dir : candidates) {
        if (holdsHelp(dir))
            return dir;
    }
    return {};
}

QString forProcess()
{
    if (!QCoreApplication::instance())
        return {};
    // applicationDirPath() reads /proc/self/exe, so a symbolic link such as
    // /usr/local/bin/pixlore -> /opt/pixlore/bin/pixlore leads to the real folder.
    return find(QCoreApplication::applicationDirPath());
}

QString helpIndex()
{
    const QString dir = forProcess();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + QLatin1String(kHelpIndex);
}

} // namespace AppDataDir
