#pragma once

#include "MountedFolders.h"
#include "TestSupport.h"

#include <QString>
#include <QStringList>

class DBConnection;

namespace backup_testing
{

// Adds one category, one volume with `folders` folders of `filesPerFolder` files, and a
// thumbnail of `thumbnailBytes` bytes for every file, in one transaction. Returns the
// volume's key.
qint64 addVolumeRows(DBConnection& db, const QString& name, int folders, int filesPerFolder,
                     int thumbnailBytes);
// The same on a catalogue file, opened and closed here.
qint64 addVolumeRows(const QString& cataloguePath, const QString& name, int folders,
                     int filesPerFolder, int thumbnailBytes);

// Every row of every catalogue table, in key order, one text line per row (byte columns
// as their length and checksum), for comparing two catalogues.
QStringList catalogueRows(const QString& cataloguePath);
// The rows that belong to one volume: its Volumns row, its folders, files and thumbnails.
QStringList volumeRows(const QString& cataloguePath, qint64 volumeId);
// "ok" for a sound file; otherwise the engine's findings or the error opening it.
QString integrityCheck(const QString& cataloguePath);

// Files in `folder` that only a backup or restore in progress leaves there: *.partial and
// journals (-wal, -shm, -journal) of files that are not open.
QStringList leftoverFiles(const QString& folder);

qint64 fileSize(const QString& path);
QString fileIdentity(const QString& path); // inode and modification time in ns

using testing_support::ReadOnlyFolder;
using testing_support::runningAsRoot;
using testing_support::SmallTmpfs;

// pixlore-cli run with a largest file size (RLIMIT_FSIZE) it may write: writes beyond it
// fail as they would on a full disk.
testing_support::CliRun runCliWithFileSizeLimit(const QStringList& args, qint64 limitBytes);
// pixlore-cli run as the unprivileged user "nobody" (root only): files it may not write
// are really read-only to it. Status 126 when the user could not be taken.
constexpr unsigned kNobody = 65534;
testing_support::CliRun runCliAsNobody(const QStringList& args);

// How many iterations the random-kill tests run: PIXLORE_KILL_ITERATIONS, else `fallback`.
int killIterations(int fallback);

} // namespace backup_testing
