#pragma once

// The synthetic catalogue of 1,000,000 files that the benchmarks open: 100,000 folders across
// 50 volumes in 10 categories, written straight with SQL, built once into the benchmarks'
// cache folder and reused.

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "model/CatalogueCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTextStream>

namespace bench
{

inline constexpr int kCategories = 10; // 5 top-level, each with one subcategory
inline constexpr int kVolumns = 50;
inline constexpr int kFoldersPerVolumn = 2000;
inline constexpr int kFolders = kVolumns * kFoldersPerVolumn;
inline constexpr int kRootFiles = 1000;
inline constexpr int kFiles = 1000000;

inline bool isComplete(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    try {
        DBConnection connection;
        connection.open(path);
        return QueryValue(connection, QStringLiteral("SELECT COUNT(*) FROM Files")).toInt() ==
                   kFiles &&
               QueryValue(connection, QStringLiteral("SELECT COUNT(*) FROM Folders")).toInt() ==
                   kFolders;
    } catch (const SqlError&) {
        return false;
    }
}

// Three levels per volume: 10 top-level folders, 100 below them, 1,890 below those; files
// spread evenly over the folders, 20 in each volume's root.
inline const char* const kFillSql = R"(
INSERT INTO Categories(CategoryID, ParentCategoryID, [Name], ImageIndex)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
    SELECT i + 1, CASE WHEN i < 5 THEN 0 ELSE i - 4 END,
           CASE WHEN i < 5 THEN 'Collection ' ELSE 'Archive ' END || (i % 5 + 1), i % 4
    FROM n;
INSERT INTO Volumns(VolumnID, CategoryID, VolumnName, [Type], SerialNumber, Path, Description)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49)
    SELECT i + 1, i % 10 + 1, printf('Disc %03d', i + 1), 'CD-ROM Drive',
           printf('%04X-%04X', i * 37, i * 91), printf('/media/disc%03d/', i + 1),
           'Pictures of the year ' || (1990 + i)
    FROM n;
INSERT INTO Folders(FolderID, VolumnID, ParentFolderID, FolderName, Path, DateModified,
                    Description)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
    SELECT i + 1, i / 2000 + 1,
           CASE WHEN i % 2000 < 10 THEN 0
                WHEN i % 2000 < 110 THEN (i / 2000) * 2000 + (i % 2000 - 10) / 10 + 1
                ELSE (i / 2000) * 2000 + 10 + (i % 2000 - 110) % 100 + 1 END,
           printf('%s %04d', CASE i % 3 WHEN 0 THEN 'Holiday' WHEN 1 THEN 'Family'
                                        ELSE 'Garden' END, i % 2000),
           printf('/media/disc%03d/', i / 2000 + 1),
           printf('2004-%02d-%02d 12:%02d:%02d', i % 12 + 1, i % 28 + 1, i % 60, i % 30 * 2),
           CASE WHEN i % 50 = 0 THEN 'Described folder ' || i END
    FROM n;
INSERT INTO Files(FileID, VolumnID, FolderID, [Size], FileName, DateModified, [Description],
                  FileType, FileInfo, ExtraInfo)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)
    SELECT i + 1,
           CASE WHEN i < 1000 THEN i % 50 + 1 ELSE ((i - 1000) % 100000) / 2000 + 1 END,
           CASE WHEN i < 1000 THEN 0 ELSE (i - 1000) % 100000 + 1 END,
           (i * 7919) % 6000000 + 1024,
           printf('IMG_%06d.JPG', i),
           printf('2005-%02d-%02d 10:%02d:%02d', i % 12 + 1, i % 28 + 1, i % 60, i % 30 * 2),
           '', 'JPEG image',
           printf('Dimensions: 3008 x 2000 Make: NIKON CORPORATION Model: NIKON D70 %d', i),
           printf('Camera: NIKON D70' || char(13, 10) || 'Exposure: 1/%d s' || char(13, 10) ||
                  'Aperture: f/%d.0' || char(13, 10) || 'ISO: %d' || char(13, 10) ||
                  'Focal length: %d mm' || char(13, 10) || 'Date: 2005:03:01 10:20:30',
                  i % 1000 + 1, i % 16 + 2, (i % 4 + 1) * 200, i % 200 + 18)
    FROM n;
)";

