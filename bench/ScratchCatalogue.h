#pragma once

// The catalogue the scan benchmarks write into: a fresh one in a temporary home, with the
// one category a new volume goes to.

#include "BenchSupport.h"

#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "cataloguing/AddVolume.h"
#include "model/Manage_Objects.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

namespace bench
{

// Makes `homePath` the process's home and opens a new catalogue there on `db`: a file in the
// home, or with `server` (a postgresql:// location of a throwaway database, such as
// scripts/pg-test-server.sh makes) that database, emptied first.
inline void openScratchCatalogue(DBConnection& db, const QString& homePath,
                                 const QString& server = QString())
{
    AppHome::setDir(homePath);
    if (server.isEmpty()) {
        db.open(homePath + QStringLiteral("/Data.mdb"), DBConnection::OpenMode::CreateIfMissing);
    } else {
        db.open(server);
        db.exec(QStringLiteral("DROP SCHEMA public CASCADE; CREATE SCHEMA public;"));
    }
    createCatalogue(db);
    db.exec(QStringLiteral("INSERT INTO Categories (\"Name\", ImageIndex) VALUES ('bench', 3)"));
}

// A new volume of the scratch catalogue for the tree at `root`, as Add Volumn fills it in.
inline void prepareScratchVolume(TVolumn& volumn, const QString& root)
{
    readVolumeMedium(volumn, root);
    volumn.CategoryID = 1;
}

// Catalogues the tree at `root` as a new volume of a scratch catalogue with `settings`; the
// time covers the scan alone. `files`, when given, gets the number of files catalogued.
// With `server` the catalogue is that database's (openScratchCatalogue).
inline Timing timeAddVolume(const QString& root, const ScanSettings& settings, int* files = nullptr,
                            const QString& server = QString())
{
    QTemporaryDir home;
    DBConnection db;
    openScratchCatalogue(db, home.path(), server);
    TVolumn volumn(db);
    prepareScratchVolume(volumn, root);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    AddVolumeJob job(db, volumn, settings);
    job.start();
    const AddVolumeResult result = job.finish();
    if (files)
        *files = result.counts.files;
    return {seconds(timer), cpuSeconds() - cpuBefore};
}

} // namespace bench
