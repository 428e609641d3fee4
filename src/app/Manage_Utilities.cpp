/*
 * Small helpers the front ends share: the version and home-page texts, a trailing separator, and a
 * drive's kind, serial and label found through the mount table. Also here are MIME type texts and
 * icon names, moving to the trash, and the time-zone setting. The drive helpers read the mount
 * table again on each call and match the path's canonical form. The type helpers share one cache,
 * filled once per key under a mutex and never emptied.
 */
#include "app/Manage_Utilities.h"

#include "app/MountTable.h"
#include "app/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QStandardPaths>

namespace
{

const char* const kNoVersion = "No version information found";

struct TypeInfo {
    QString comment;
    QString icon;
    QString genericIcon;
};

QMutex g_typeMutex;
// Keyed by the lowercased extension with its dot, or by the whole name when there is none, so the
// first name seen for an extension decides for every letter case of it.
QHash<QString, TypeInfo> g_typeCache;

TypeInfo typeInfo(const QString& fileName)
{
    // Called for every catalogued file: take the name apart by hand, not with QFileInfo.
    const QStringView name = QStringView(fileName).mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Names without an extension can still match a MIME glob (Makefile, README); cache
    // them by whole name.
    const QString key = dot > 0 ? name.mid(dot).toString().toLower() : name.toString();
    {
        QMutexLocker lock(&g_typeMutex);
        auto it = g_typeCache.constFind(key);
        if (it != g_typeCache.constEnd())
            return *it;
    }
    // The lock is not held over the lookup, so two threads may look up one key; the later insert
    // replaces the earlier.
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(name.toString(), QMimeDatabase::MatchExtension);
    const TypeInfo info{mime.comment(), mime.iconName(), mime.genericIconName()};
    QMutexLocker lock(&g_typeMutex);
    g_typeCache.insert(key, info);
    return info;
}

const MountEntry* mountFor(const QVector<MountEntry>& table, const QString& path)
{
    // Symbolic links are resolved so the mount found is the one the file really lies on; a missing
    // path has no canonical form and is matched as given.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return findMountPoint(table, canonical.isEmpty() ? path : canonical);
}

} // namespace

QString versionTextFrom(const QString& fileVersion)
{
    // "1.2.3" gives "1.2".
    return fileVersion.isEmpty() ? QString::fromLatin1(kNoVersion) : fileVersion.left(3);
}

QString GetVersionText()
{
#ifdef PIXLORE_FILE_VERSION
    return versionTextFrom(QStringLiteral(PIXLORE_FILE_VERSION));
#else
    return versionTextFrom(QString());
#endif
}

QString homePageAddress()
{
    return QStringLiteral(PIXLORE_HOMEPAGE_URL);
}

QString IncludeTrailingBackslash(const QString& path)
{
    const QChar separator = QDir::separator();
    return path.endsWith(separator) ? path : path + separator;
}

QString DriveTypeText(const QString& path)
{
    // Read again on each call, so mounts made or removed since are seen.
    const QVector<MountEntry> table = readMountTable();
    const MountEntry* entry = mountFor(table, path);
    return entry ? driveKindText(classifyMount(*entry)) : QStringLiteral("Folder");
}

QString driveKindText(DriveKind kind)
{
    switch (kind) {
    case DriveKind::Removable:
        return QStringLiteral("Removable Drive");
    case DriveKind::Fixed:
        return QStringLiteral("Fixed Drive");
    case DriveKind::Remote:
        return QStringLiteral("Network Drive");
    case DriveKind::CdRom:
        return QStringLiteral("CD-ROM Drive");
    case DriveKind::RamDisk:
        return QStringLiteral("RAM Disk Drive");
    case DriveKind::Folder:
        return QStringLiteral("Folder");
    case DriveKind::Unknown:
        return QStringLiteral("Unknown Drive");
    }
    return QString();
}

QString VolumeSerialText(const QString& rootPath)
{
    const QVector<MountEntry> table = readMountTable();
    const MountEntry* entry = mountFor(table, rootPath);
    return entry ? serialFromUuid(deviceUuid(entry->source)) : QString();
}

QString VolumeLabel(const QString& rootPath)
{
    const QVector<MountEntry> table = readMountTable();
    const MountEntry* entry = mountFor(table, rootPath);
    return entry ? deviceLabel(entry->source).left(260) : QString();
}

QString ShellTypeName(const QString& fileName)
{
    return typeInfo(fileName).comment;
}

QString shellIconName(const QString& fileName)
{
    return typeInfo(fileName).icon;
}

QString shellGenericIconName(const QString& fileName)
{
    return typeInfo(fileName).genericIcon;
}

bool DeleteToRecycleBin(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link is still accepted through isSymLink().
    if (!info.exists() && !info.isSymLink())
        return false;
    // Qt sets up the home trash inside the data folder; when that folder does not exist yet
    // it falls back to a trash relative to the current directory and still reports success.
    PrivateFiles::makePath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    // Success counts only when the file landed at an absolute place in a home trash ("/Trash/") or
    // a per-volume one ("/.Trash-"); otherwise it is moved back and false is returned.
    const bool inATrash =
        QFileInfo(inTrash).isAbsolute() &&
        (inTrash.contains(QLatin1String("/Trash/")) || inTrash.contains(QLatin1String("/.Trash-")));
    if (!inATrash) {
        QDir().rename(inTrash, info.absoluteFilePath()); // put it back where it was
        return false;
    }
    return true;
}

void setUpProcessTimeZone()
{
    // Set only when TZ is unset or empty and the zone file exists; the leading colon makes the
    // value name the zone file to read.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
}
