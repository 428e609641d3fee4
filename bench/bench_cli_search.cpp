// `pixlore-cli search` on the synthetic catalogue of 1,000,000 files in 100,000 folders
// three levels deep across 50 volumes, with typed facts added to its files:
//   - all rows, and a name prefix that matches 100,000 rows, written to /dev/null, beside
//     sqlite3 selecting the same columns with the volume's name and the folder's full path
//     (made by a recursive query);
//   - the time to the first row of searches on facts, in this process (TSearch) and through
//     pixlore-cli (whose start is part of it).
// Medians of three alternating runs; wall-clock and CPU times (on a busy machine the second
// is the steadier figure).
//
//   - the program's own start (--version), which every one of those times includes.
// The load average is printed before and after: on a shared machine the wall-clock times
// follow it.
//
//   bench_cli_search [--facts-only] [--before OLD_PIXLORE_CLI] [PIXLORE_CLI]
//   bench_cli_search --server LOCATION [PIXLORE_CLI]
//   (default: ../bin/pixlore-cli beside this program; --facts-only leaves out the all-rows and
//   prefix comparisons; --before times an older build's start and first rows beside it, run
//   for run in turn; --server copies the catalogue into the database at LOCATION, a
//   postgresql:// location of a database of its own, e.g. on the server that
//   scripts/pg-test-server.sh starts, once, and compares the all-rows and prefix searches on
//   it with psql's \copy of the same columns)
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "search/Manage_Search.h"

#include "BenchSupport.h"
#include "SyntheticCatalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace
{

// Facts for every file: one of four cameras, a date taken across 2000-2019, a rating; every
// tenth file has the keyword "holiday"; every hundredth is a song with an artist, an album,
// a title and a duration (and the MP3 type text); every thousandth a video with a position.
// The last hundred files alone have the keyword "zebra" and the artist "Zebra Quartet", so
// that a search for them cannot find its first row early in the table.
const char* const kFactsSql = R"(
UPDATE Files SET FileType = 'MP3 audio' WHERE FileID % 100 = 0;
UPDATE Files SET FileType = 'MPEG-4 video' WHERE FileID % 1000 = 7;
INSERT INTO FileFacts (FileID, DateTaken, CameraMake, CameraModel, Width, Height, Rating,
                       Latitude, Longitude, Duration, Artist, Album, Title)
    SELECT FileID,
           CASE WHEN FileID % 100 <> 0 THEN
               printf('%04d-%02d-%02d 10:%02d:00', 2000 + FileID % 20, FileID % 12 + 1,
                      FileID % 28 + 1, FileID % 60) END,
           CASE WHEN FileID % 100 <> 0 THEN
               CASE FileID % 4 WHEN 0 THEN 'NIKON CORPORATION' WHEN 1 THEN 'Canon'
                               WHEN 2 THEN 'FUJIFILM' ELSE 'SONY' END END,
           CASE WHEN FileID % 100 <> 0 THEN
               CASE FileID % 4 WHEN 0 THEN 'NIKON D70' WHEN 1 THEN 'Canon EOS 5D'
                               WHEN 2 THEN 'X-T2' ELSE 'ILCE-7M3' END END,
           3008, 2000,
           CASE WHEN FileID % 7 < 6 THEN FileID % 6 END,
           CASE WHEN FileID % 1000 = 7 THEN 48.85 END,
           CASE WHEN FileID % 1000 = 7 THEN 2.29 END,
           CASE WHEN FileID % 100 = 0 THEN 120 + FileID % 300
                WHEN FileID % 1000 = 7 THEN 30 END,
           CASE WHEN FileID > 999900 THEN 'Zebra Quartet'
                WHEN FileID % 100 = 0 THEN 'Artist ' || (FileID / 100 % 500) END,
           CASE WHEN FileID % 100 = 0 THEN 'Album ' || (FileID / 100 % 5000) END,
           CASE WHEN FileID % 100 = 0 THEN 'Song ' || FileID END
    FROM Files;
INSERT INTO FileKeywords (FileID, Position, Keyword, Folded)
    SELECT FileID, 0, 'Holiday', 'holiday' FROM Files WHERE FileID % 10 = 0;
INSERT INTO FileKeywords (FileID, Position, Keyword, Folded)
    SELECT FileID, 1, 'Zebra', 'zebra' FROM Files WHERE FileID > 999900;
)";

