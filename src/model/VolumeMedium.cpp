/*
 * Records and reads which medium, and which place on it, each catalogued volume was read from, in
 * the VolumeMedia table beside Volumns. recordVolumeMedium makes the table and adds any columns an
 * older catalogue lacks, then writes one row per volume. The readers instead fit their query to
 * the columns present, through forEachVolume, and turn each row into a MediumPlace with
 * placeOfRow. findCataloguedVolume compares a place with every volume's place, and
 * mediumChangeText compares a stored place with the current one to say why an update would be
 * wrong.
 */
#include "model/VolumeMedium.h"

#include "app/DataProvider.h"
#include "metadata/SourceFile.h"
#include "model/ModelSql.h"

#include <QDir>

namespace
{

// How the volume's root was mounted came later (MountRoot NULL: not recorded), and the
// filesystem's label after it; catalogues made before either gain the columns when they
// next record a place.
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS VolumeMedia ("
    " VolumnID INTEGER PRIMARY KEY REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " Uuid TEXT,"
    " Serial TEXT,"
    " PathInMedium TEXT,"
    " MountRoot INTEGER,"
    " Device TEXT,"
    " FsType TEXT,"
    " Label TEXT)";
// These three are added together to a table made before mounts were recorded, so hasMountColumns
// tests for FsType alone.
const char* const kMountColumns[] = {"MountRoot INTEGER", "Device TEXT", "FsType TEXT"};
const char* const kLabelColumn = "Label TEXT";
const char* const kRecord =
    "INSERT INTO VolumeMedia (VolumnID, Uuid, Serial, PathInMedium, MountRoot, Device, FsType, "
    "Label) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (VolumnID) DO UPDATE SET "
    "Uuid = excluded.Uuid, Serial = excluded.Serial, PathInMedium = excluded.PathInMedium, "
    "MountRoot = excluded.MountRoot, Device = excluded.Device, FsType = excluded.FsType, "
    "Label = excluded.Label";
// forEachVolume fills %1 and %2 with the place columns this catalogue has, or with NULLs, so every
// row has 13 columns. The volume key is bound twice: 0 reads every volume, and any other key reads
// only that one.
const char* const kVolumnsWithPlaces =
    "SELECT v.VolumnID, v.VolumnName, v.SerialNumber, v.Path, c.\"Name\", m.VolumnID, m.Uuid, "
    "m.Serial, m.PathInMedium, %1, %2 FROM Volumns v LEFT JOIN Categories c ON c.CategoryID = "
    "v.CategoryID LEFT JOIN VolumeMedia m ON m.VolumnID = v.VolumnID WHERE ? = 0 OR v.VolumnID = ? "
    "ORDER BY v.VolumnID";
// Used when VolumeMedia does not exist; it gives the same 13 columns with the place ones NULL, so
// placeOfRow reads the same indexes.
const char* const kVolumnsOnly =
    "SELECT v.VolumnID, v.VolumnName, v.SerialNumber, v.Path, c.\"Name\", NULL, NULL, NULL, NULL, "
    "NULL, NULL, NULL, NULL FROM Volumns v LEFT JOIN Categories c ON c.CategoryID = v.CategoryID "
    "WHERE ? = 0 OR v.VolumnID = ? ORDER BY v.VolumnID";

bool hasMediaTable(DBConnection& connection)
{
    return connection.hasTable(QStringLiteral("VolumeMedia"));
}

bool hasMountColumns(DBConnection& connection)
{
    return connection.hasColumn(QStringLiteral("VolumeMedia"), QStringLiteral("FsType"));
}

bool hasLabelColumn(DBConnection& connection)
{
    return connection.hasColumn(QStringLiteral("VolumeMedia"), QStringLiteral("Label"));
}

// Column 0..12 of the queries above: the volume and the place it was catalogued from.
MediumPlace placeOfRow(const SqlQuery& row)
{
    MediumPlace place;
    // Column 5 is the joined VolumeMedia key, which is NULL when the volume has no row there.
    if (!row.isNull(5)) {
        place.uuid = row.text(6);
        place.serial = row.text(7);
        place.pathInMedium = row.text(8);
        // A NULL MountRoot marks the mount as unknown, whatever mountRoot then holds.
        place.mountKnown = !row.isNull(9);
        place.mountRoot = row.int64(9) != 0;
        place.device = row.text(10);
        place.fsType = row.text(11);
        place.label = row.text(12);
        return place;
    }
    // Catalogued before places were recorded: a serial number was only ever read for a
    // medium's root.
    place.serial = row.text(2);
    if (!place.serial.isEmpty())
        place.pathInMedium = QStringLiteral("/");
    return place;
}

template <typename Visit> void forEachVolume(DBConnection& connection, qint64 volumnID, Visit visit)
{
    // The query starts without places and switches to the joined one only when the table exists; a
    // column the table lacks is read as NULL.
    QString sql = QLatin1String(kVolumnsOnly);
    if (hasMediaTable(connection))
        sql = QLatin1String(kVolumnsWithPlaces)
                  .arg(QLatin1String(hasMountColumns(connection) ? "m.MountRoot, m.Device, m.FsType"
                                                                 : "NULL, NULL, NULL"),
                       QLatin1String(hasLabelColumn(connection) ? "m.Label" : "NULL"));
    SqlQuery row(connection, sql, {volumnID, volumnID});
    while (row.next())
        visit(row);
}

// Drops doubled separators, "." and ".." steps and a trailing separator, so "/media/disc/" and
// "/media//disc" compare equal.
QString cleanPath(const QString& path)
{
    return QDir::cleanPath(path);
}

} // namespace

void ensureVolumeMediaTable(DBConnection& connection)
{
    connection.exec(QLatin1String(kCreateTable));
}

void recordVolumeMedium(DBConnection& connection, qint64 volumnID, const MediumPlace& place)
{
    // Nothing is stored when the place names neither a medium nor a mount, or when there is no
    // volume (key 0).
    if ((!place.identified() && !place.mountKnown) || volumnID == 0)
        return;
    // The table must exist before its columns are checked; on an older catalogue the missing
    // columns are then added so that kRecord's column list fits.
    connection.exec(QLatin1String(kCreateTable));
    if (!hasMountColumns(connection)) {
        for (const char* column : kMountColumns)
            connection.exec(QStringLiteral("ALTER TABLE VolumeMedia ADD COLUMN ") +
                            QLatin1String(column));
    }
    if (!hasLabelColumn(connection))
        connection.exec(QStringLiteral("ALTER TABLE VolumeMedia ADD COLUMN ") +
                        QLatin1String(kLabelColumn));
    // MountRoot stores 1 or 0, or NULL when the mount is unknown, which placeOfRow reads back as
    // an unknown mount.
    connection.exec(QLatin1String(kRecord),
                    {volumnID, textParam(place.uuid), textParam(place.serial),
                     textParam(fileNameText(place.pathInMedium)),
                     place.mountKnown ? QVariant(int(place.mountRoot)) : QVariant(),
                     textParam(place.device), textParam(place.fsType), textParam(place.label)});
}

MediumPlace storedVolumeMedium(DBConnection& connection, qint64 volumnID)
{
    MediumPlace place;
    // Key 0 would make the query read every volume, so the empty place is returned without a
    // query.
    if (volumnID == 0)
        return place;
    // Only this volume's row is read; when there is no such row, the place stays empty.
    forEachVolume(connection, volumnID, [&](const SqlQuery& row) { place = placeOfRow(row); });
    return place;
}

CataloguedVolume findCataloguedVolume(DBConnection& connection, const QString& path,
                                      const MediumPlace& place)
{
    CataloguedVolume found;
    // Stored paths write the bytes of names that are not UTF-8 as \xHH.
    const QString here = fileNameText(cleanPath(path));
    const QString hereInMedium = fileNameText(place.pathInMedium);
    // Rows come in ascending key order and each match overwrites found, so the matching volume
    // with the highest key is returned.
    forEachVolume(connection, 0, [&](const SqlQuery& row) {
        const MediumPlace stored = placeOfRow(row);
        // When both media are identified, the medium and the path on it decide; otherwise only the
        // cleaned path on this system decides.
        const bool same = stored.identified() && place.identified()
                              ? sameMedium(stored, place) && stored.pathInMedium == hereInMedium
                              : cleanPath(row.text(3)) == here;
        if (same)
            found = CataloguedVolume{row.int64(0), row.text(1), row.text(4)};
    });
    return found;
}

QString mediumChangeText(const MediumPlace& stored, const MediumPlace& here, const QString& root,
                         const QString& volumnName)
{
    const bool bothIdentified = stored.identified() && here.identified();
    if (bothIdentified && !sameMedium(stored, here))
        return QStringLiteral("The disc at %1 is not the one catalogued as %2.")
            .arg(root, volumnName);
    // Without a recorded mount on both sides, the remaining checks have nothing to compare.
    if (!stored.mountKnown || !here.mountKnown)
        return QString();
    if (stored.mountRoot && !here.mountRoot)
        return QStringLiteral("Nothing is mounted at %1 now: %2 was catalogued from the %3 "
                              "filesystem %4 mounted there.")
            .arg(root, volumnName, stored.fsType, stored.device);
    // One medium's device name may change from one mount to the next.
    if (bothIdentified)
        return QString();
    // Reached only when at least one medium is not identified; for example, stored vfat and
    // current ext4 give this text before the devices are compared.
    if (stored.fsType != here.fsType)
        return QStringLiteral("%1 is now on a %2 filesystem: %3 was catalogued from a %4 "
                              "filesystem.")
            .arg(root, here.fsType, volumnName, stored.fsType);
    if (stored.device != here.device)
        return QStringLiteral("%1 is now on %2: %3 was catalogued from %4.")
            .arg(root, here.device, volumnName, stored.device);
    return QString();
}

QString alreadyCataloguedQuestion(const CataloguedVolume& volumn)
{
    return QStringLiteral("This disc is already catalogued as %1 (category %2). Update it instead?")
        .arg(volumn.name, volumn.category);
}
