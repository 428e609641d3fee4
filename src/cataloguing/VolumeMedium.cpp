/*
 * Records, for each catalogued volume, the medium it was read from (a UUID, a serial and the path
 * inside that medium) in an optional VolumeMedia table, and finds volumes again by that place.
 * RecordVolumeMedium creates the table on first use and replaces the volume's row.
 * StoredVolumeMedium and FindCataloguedVolume both run a single query through forEachVolume, which
 * joins VolumeMedia only when that table exists, so catalogues without it still answer. placeOfRow
 * turns each row into a MediumPlace and falls back to the volume's own serial number when no place
 * was stored.
 */
#include "cataloguing/VolumeMedium.h"

#include "app/DataProvider.h"
#include "metadata/SourceFile.h"
#include "model/ModelSql.h"

#include <QDir>

namespace
{

// The primary key ties each volume to at most one place, and deleting the volume deletes its place
// with it.
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS VolumeMedia ("
    " VolumnID INTEGER PRIMARY KEY REFERENCES Volumns(VolumnID) ON DELETE CASCADE,"
    " Uuid TEXT,"
    " Serial TEXT,"
    " PathInMedium TEXT)";
const char* const kHasTable =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'VolumeMedia'";
// Replaces any earlier row of the same volume, so recording again overwrites the stored place.
const char* const kRecord =
    "INSERT OR REPLACE INTO VolumeMedia (VolumnID, Uuid, Serial, PathInMedium) VALUES (?, ?, ?, ?)";
// The same volume ID is bound to both placeholders: 0 selects every volume, and any other value
// selects only that one. Because of the left join, columns 5 to 8 are NULL for a volume with no
// stored place.
const char* const kVolumnsWithPlaces =
    "SELECT v.VolumnID, v.VolumnName, v.SerialNumber, v.Path, c.[Name], m.VolumnID, m.Uuid, "
    "m.Serial, m.PathInMedium FROM Volumns v LEFT JOIN Categories c ON c.CategoryID = v.CategoryID "
    "LEFT JOIN VolumeMedia m ON m.VolumnID = v.VolumnID WHERE ? = 0 OR v.VolumnID = ? "
    "ORDER BY v.VolumnID";
// Has the same column layout as the query above, with the place columns always NULL, for
// catalogues that lack the VolumeMedia table.
const char* const kVolumnsOnly =
    "SELECT v.VolumnID, v.VolumnName, v.SerialNumber, v.Path, c.[Name], NULL, NULL, NULL, NULL "
    "FROM Volumns v LEFT JOIN Categories c ON c.CategoryID = v.CategoryID "
    "WHERE ? = 0 OR v.VolumnID = ? ORDER BY v.VolumnID";

bool hasMediaTable(DBConnection& connection)
{
    return QueryValue(connection, QLatin1String(kHasTable)).toLongLong() > 0;
}

// Column 0..8 of the queries above: the volume and the place it was catalogued from.
MediumPlace placeOfRow(const SqlQuery& row)
{
    MediumPlace place;
    // Column 5 is the joined VolumeMedia key, which is non-null only when a place row exists for
    // the volume.
    if (!row.isNull(5)) {
        place.uuid = row.text(6);
        place.serial = row.text(7);
        place.pathInMedium = row.text(8);
        return place;
    }
    // Catalogued before places were recorded: a serial number was only ever read for a
    // medium's root.
    place.serial = row.text(2);
    // Example: a stored serial "ABC" gives the place {serial ABC, path "/"}, while an empty serial
    // also leaves the path empty.
    if (!place.serial.isEmpty())
        place.pathInMedium = QStringLiteral("/");
    return place;
}

template <typename Visit> void forEachVolume(DBConnection& connection, qint64 volumnID, Visit visit)
{
    const char* sql = hasMediaTable(connection) ? kVolumnsWithPlaces : kVolumnsOnly;
    SqlQuery row(connection, QLatin1String(sql), {volumnID, volumnID});
    while (row.next())
        visit(row);
}

QString cleanPath(const QString& path)
{
    return QDir::cleanPath(path);
}

} // namespace

void RecordVolumeMedium(DBConnection& connection, qint64 volumnID, const MediumPlace& place)
{
    // An unidentified place or a volume ID of 0 records nothing and does not create the table.
    if (!place.identified() || volumnID == 0)
        return;
    connection.exec(QLatin1String(kCreateTable));
    connection.exec(QLatin1String(kRecord),
                    {volumnID, textParam(place.uuid), textParam(place.serial),
                     textParam(fileNameText(place.pathInMedium))});
}

MediumPlace StoredVolumeMedium(DBConnection& connection, qint64 volumnID)
{
    MediumPlace place;
    if (volumnID == 0)
        return place;
    // A nonzero ID matches at most one row; when none matches, the default place is returned.
    forEachVolume(connection, volumnID, [&](const SqlQuery& row) { place = placeOfRow(row); });
    return place;
}

CataloguedVolume FindCataloguedVolume(DBConnection& connection, const QString& path,
                                      const MediumPlace& place)
{
    CataloguedVolume found;
    // Stored paths write the bytes of names that are not UTF-8 as \xHH.
    const QString here = fileNameText(cleanPath(path));
    const QString hereInMedium = fileNameText(place.pathInMedium);
    forEachVolume(connection, 0, [&](const SqlQuery& row) {
        const MediumPlace stored = placeOfRow(row);
        // When both sides know their medium, a match needs the same medium and the same path
        // inside it; otherwise the cleaned stored volume path is compared with the cleaned given
        // path.
        const bool same = stored.identified() && place.identified()
                              ? sameMedium(stored, place) && stored.pathInMedium == hereInMedium
                              : cleanPath(row.text(3)) == here;
        // Rows arrive in VolumnID order, so when several match, the one with the highest ID is the
        // one returned.
        if (same)
            found = CataloguedVolume{row.int64(0), row.text(1), row.text(4)};
    });
    return found;
}

QString AlreadyCataloguedQuestion(const CataloguedVolume& volumn)
{
    return QStringLiteral("This disc is already catalogued as %1 (category %2). Update it instead?")
        .arg(volumn.name, volumn.category);
}
