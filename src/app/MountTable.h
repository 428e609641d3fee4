#pragma once

#include <QString>
#include <QVector>

// One line of /proc/self/mountinfo, with the escapes (\040 for a blank, ...) decoded.
struct MountEntry {
    QString mountPoint;
    QString fsType;
    QString source; // the device, e.g. /dev/sdb1, or a network share
    QString root;   // the folder of the filesystem mounted there ("/" unless a bind mount)
};

QVector<MountEntry> parseMountInfo(const QByteArray& text);
QVector<MountEntry> readMountTable(); // the running process's table

// The entry whose mount point is exactly `path` (after cleaning); the last one mounted
// wins, as it hides the earlier ones.
const MountEntry* findMountPoint(const QVector<MountEntry>& table, const QString& path);

// What a mount is, from its type and device.
enum class DriveKind { Unknown, Folder, Removable, Fixed, Remote, CdRom, RamDisk };
DriveKind classifyMount(const MountEntry& entry);

// A mounted medium a person would pick to catalogue: removable drives and USB sticks,
// optical discs, network shares, and disks the desktop mounted under /media, /run/media or
// /mnt. The system's own disks, pseudo filesystems and RAM disks are left out.
struct MountedMedium {
    QString mountPoint;
    QString label; // the filesystem label, the share for a network mount; may be empty
    DriveKind kind;
};
QVector<MountedMedium> pickableMedia(const QVector<MountEntry>& table);

// The device's filesystem UUID and label as udev lists them under /dev/disk/by-uuid and
// /dev/disk/by-label; empty when the device is not listed there.
QString deviceUuid(const QString& device, const QString& byUuidDir = "/dev/disk/by-uuid");
QString deviceLabel(const QString& device, const QString& byLabelDir = "/dev/disk/by-label");

// "XXXX-XXXX" from a filesystem UUID: a FAT or exFAT serial as it stands, an NTFS serial's
// low 32 bits, otherwise the UUID's first eight hexadecimal digits. Empty when it has fewer.
QString serialFromUuid(const QString& uuid);

// Where a path lies on its medium: the filesystem's UUID and the serial made from it (both
// empty when the medium cannot be told apart from others), and the path from the
// filesystem's own root ("/" for the medium's root). A card mounted at another place keeps
// its place; two folders of one disk have different ones.
//
// And how the path is mounted, which tells an empty mount point from the medium that is
// mounted on it even where the medium has no UUID (network shares, RAM disks): whether the
// path is the root of a mount (a mount point, or on another device than its parent folder),
// and the device and filesystem type of the mount holding it.
struct MediumPlace {
    QString uuid;
    QString serial;
    QString pathInMedium;
    bool mountKnown = false; // the three below were read (not for places stored before)
    bool mountRoot = false;
    QString device{}; // the mount's source: /dev/sdb1, //server/share, tmpfs, ...
    QString fsType{};
    QString label{}; // the filesystem's label, what is written on the disc; may be empty
    bool identified() const { return !uuid.isEmpty() || !serial.isEmpty(); }
};

// The place of `path` on the medium mounted over it (the longest mount point that holds
// the path), by the given mount table and udev's by-uuid and by-label folders.
MediumPlace mediumPlaceOf(const QString& path, const QVector<MountEntry>& table,
                          const QString& byUuidDir = "/dev/disk/by-uuid",
                          const QString& byLabelDir = "/dev/disk/by-label");
MediumPlace mediumPlaceOf(const QString& path); // the running system's

// Both places are identified and name the same medium: by UUID when both have one, else by
// serial.
bool sameMedium(const MediumPlace& a, const MediumPlace& b);
