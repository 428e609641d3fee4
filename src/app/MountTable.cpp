/*
 * Reads the process's mount table from /proc/self/mountinfo into MountEntry records and answers
 * questions about paths and mounts from it. mediumPlaceOf finds the mount holding a path and
 * rebuilds the path from the filesystem's own root. It then looks up the device's UUID and label
 * in udev's link folders by comparing canonical targets. serialFromUuid turns that UUID into an
 * XXXX-XXXX serial, which sameMedium falls back on. classifyMount sorts a mount by filesystem type
 * and the sysfs removable flag, and pickableMedia combines it with findMountPoint to keep only
 * visible mounts worth offering.
 */
#include "app/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace
{

// mountinfo writes blanks, tabs, newlines and backslashes as three-digit octal escapes.
QString unescapeOctal(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // The three digits sit at i+1..i+3, so i+3 must lie inside the field; "a\040b" becomes "a
        // b".
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            // Digits 8 or 9 make toInt fail, and a value such as \777 (511) does not fit a byte:
            // both leave the backslash as written.
            if (ok && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Bytes are gathered first so that escaped bytes of a multi-byte UTF-8 name join up before
    // decoding.
    return QString::fromUtf8(out);
}

// udev escapes names in /dev/disk/by-label as \xHH.
QString unescapeHex(const QString& name)
{
    QByteArray in = name.toUtf8();
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        // "\x20" needs i+3 inside the name and the 'x' at i+1; the two hex digits are read from
        // i+2.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int code = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

QString canonicalDevice(const QString& device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    // canonicalFilePath is empty when the path does not exist; the name is then kept as given.
    return canonical.isEmpty() ? device : canonical;
}

QString findLinkTo(const QString& dir, const QString& device)
{
    const QString target = canonicalDevice(device);
    // Only the first link whose resolved target equals the device's resolved path is used; a
    // missing folder or no match yields an empty string.
    const QFileInfoList links =
        QDir(dir).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& link : links) {
        if (link.canonicalFilePath() == target)
            return unescapeHex(link.fileName());
    }
    return QString();
}

bool isRemovableBlockDevice(const QString& device)
{
    const QString name = QFileInfo(canonicalDevice(device)).fileName();
    if (name.isEmpty())
        return false;
    // A partition's sysfs folder sits inside its disk's; the disk carries the flag.
    QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    // At most the device's own sysfs folder and its parent are tried; the first removable file
    // that opens decides, even when it says 0.
    for (int depth = 0; depth < 2 && !sysPath.isEmpty(); ++depth) {
        QFile flag(sysPath + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
        sysPath = QFileInfo(sysPath).path();
    }
    return false;
}

// A folder on another device than its parent is the root of a filesystem even where the
// mount table does not list it (a btrfs subvolume).
bool onOtherDeviceThanParent(const QString& path)
{
    struct stat here {
    }, parent{};
    const QByteArray bytes = QFile::encodeName(path);
    // Either stat failing gives false, as does "/", whose parent is itself.
    return path != QLatin1String("/") && ::stat(bytes.constData(), &here) == 0 &&
           ::stat((bytes + "/..").constData(), &parent) == 0 && here.st_dev != parent.st_dev;
}

} // namespace

QVector<MountEntry> parseMountInfo(const QByteArray& text)
{
    QVector<MountEntry> table;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Lines with too few fields or no "-" separator are skipped, including the empty piece
        // after the final newline; the source sits two fields after "-", the type one after.
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        // Fields go in MountEntry order: mount point (field 4), type, source, then root (field 3).
        table.push_back({unescapeOctal(fields[4]), unescapeOctal(fields[dash + 1]),
                         unescapeOctal(fields[dash + 2]), unescapeOctal(fields[3])});
    }
    return table;
}

QVector<MountEntry> readMountTable()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(file.readAll());
}

const MountEntry* findMountPoint(const QVector<MountEntry>& table, const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    // Searching from the end returns the latest mount on that point.
    for (qsizetype i = table.size() - 1; i >= 0; --i) {
        if (table[i].mountPoint == clean)
            return &table[i];
    }
    return nullptr;
}

DriveKind classifyMount(const MountEntry& entry)
{
    static const QStringList cdTypes = {"iso9660", "udf"};
    static const QStringList remoteTypes = {"nfs",        "nfs4",  "cifs", "smb3", "smbfs",
                                            "fuse.sshfs", "sshfs", "9p",   "afs",  "ncpfs"};
    static const QStringList ramTypes = {"tmpfs", "ramfs"};
    const QString device = QFileInfo(entry.source).fileName();
    // Checked first, so an sr device counts as a disc whatever filesystem it carries.
    if (cdTypes.contains(entry.fsType) || device.startsWith(QLatin1String("sr")))
        return DriveKind::CdRom;
    if (remoteTypes.contains(entry.fsType))
        return DriveKind::Remote;
    if (ramTypes.contains(entry.fsType))
        return DriveKind::RamDisk;
    // Only /dev sources reach sysfs; any other type not listed above, such as proc, ends as Fixed.
    if (entry.source.startsWith(QLatin1String("/dev/")) && isRemovableBlockDevice(entry.source))
        return DriveKind::Removable;
    return DriveKind::Fixed;
}