QString prepareHome(const QString& cache)
{
    const QString base = cache + QStringLiteral("/open-catalogue-1m.mdb");
    bench::ensureSyntheticCatalogue(base);
    const QString home = cache + QStringLiteral("/cli-search-home");
    bench::preparedCatalogue(home, base, "the synthetic catalogue with facts",
                             [](DBConnection& db) {
                                 ensureCatalogueIndexes(db);
                                 db.exec(QStringLiteral("BEGIN"));
                                 db.exec(QLatin1String(kFactsSql));
                                 db.exec(QStringLiteral("COMMIT"));
                                 ensureFileNameIndex(db);
                             });
    return home;
}

void printLoad(const char* when)
{
    std::printf("load average %s: %s\n", when, qPrintable(bench::loadAverage()));
    std::fflush(stdout);
}

struct Run {
    double wall = 0;
    double cpu = 0;
    double first = -1; // seconds to the first output line
};

// Runs a program, reading its output until its first line arrives and throwing the rest away
// as it comes; its wall and CPU seconds.
Run runProgram(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    const double cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessEnvironment(environment);
    Run run;
    process.start(program, args);
    while (process.waitForReadyRead(-1)) {
        const QByteArray chunk = process.readAllStandardOutput();
        if (run.first < 0 && chunk.contains('\n'))
            run.first = bench::seconds(timer);
    }
    process.waitForFinished(-1);
    run.wall = bench::seconds(timer);
    run.cpu = bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return run;
}

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    return runs[runs.size() / 2];
}

// The same columns as `search` prints, with the volume's name and the folder's path.
QString sqliteQuery(const QString& where)
{
    return QStringLiteral(
               "WITH RECURSIVE p(id, path) AS ("
               " SELECT FolderID, FolderName FROM Folders WHERE ParentFolderID = 0"
               " UNION ALL SELECT d.FolderID, p.path || '/' || d.FolderName"
               " FROM Folders d JOIN p ON d.ParentFolderID = p.id)"
               " SELECT f.FileName, f.[Size], f.DateModified, f.FileType, v.VolumnName,"
               " coalesce(p.path, '') FROM Files f LEFT JOIN Volumns v ON v.VolumnID = f.VolumnID"
               " LEFT JOIN p ON p.id = f.FolderID%1")
        .arg(where);
}

void compareOutput(const char* what, const QString& cli, const QString& home,
                   const QString& catalogue, const QStringList& options, const QString& where)
{
    std::vector<Run> sqlite, text, json;
    const QStringList search = QStringList{"--home", home, "search"} + options;
    for (int i = 0; i < 3; ++i) {
        sqlite.push_back(runProgram(QStringLiteral("sqlite3"), {catalogue, sqliteQuery(where)}));
        text.push_back(runProgram(cli, search));
        json.push_back(runProgram(cli, search + QStringList{"--json"}));
    }
    const Run s = median(sqlite), t = median(text), j = median(json);
    std::printf("%-22s sqlite3 %.3f s (cpu %.3f)   search %.3f s (cpu %.3f, first row %.3f s) "
                "%.2fx (cpu %.2fx)   --json %.3f s (cpu %.3f) %.2fx   (goal: at most 1.5x)\n",
                what, s.wall, s.cpu, t.wall, t.cpu, t.first, t.wall / s.wall, t.cpu / s.cpu, j.wall,
                j.cpu, j.wall / s.wall);
    std::fflush(stdout);
}

// The same columns on a server, for psql's \copy: one line, as \copy wants its query.
QString serverQuery(const QString& where)
{
    return QStringLiteral(
               "WITH RECURSIVE p(id, path) AS ("
               " SELECT FolderID, FolderName FROM Folders WHERE ParentFolderID = 0"
               " UNION ALL SELECT d.FolderID, p.path || '/' || d.FolderName"
               " FROM Folders d JOIN p ON d.ParentFolderID = p.id)"
               " SELECT f.FileName, f.\"Size\", f.DateModified, f.FileType, v.VolumnName,"
               " coalesce(p.path, '') FROM Files f LEFT JOIN Volumns v ON v.VolumnID = f.VolumnID"
               " LEFT JOIN p ON p.id = f.FolderID%1")
        .arg(where);
}

