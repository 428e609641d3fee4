#pragma once

#include "app/MountTable.h"

#include <QString>

// "1.2": the first three characters of the program's file version, or
// "No version information found" when the build carries none.
QString GetVersionText();
QString versionTextFrom(const QString& fileVersion);

// The program's home page, opened by the Home Page command and the About box's link.
QString homePageAddress();

// Appends the native separator unless the path already ends in one; "" gives "/".
QString IncludeTrailingBackslash(const QString& path);

// "Folder" when the path is not a mount point; otherwise the kind of its medium:
// "Removable Drive", "Fixed Drive", "Network Drive", "CD-ROM Drive", "RAM Disk Drive".
QString DriveTypeText(const QString& path);
// The drive-type text of a kind of medium.
QString driveKindText(DriveKind kind);
// The medium's serial as "XXXX-XXXX", empty when the path is not a mount point or the
// filesystem has no serial we can read.
QString VolumeSerialText(const QString& rootPath);
// The filesystem label, empty when there is none or the path is not a mount point.
QString VolumeLabel(const QString& rootPath);

// The type text of a file as the desktop's MIME database names it, looked up by the name
// alone (the file need not exist). Cached per extension; safe from any thread.
QString ShellTypeName(const QString& fileName);
// The icon-theme names for the file's type: the specific one, and the generic one to
// fall back on when the theme lacks the first.
QString shellIconName(const QString& fileName);
QString shellGenericIconName(const QString& fileName);

// Moves a file or a whole folder to the desktop's trash; true on success.
bool DeleteToRecycleBin(const QString& path);

// Tells the C library to read the local time zone once, when the environment does not name
// one; otherwise it reads /etc/localtime again for every local date a scan or load makes.
void setUpProcessTimeZone();
