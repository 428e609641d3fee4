#pragma once

#include <QString>

// The home holds Pixlore.ini, Log.txt and Data/. It is chosen once at start-up:
// an explicit --home, else $PIXLORE_HOME, else the executable's folder when a
// Pixlore.ini stands there (portable use), else $XDG_DATA_HOME/Pixlore.
namespace AppHome
{

QString resolve(const QString& explicitHome, const QString& envHome, const QString& exeDir,
                const QString& xdgDataHome);
// Resolves from the process environment and the running executable's folder.
QString resolveForProcess(const QString& explicitHome);

void setDir(const QString& dir);
QString dir();                 // without trailing slash
QString iniPath();             // <home>/Pixlore.ini
QString logPath();             // <home>/Log.txt
QString defaultDatabasePath(); // <home>/Data/Data.mdb

} // namespace AppHome
