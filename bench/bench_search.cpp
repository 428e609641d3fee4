// Search by name pattern over a catalogue of 1,000,000 files: time to the first row and to
// the last, for patterns of several shapes. Then `pixlore-cli search` writing its rows (text
// and --json) beside sqlite3 selecting the same columns with the volume and folder, for
// 100,000 and 1,000,000 rows. Wall-clock times and CPU times are both printed: on a busy
// machine the second is the steadier figure.
//
//   bench_search [CATALOGUE] [PIXLORE_CLI]
//       CATALOGUE: built once, default <cache>/search-home/Data/Data.mdb; the command line's
//       figures need it at Data/Data.mdb of a home and PIXLORE_CLI (default: beside this
//       program's folder, ../bin/pixlore-cli).
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "search/Manage_Search.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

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
    createCatalogue(db);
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
    FileRows rows = search.Execute();
    double first = -1;
    qint64 count = 0;
    while (rows.next()) {
        if (count == 0)
            first = timer.nsecsElapsed() / 1e9;
        rows.name(); // read each name, as the list does
        ++count;
    }
    const double all = timer.nsecsElapsed() / 1e9;
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("%-18s %8lld rows   first row %.4f s   all rows %.3f s (cpu %.3f s)\n", pattern,
                count, first, all, cpu);
}

struct Run {
    double wall = 0;
    double cpu = 0;
    double first = -1; // seconds to the first output line, when asked for
};

// Runs a program with its output thrown away (or, with `firstLine`, read until the first
// line arrives and then thrown away as it comes); its wall and CPU seconds.
Run runProgram(const QString& program, const QStringList& args, bool firstLine)
{
    const double cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    Run run;
    if (!firstLine)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (firstLine) {
        while (run.first < 0 && process.waitForReadyRead(-1)) {
            if (process.readAllStandardOutput().contains('\n'))
                run.first = bench::seconds(timer);
        }
        while (process.waitForReadyRead(-1))
            process.readAllStandardOutput();
    }
    process.waitForFinished(-1);
    run.wall = bench::seconds(timer);
    run.cpu = bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return run;
}

Run medianRun(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    return runs[runs.size() / 2];
}

// The search command against sqlite3 for one name pattern, three runs each, alternating.
void compareOutput(const QString& cli, const QString& home, const QString& catalogue,
                   const char* pattern, const char* likePattern)
{
    const QString sql =
        QStringLiteral("SELECT f.FileName,f.[Size],f.DateModified,f.FileType,v.VolumnName,"
                       "d.FolderName FROM Files f JOIN Volumns v ON v.VolumnID=f.VolumnID "
                       "LEFT JOIN Folders d ON d.FolderID=f.FolderID WHERE f.FileName LIKE '%1'")
            .arg(QLatin1String(likePattern));
    std::vector<Run> sqlite, text, json;
    for (int i = 0; i < 3; ++i) {
        sqlite.push_back(runProgram(QStringLiteral("sqlite3"), {catalogue, sql}, false));
        text.push_back(runProgram(cli, {"--home", home, "search", "--name", pattern}, true));
        json.push_back(
            runProgram(cli, {"--home", home, "search", "--name", pattern, "--json"}, false));
    }
    const Run s = medianRun(sqlite), t = medianRun(text), j = medianRun(json);
    std::printf("%-10s sqlite3 %.3f s (cpu %.3f)   search %.3f s (cpu %.3f, first row %.3f s)  "
                "%.2fx   --json %.3f s (cpu %.3f)  %.2fx   (goal: at most 2x)\n",
                pattern, s.wall, s.cpu, t.wall, t.cpu, t.first, t.wall / s.wall, j.wall, j.cpu,
                j.wall / s.wall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1
                             ? QString::fromLocal8Bit(argv[1])
                             : bench::cacheDir() + QStringLiteral("/search-home/Data/Data.mdb");
    QDir().mkpath(QFileInfo(path).absolutePath());
    DBConnection db;
    const bool exists = QFileInfo::exists(path);
    db.open(path, DBConnection::OpenMode::CreateIfMissing);
    if (!exists)
        buildCatalogue(db);
    ensureCatalogueIndexes(db);
    QElapsedTimer indexTimer;
    indexTimer.start();
    ensureFileNameIndex(db); // made once per catalogue; a no-op when it is there
    std::printf("name index ready in %.2f s\n", indexTimer.elapsed() / 1000.0);

    std::printf("catalogue %s (%.0f MB)\n", qPrintable(path), QFileInfo(path).size() / 1048576.0);
    for (const char* pattern : {"holiday*", "*day*", "*0.jpg", "ärger*", "*ärger*", "zebra*",
                                "*zebra*", "IMG_0123456.jpg", "*"}) {
        measure(db, pattern);
    }
    measure(db, "holiday*"); // again, with the catalogue in the cache
    db.close();

    const QString cli =
        argc > 2 ? QString::fromLocal8Bit(argv[2])
                 : QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/pixlore-cli");
    const QString home = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    if (QFileInfo(path).fileName() != QLatin1String("Data.mdb") || !QFileInfo(cli).isExecutable() ||
        QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        std::printf("search output: skipped (needs the catalogue at HOME/Data/Data.mdb, %s and "
                    "sqlite3)\n",
                    qPrintable(cli));
        return 0;
    }
    std::printf("search output to /dev/null, medians of 3 (home %s):\n", qPrintable(home));
    compareOutput(cli, home, path, "holiday*", "holiday%");
    compareOutput(cli, home, path, "*", "%");
    return 0;
}