// pixlore-cli search on the server's catalogue against psql's \copy of the same rows to its
// standard output, medians of three runs by turns.
void compareServerOutput(const char* what, const QString& cli, const QString& home,
                         const QString& server, const QStringList& options, const QString& where)
{
    std::vector<Run> psql, text, json;
    const QStringList search =
        QStringList{"--home", home, "--catalogue", server, "search"} + options;
    const QStringList copy{"-X", "-q",
                           "-d", server,
                           "-c", QStringLiteral("\\copy (%1) TO STDOUT").arg(serverQuery(where))};
    for (int i = 0; i < 3; ++i) {
        psql.push_back(runProgram(QStringLiteral("psql"), copy));
        text.push_back(runProgram(cli, search));
        json.push_back(runProgram(cli, search + QStringList{"--json"}));
    }
    const Run p = median(psql), t = median(text), j = median(json);
    std::printf("%-22s psql \\copy %.3f s (cpu %.3f)   search %.3f s (cpu %.3f, first row %.3f "
                "s) %.2fx   --json %.3f s (cpu %.3f) %.2fx   (goal: at most 2x)\n",
                what, p.wall, p.cpu, t.wall, t.cpu, t.first, t.wall / p.wall, j.wall, j.cpu,
                j.wall / p.wall);
    std::fflush(stdout);
}

int measureServer(const QString& cli, const QString& home, const QString& catalogue,
                  const QString& server)
{
    if (QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty()) {
        std::printf("needs psql\n");
        return 1;
    }
    bench::ensureCopyOnServer(catalogue, server);
    std::printf("catalogue %s copied into %s, output read through a pipe and dropped, medians "
                "of 3\n",
                qPrintable(catalogue), qPrintable(server));
    // A first run does what a first start does and brings the server's tables into memory.
    runProgram(cli, {"--home", home, "--catalogue", server, "search", "--name", "nothing"});
    printLoad("at the start");
    compareServerOutput("all rows", cli, home, server, {}, QString());
    compareServerOutput("prefix IMG_1* (100,000)", cli, home, server, {"--name", "IMG_1*"},
                        QStringLiteral(" WHERE f.FileName LIKE 'IMG_1%'"));
    printLoad("at the end");
    return 0;
}

struct FactSearch {
    const char* what;
    QStringList options;
    std::function<void(TSearch&)> set;
};

// The time to the first row in this process, and the number of rows.
void firstRow(DBConnection& db, const FactSearch& search, double& first, qint64& rows)
{
    TSearch query(db);
    search.set(query);
    QElapsedTimer timer;
    timer.start();
    FileRows found = query.Execute();
    first = -1;
    rows = 0;
    while (found.next()) {
        if (rows++ == 0)
            first = bench::seconds(timer);
    }
}

// The median of three runs of `program` (and of `before`, when given, in turn with it).
void medianRuns(const QString& program, const QString& before, const QStringList& args, Run& run,
                Run& beforeRun)
{
    std::vector<Run> runs, beforeRuns;
    for (int i = 0; i < 3; ++i) {
        if (!before.isEmpty())
            beforeRuns.push_back(runProgram(before, args));
        runs.push_back(runProgram(program, args));
    }
    run = median(runs);
    if (!before.isEmpty())
        beforeRun = median(beforeRuns);
}

void measureFacts(const QString& cli, const QString& before, const QString& home,
                  const QString& catalogue)
{
    const FactSearch searches[] = {
        {"camera nikon*", {"--camera", "nikon*"}, [](TSearch& s) { s.SetCamera("nikon*"); }},
        {"camera *d70", {"--camera", "*d70"}, [](TSearch& s) { s.SetCamera("*d70"); }},
        {"artist zebra*", {"--artist", "zebra*"}, [](TSearch& s) { s.SetArtist("zebra*"); }},
        {"artist *quartet", {"--artist", "*quartet"}, [](TSearch& s) { s.SetArtist("*quartet"); }},
        {"keyword holiday", {"--keyword", "holiday"}, [](TSearch& s) { s.SetKeyword("holiday"); }},
        {"keyword zebra", {"--keyword", "zebra"}, [](TSearch& s) { s.SetKeyword("zebra"); }},
        {"kind image", {"--kind", "image"}, [](TSearch& s) { s.SetKind(MediaKind::Image); }},
        {"kind music", {"--kind", "music"}, [](TSearch& s) { s.SetKind(MediaKind::Music); }},
        {"kind video", {"--kind", "video"}, [](TSearch& s) { s.SetKind(MediaKind::Video); }},
        {"taken from 2019-12-01",
         {"--taken-from", "2019-12-01"},
         [](TSearch& s) { s.SetTakenFrom(QDateTime(QDate(2019, 12, 1), QTime(0, 0))); }},
        {"rating at least 5",
         {"--rating-at-least", "5"},
         [](TSearch& s) { s.SetRatingAtLeast(5); }},
        {"has position", {"--has-position"}, [](TSearch& s) { s.SetHasPosition(true); }},
    };
    DBConnection db;
    db.open(catalogue);
    std::printf("first row of searches on facts (goal: under 0.050 s):\n");
    for (const FactSearch& search : searches) {
        std::vector<double> firsts;
        qint64 rows = 0;
        for (int i = 0; i < 3; ++i) {
            double first = 0;
            firstRow(db, search, first, rows);
            firsts.push_back(first);
        }
        std::sort(firsts.begin(), firsts.end());
        Run run, beforeRun;
        medianRuns(cli, before, QStringList{"--home", home, "search"} + search.options, run,
                   beforeRun);
        std::printf("  %-22s %8lld rows   in process %.4f s   pixlore-cli %.3f s (all rows %.3f "
                    "s)",
                    search.what, rows, firsts[1], run.first, run.wall);
        if (!before.isEmpty())
            std::printf("   before %.3f s (all rows %.3f s)", beforeRun.first, beforeRun.wall);
        std::printf("\n");
        std::fflush(stdout);
    }
}

} // namespace

