// Search by name pattern over a catalogue of 1,000,000 files: time to the first row and to
// the last, for patterns of several shapes. Wall-clock times and the process's CPU time
// are both printed: on a busy machine the second is the steadier figure.
//
//   bench_search [CATALOGUE]   (built once into CATALOGUE, default a temporary file)
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "search/Manage_Search.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace
{

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 1000;

// One volume of 1000 folders with 1000 files each. Every tenth file is a "holiday" picture
// (100,000 in all, spread over the whole table); every hundredth name starts with a
// non-ASCII letter; the last folder holds the only "zebra" files.
void buildCatalogue(DBConnection& db)
{
    QElapsedTimer timer;
    timer.start();
    CreateCatalogue(db);
    Transaction transaction(db);
    db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES (1, 0, 'Archive')");
    const QString info = QStringLiteral("Canon EOS 5D 1/125s f/8.0 ISO100 24mm 4368 x 2912");
    const QString extra = QStringLiteral(
        "Camera: Canon EOS 5D\r\nExposure: 1/125s\r\nAperture: f/8.0\r\nISO: 100\r\n"
        "Focal length: 24mm\r\nFlash: Off\r\nMetering: Evaluative\r\nWhite balance: Auto\r\n"
        "Dimensions: 4368 x 2912\r\nDate: 2005:06:15 12:00:00\r\nLens: EF24-105mm f/4L IS USM");
    qint64 fileNumber = 0;
    for (int folder = 1; folder <= kFolders; ++folder) {
        db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName, Path) "
                "VALUES (?, 1, 0, ?, ?)",
                {folder, QStringLiteral("Folder %1").arg(folder),
                 QStringLiteral("/media/archive/Folder %1/").arg(folder)});
        for (int i = 0; i < kFilesPerFolder; ++i, ++fileNumber) {
            QString name;
            if (folder == kFolders && i < 100)
                name = QStringLiteral("zebra_%1.jpg").arg(i);
            else if (fileNumber % 10 == 0)
                name = QStringLiteral("Holiday_%1.JPG").arg(fileNumber, 7, 10, QLatin1Char('0'));
            else if (fileNumber % 100 == 1)
                name = QStringLiteral("Ärger_%1.jpg").arg(fileNumber, 7, 10, QLatin1Char('0'));
            else
                name = QStringLiteral("IMG_%1.jpg").arg(fileNumber, 7, 10, QLatin1Char('0'));
            db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                    "Description, FileType, FileInfo, ExtraInfo) "
                    "VALUES (1, ?, ?, ?, ?, NULL, 'JPEG image', ?, ?)",
                    {folder, 1000000 + fileNumber % 5000000, name,
                     QStringLiteral("2005-06-15 12:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                     info, extra});
        }
    }
    transaction.commit();
    std::printf("built %lld files in %.1f s\n", fileNumber, timer.elapsed() / 1000.0);
}

void measure(DBConnection& db, const char* pattern)
{
    TSearch search(db);
    search.SetFileName(QString::fromUtf8(pattern));
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    std::unique_ptr<SqlQuery> rows = search.Execute();
    double first = -1;
    qint64 count = 0;
    while (rows->next()) {
        if (count == 0)
            first = timer.nsecsElapsed() / 1e9;
        rows->text(2); // read each name, as the list does
        ++count;
    }
    const double all = timer.nsecsElapsed() / 1e9;
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("%-18s %8lld rows   first row %.4f s   all rows %.3f s (cpu %.3f s)\n", pattern,
                count, first, all, cpu);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("Bench.mdb"));
    DBConnection db;
    const bool exists = QFileInfo::exists(path);
    db.open(path, DBConnection::OpenMode::CreateIfMissing);
    if (!exists)
        buildCatalogue(db);
    EnsureCatalogueIndexes(db);
    QElapsedTimer indexTimer;
    indexTimer.start();
    ensureSearchIndex(db); // made once per catalogue; a no-op when it is there
    std::printf("name index ready in %.2f s\n", indexTimer.elapsed() / 1000.0);

    std::printf("catalogue %s (%.0f MB)\n", qPrintable(path), QFileInfo(path).size() / 1048576.0);
    for (const char* pattern : {"holiday*", "*day*", "*0.jpg", "ärger*", "*ärger*", "zebra*",
                                "*zebra*", "IMG_0123456.jpg", "*"}) {
        measure(db, pattern);
    }
    measure(db, "holiday*"); // again, with the catalogue in the cache
    return 0;
}