inline void build(const QString& path)
{
    QTextStream err(stderr);
    err << "Building the synthetic catalogue in " << path << " (once)...\n";
    err.flush();
    QElapsedTimer timer;
    timer.start();
    const QString partial = path + QStringLiteral(".part");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(partial + QLatin1String(suffix));
    {
        DBConnection connection;
        connection.open(partial, DBConnection::OpenMode::CreateIfMissing);
        createCatalogue(connection);
        connection.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        connection.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        connection.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        connection.exec(QStringLiteral("BEGIN"));
        connection.exec(QLatin1String(kFillSql));
        connection.exec(QStringLiteral("COMMIT"));
        connection.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    QFile::rename(partial, path);
    err << QStringLiteral("Built in %1 s, %2 MB.\n")
               .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
               .arg(QFileInfo(path).size() / 1048576.0, 0, 'f', 0);
}

// Content digests for every file. Every tenth file is one of 40,000 groups of copies (two
// or three files each, across volumes; the files of a group get its size, from 1 KiB up);
// the files of every second group also have their full digest, the others only the fast
// one ("probably identical"). Every other file has a digest of its own.
inline const char* const kDigestsSql = R"(
UPDATE Files SET "Size" = 1024 * ((FileID / 10) % 40000 + 1) WHERE FileID % 10 = 0;
DELETE FROM FileDigests;
INSERT INTO FileDigests (FileID, "Size", Fast, Full)
    SELECT FileID, "Size",
           CAST(CASE WHEN FileID % 10 = 0 THEN printf('copy%012d', (FileID / 10) % 40000)
                     ELSE printf('file%012d', FileID) END AS BLOB),
           CASE WHEN FileID % 10 = 0 AND (FileID / 10) % 2 = 0 THEN
               CAST(printf('full%012d', (FileID / 10) % 40000) AS BLOB) END
    FROM Files;
)";

inline constexpr int kDuplicateGroups = 40000;

// Adds the digests above to the catalogue open on `connection`, unless it has them.
inline void ensureDigests(DBConnection& connection)
{
    ensureDigestsTable(connection);
    if (QueryValue(connection, QStringLiteral("SELECT count(*) FROM FileDigests")).toInt() ==
        kFiles)
        return;
    QTextStream(stderr) << "Adding content digests to " << connection.path() << " (once)...\n";
    Transaction transaction(connection);
    connection.exec(QLatin1String(kDigestsSql));
    transaction.commit();
}

// The catalogue at `path`, built first when it is missing or incomplete.
inline void ensureSyntheticCatalogue(const QString& path)
{
    if (!isComplete(path))
        build(path);
}

// A benchmark's own catalogue HOME/Data/Data.mdb, made once and then reused: a copy of the
// catalogue `base` (a new empty catalogue when `base` is empty) that `fill` changes. It is
// made under another name and takes its place only when complete, so that a run stopped
// half-way leaves nothing to be taken for it. `what` names it in the progress line.
template <typename Fill>
QString preparedCatalogue(const QString& home, const QString& base, const char* what, Fill fill)
{
    const QString path = home + QStringLiteral("/Data/Data.mdb");
    if (QFileInfo::exists(path))
        return path;
    QTextStream(stderr) << "Preparing " << what << " in " << path << " (once)...\n";
    QDir().mkpath(home + QStringLiteral("/Data"));
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    if (!base.isEmpty() && !QFile::copy(base, partial))
        qFatal("Cannot copy %s", qPrintable(base));
    {
        DBConnection db;
        db.open(partial, DBConnection::OpenMode::CreateIfMissing);
        if (base.isEmpty())
            createCatalogue(db);
        fill(db);
    }
    QFile::rename(partial, path);
    return path;
}

// The rows of each catalogue table of `connection`, by table (0 for a table it lacks).
inline QList<qint64> tableRows(DBConnection& connection)
{
    QList<qint64> rows;
    for (const QString& table : catalogueTables()) {
        rows << (connection.hasTable(table)
                     ? QueryValue(connection, QStringLiteral("SELECT count(*) FROM %1").arg(table))
                           .toLongLong()
                     : 0);
    }
    return rows;
}

// The catalogue file `file` copied into the database at `server` (a postgresql:// location
// of a database the benchmark may empty), unless that holds as many rows in every table.
inline void ensureCopyOnServer(const QString& file, const QString& server)
{
    DBConnection source;
    source.open(file);
    DBConnection db;
    db.open(server);
    if (tableRows(db) == tableRows(source))
        return;
    QTextStream err(stderr);
    err << "Copying " << file << " into " << server << " (once)...\n";
    err.flush();
    QElapsedTimer timer;
    timer.start();
    db.exec(QStringLiteral("DROP SCHEMA public CASCADE; CREATE SCHEMA public;"));
    createCatalogue(db);
    copyCatalogueRows(source, db);
    db.exec(QStringLiteral("ANALYZE"));
    err << QStringLiteral("Copied in %1 s.\n").arg(timer.elapsed() / 1000.0, 0, 'f', 1);
}

} // namespace bench