// The program's start and exit alone: `pixlore-cli --version`, median of eleven runs (each
// of the older build's in turn with them).
void measureStart(const QString& cli, const QString& before)
{
    std::vector<Run> runs, beforeRuns;
    for (int i = 0; i < 11; ++i) {
        if (!before.isEmpty())
            beforeRuns.push_back(runProgram(before, {"--version"}));
        runs.push_back(runProgram(cli, {"--version"}));
    }
    const Run run = median(runs);
    std::printf("program start (--version)   %.3f s (cpu %.3f s)", run.wall, run.cpu);
    if (!before.isEmpty()) {
        const Run beforeRun = median(beforeRuns);
        std::printf("   before %.3f s (cpu %.3f s)", beforeRun.wall, beforeRun.cpu);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// A kind search's first row when the kind table is not kept yet (a cache folder of its own,
// empty at every run): what the first search by kind after a change of the MIME database
// costs.
void measureKindWithoutCache(const QString& cli, const QString& home)
{
    std::vector<Run> runs;
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir cache;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        runs.push_back(runProgram(cli, {"--home", home, "search", "--kind", "video"}, environment));
    }
    const Run run = median(runs);
    std::printf("kind video, no kept kind table: first row %.3f s (cpu of the whole run %.3f s)\n",
                run.first, run.cpu);
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool factsOnly = args.removeAll(QStringLiteral("--facts-only")) > 0;
    QString server;
    const qsizetype serverAt = args.indexOf(QStringLiteral("--server"));
    if (serverAt >= 0 && serverAt + 1 < args.size()) {
        server = args.at(serverAt + 1);
        args.remove(serverAt, 2);
    }
    QString before;
    const qsizetype beforeAt = args.indexOf(QStringLiteral("--before"));
    if (beforeAt >= 0 && beforeAt + 1 < args.size()) {
        before = args.at(beforeAt + 1);
        args.remove(beforeAt, 2);
    }
    const QString cli = !args.isEmpty() ? args.first()
                                        : QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../bin/pixlore-cli");
    if (!QFileInfo(cli).isExecutable() ||
        (!before.isEmpty() && !QFileInfo(before).isExecutable()) ||
        QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        std::printf("needs %s and sqlite3\n", qPrintable(cli));
        return 1;
    }
    const QString home = prepareHome(bench::cacheDir());
    const QString catalogue = home + QStringLiteral("/Data/Data.mdb");
    if (!server.isEmpty())
        return measureServer(cli, home, catalogue, server);
    std::printf("catalogue %s (%.0f MB), output to /dev/null, medians of 3\n",
                qPrintable(catalogue), QFileInfo(catalogue).size() / 1048576.0);
    // A first run brings the catalogue into the page cache and does what a first start does,
    // keeping the kind table among it.
    runProgram(cli, {"--home", home, "search", "--name", "nothing", "--kind", "image"});
    if (!before.isEmpty())
        runProgram(before, {"--home", home, "search", "--name", "nothing"});
    printLoad("at the start");
    measureStart(cli, before);
    if (!factsOnly) {
        compareOutput("all rows", cli, home, catalogue, {}, QString());
        compareOutput("prefix IMG_1* (100,000)", cli, home, catalogue, {"--name", "IMG_1*"},
                      QStringLiteral(" WHERE f.FileName LIKE 'IMG_1%'"));
    }
    measureFacts(cli, before, home, catalogue);
    measureKindWithoutCache(cli, home);
    printLoad("at the end");
    return 0;
}
