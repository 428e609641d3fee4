#pragma once

#include <QString>

// The program's own data folder: the help pages and the export pictures that come with
// Pixlore. It is found from the executable's folder, never from the current directory:
// first <exe>/<relative> (share/pixlore beside bin/ in an installed copy under any prefix,
// and in the build tree, which stages the same layout), then the executable's own folder
// (a portable folder that holds everything side by side). A folder counts when it holds
// help/index.html.
namespace AppDataDir
{

// The relative path from the executables' folder to the installed data folder, as the
// build was configured ("../share/pixlore" for the usual layout).
QString installedRelativePath();

// The data folder for an executable in exeDir; "" when none of the candidates holds the
// help pages.
QString find(const QString& exeDir, const QString& relativePath = installedRelativePath());

// find() for the running executable (symbolic links to it resolved).
QString forProcess();

// The help's index page of the running program; "" when no data folder was found.
QString helpIndex();

} // namespace AppDataDir
