#pragma once

#include "app/MountTable.h"

#include <QString>

class DBConnection;

// Which medium, and which place on it, each catalogued volume came from, so that a disc or
// card that is added again is recognised wherever it is mounted now. Kept in a table of its
// own beside Volumns (VolumeMedia, made on first use), one row per volume, removed with it.

// Makes the table, in its current columns, unless the catalogue has it.
void ensureVolumeMediaTable(DBConnection& connection);

// Records (or replaces) the place of a volume. Places that name no medium are not recorded.
// Throws SqlError.
void recordVolumeMedium(DBConnection& connection, qint64 volumnID, const MediumPlace& place);

// The place a volume was catalogued from. A volume catalogued before places were recorded
// has its serial number, and lay at its medium's root when it has one.
MediumPlace storedVolumeMedium(DBConnection& connection, qint64 volumnID);

// A catalogued volume found for a place.
struct CataloguedVolume {
    qint64 id = 0; // 0: none
    QString name;
    QString category;
};

// The volume catalogued from the same place on the same medium as `path` (at `place`): the
// same UUID, or serial, and the same path on the medium. Where either side's medium cannot
// be told apart, the same path on this system. The latest such volume; none when there is
// no such volume.
CataloguedVolume findCataloguedVolume(DBConnection& connection, const QString& path,
                                      const MediumPlace& place);

// Why the medium now at `root` (at `here`) is not the one the volume NAME was catalogued
// from (at `stored`), so that updating would take its files for deleted: another medium; an
// empty mount point where the medium was mounted; another device or filesystem type (where
// a UUID does not tell the media apart). Empty when nothing says so, as for places stored
// before their mounts were.
QString mediumChangeText(const MediumPlace& stored, const MediumPlace& here, const QString& root,
                         const QString& volumnName);

// "This disc is already catalogued as NAME (category CATEGORY). Update it instead?"
QString alreadyCataloguedQuestion(const CataloguedVolume& volumn);