QString deviceUuid(const QString& device, const QString& byUuidDir)
{
    // A source that is not a path, such as "tmpfs", has no UUID.
    return device.startsWith(QLatin1Char('/')) ? findLinkTo(byUuidDir, device) : QString();
}

QString deviceLabel(const QString& device, const QString& byLabelDir)
{
    return device.startsWith(QLatin1Char('/')) ? findLinkTo(byLabelDir, device) : QString();
}

QString serialFromUuid(const QString& uuid)
{
    static const QRegularExpression fatSerial(QStringLiteral("^[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}$"));
    static const QRegularExpression ntfsSerial(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    QString hex;
    // "1a2b-3c4d" gives "1a2b3c4d" and finally "1A2B-3C4D"; an NTFS "0123456789ABCDEF" gives
    // "89AB-CDEF".
    if (fatSerial.match(uuid).hasMatch())
        hex = uuid.left(4) + uuid.mid(5, 4);
    else if (ntfsSerial.match(uuid).hasMatch())
        hex = uuid.right(8);
    else {
        // Other UUIDs keep their first eight hex digits, skipping hyphens; an ext4 "3f2a9c1e-..."
        // gives "3F2A-9C1E".
        for (const QChar c : uuid) {
            if (hex.size() == 8)
                break;
            if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                hex += c;
        }
    }
    if (hex.size() != 8)
        return QString();
    hex = hex.toUpper();
    return hex.left(4) + QLatin1Char('-') + hex.right(4);
}

MediumPlace mediumPlaceOf(const QString& path, const QVector<MountEntry>& table,
                          const QString& byUuidDir, const QString& byLabelDir)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Resolving links first makes a link into another mount count where it points; a path that
    // does not exist is only cleaned.
    const QString clean = QDir::cleanPath(canonical.isEmpty() ? path : canonical);
    // The longest mount point holding the path; of equal ones the last mounted, which hides
    // the others.
    const MountEntry* holder = nullptr;
    for (const MountEntry& entry : table) {
        const QString& point = entry.mountPoint;
        // The added slash keeps /mnt/a from holding /mnt/ab; "/" holds every path.
        const bool holds = clean == point || point == QLatin1String("/") ||
                           clean.startsWith(point + QLatin1Char('/'));
        // Using >= lets a later entry of equal length replace an earlier one.
        if (holds && (!holder || point.size() >= holder->mountPoint.size()))
            holder = &entry;
    }
    MediumPlace place;
    if (!holder)
        return place;
    place.mountKnown = true;
    place.mountRoot = clean == holder->mountPoint || onOtherDeviceThanParent(clean);
    place.device = holder->source;
    place.fsType = holder->fsType;
    // For /media/card/DCIM on /media/card with root "/", below is "/DCIM" and the result "/DCIM";
    // with a bind root of /photos it is "/photos/DCIM".
    const QString below =
        holder->mountPoint == QLatin1String("/") ? clean : clean.mid(holder->mountPoint.size());
    const QString root = holder->root.isEmpty() ? QStringLiteral("/") : holder->root;
    place.pathInMedium = QDir::cleanPath(root + QLatin1Char('/') + below);
    place.uuid = deviceUuid(holder->source, byUuidDir);
    // The serial derives from the UUID alone, so it is empty whenever the UUID is.
    place.serial = serialFromUuid(place.uuid);
    place.label = deviceLabel(holder->source, byLabelDir);
    return place;
}

MediumPlace mediumPlaceOf(const QString& path)
{
    return mediumPlaceOf(path, readMountTable());
}

bool sameMedium(const MediumPlace& a, const MediumPlace& b)
{
    // When both have UUIDs, the serials are not consulted even if they differ.
    if (!a.uuid.isEmpty() && !b.uuid.isEmpty())
        return a.uuid.compare(b.uuid, Qt::CaseInsensitive) == 0;
    if (!a.serial.isEmpty() && !b.serial.isEmpty())
        return a.serial.compare(b.serial, Qt::CaseInsensitive) == 0;
    // Two unidentified places never match, even for the same path.
    return false;
}

QVector<MountedMedium> pickableMedia(const QVector<MountEntry>& table)
{
    static const QStringList mediaFolders = {"/media/", "/run/media/", "/mnt/"};
    QVector<MountedMedium> media;
    for (int i = 0; i < table.size(); ++i) {
        const MountEntry& entry = table[i];
        // A later mount on the same point hides this one.
        if (findMountPoint(table, entry.mountPoint) != &table[i])
            continue;
        const DriveKind kind = classifyMount(entry);
        bool offered =
            kind == DriveKind::Removable || kind == DriveKind::CdRom || kind == DriveKind::Remote;
        // Fixed disks are offered only when mounted under one of the media folders; other fixed
        // mounts stay out.
        if (kind == DriveKind::Fixed && entry.source.startsWith(QLatin1String("/dev/"))) {
            for (const QString& folder : mediaFolders)
                offered = offered || entry.mountPoint.startsWith(folder);
        }
        if (!offered)
            continue;
        // A share's label is its source, for example "//server/share".
        const QString label = kind == DriveKind::Remote ? entry.source : deviceLabel(entry.source);
        media.push_back({entry.mountPoint, label, kind});
    }
    return media;
}
