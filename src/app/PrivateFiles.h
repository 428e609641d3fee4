#pragma once

#include <QString>

// Files and folders the program creates are its user's alone: folders 0700 (as the
// base-directory rules ask for data), files 0600, whatever the umask would allow. What
// already exists keeps its mode, and a file that replaces another takes on its owner,
// group and mode.
namespace PrivateFiles
{

// Creates `path` and its missing parents, each new folder 0700; existing ones are left as
// they are. False when a folder could not be made.
bool makePath(const QString& path);

// Creates the empty file `path`, 0600; false when it exists already or cannot be made.
bool createFile(const QString& path);

// Gives `path` the owner, group and mode of `reference` when that exists. An owner the
// process may not give away is left (only the superuser can), the group and mode are still
// set; false when the mode cannot be set.
bool takeOverOwnership(const QString& reference, const QString& path);

} // namespace PrivateFiles
