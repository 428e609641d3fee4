#include "search/KindTable.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

namespace
{

// Raised when the file's layout changes, so that an older program's file is made anew.
constexpr int kCacheFormat = 1;

const char* const kKindKeys[] = {"image", "music", "video"};

QStringList* kindList(KindTable& table, int index)
{
    return index == 0 ? &table.image : index == 1 ? &table.music : &table.video;
}

const QStringList& kindList(const KindTable& table, int index)
{
    return index == 0 ? table.image : index == 1 ? table.music : table.video;
}

// A file's or folder's state: "path size mtime-in-ms", or "path -" when it is not there.
void appendState(QByteArray& stamp, const QString& path)
{
    const QFileInfo info(path);
    stamp.append(path.toUtf8());
    if (info.exists())
        stamp.append(' ')
            .append(QByteArray::number(info.size()))
            .append(' ')
            .append(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    else
        stamp.append(" -");
    stamp.append('\n');
}

// The list of texts under `key`, or false when the value is not a list of texts.
bool readTexts(const QJsonObject& object, const char* key, QStringList& texts)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return false;
    for (const QJsonValue& text : value.toArray()) {
        if (!text.isString())
            return false;
        texts.append(text.toString());
    }
    return true;
}

bool readCache(const QString& cacheFile, const QByteArray& stamp, KindTable& table)
{
    QFile file(cacheFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    if (object.value(QLatin1String("format")).toInt() != kCacheFormat ||
        object.value(QLatin1String("stamp")).toString().toUtf8() != stamp)
        return false;
    KindTable read;
    for (int i = 0; i < 3; ++i) {
        if (!readTexts(object, kKindKeys[i], *kindList(read, i)))
            return false;
    }
    table = read;
    return true;
}

void writeCache(const QString& cacheFile, const QByteArray& stamp, const KindTable& table)
{
    QJsonObject object;
    object.insert(QLatin1String("format"), kCacheFormat);
    object.insert(QLatin1String("stamp"), QString::fromUtf8(stamp));
    for (int i = 0; i < 3; ++i)
        object.insert(QLatin1String(kKindKeys[i]), QJsonArray::fromStringList(kindList(table, i)));
    if (!QDir().mkpath(QFileInfo(cacheFile).absolutePath()))
        return;
    // Written whole or not at all: a run that stops half way leaves the old file or none.
    QSaveFile file(cacheFile);
    if (file.open(QIODevice::WriteOnly))
        if (file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) >= 0)
            file.commit();
}

} // namespace

QByteArray mimeDatabaseStamp()
{
    QByteArray stamp = "Qt " + QByteArray(qVersion()) + '\n';
    stamp.append(QLocale().uiLanguages().join(QLatin1Char(' ')).toUtf8()).append('\n');
    // Qt reads the shared mime.cache of each data folder and the type files beside it, which
    // update-mime-database writes anew together with the cache; a folder without a cache is
    // read from its packages.
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString mime = dir + QStringLiteral("/mime");
        appendState(stamp, mime + QStringLiteral("/mime.cache"));
        const QString packages = mime + QStringLiteral("/packages");
        appendState(stamp, packages);
        for (const QFileInfo& package : QDir(packages).entryInfoList(
                 QStringList{QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
            appendState(stamp, package.filePath());
    }
    return stamp;
}

KindTable cachedKindTable(const QString& cacheFile, const QByteArray& stamp)
{
    KindTable table;
    if (!cacheFile.isEmpty() && readCache(cacheFile, stamp, table))
        return table;
    table = kindTableFromMimeDatabase();
    if (!cacheFile.isEmpty())
        writeCache(cacheFile, stamp, table);
    return table;
}

QString kindTableCacheFile()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/mime-kinds.json");
}
