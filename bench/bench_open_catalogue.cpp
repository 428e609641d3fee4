// How long opening a large catalogue takes, and how much memory the complete model needs.
//
// Builds (once) a synthetic catalogue of 1,000,000 files in 100,000 folders across 50 volumes
// in 10 categories, straight with SQL, into a cache folder: the first argument, else
// $PIXLORE_BENCH, else ~/pixlore-bench. Then opens it a few times, each time to a complete
// model (every category, volume and folder, every count and total), and prints the seconds
// and the peak memory (VmHWM) of the process.
#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "model/Manage_Objects.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace
{

constexpr int kCategories = 10; // 5 top-level, each with one subcategory
constexpr int kVolumns = 50;
constexpr int kFoldersPerVolumn = 2000;
constexpr int kFolders = kVolumns * kFoldersPerVolumn;
constexpr int kRootFiles = 1000;
constexpr int kFiles = 1000000;
constexpr int kRuns = 3;

QString cacheDir(int argc, char** argv)
{
    if (argc > 1)
        return QString::fromLocal8Bit(argv[1]);
    const QString env = qEnvironmentVariable("PIXLORE_BENCH");
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/pixlore-bench") : env;
}

// A value of /proc/self/status in megabytes.
double statusMegabytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts[1].toDouble() / 1024.0 : -1;
        }
    }
    return -1;
}

// Starts the peak-memory count afresh from the current resident size.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Seconds of processor time this process has used: unlike the wall clock, not inflated when
// other work shares the machine.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool isComplete(const QString& path)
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
const char* const kFillSql = R"(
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

void build(const QString& path)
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
        CreateCatalogue(connection);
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

struct Totals {
    int categories = 0;
    int volumns = 0;
    int folders = 0;
    qint64 files = 0;
    qint64 bytes = 0;
};

void addUp(const TCategory& category, Totals& totals)
{
    ++totals.categories;
    for (const auto& volumn : category.Volumns) {
        ++totals.volumns;
        totals.folders += volumn->FolderCount();
        totals.files += volumn->FileCount();
        totals.bytes += volumn->TotalSize();
    }
    for (const auto& sub : category.SubCategories)
        addUp(*sub, totals);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // --covering-index: first add an index on Files(FolderID, VolumnID, Size) to the bench
    // catalogue, to see what the per-folder totals cost when they need not touch the table.
    bool coveringIndex = false;
    if (argc > 1 && std::strcmp(argv[1], "--covering-index") == 0) {
        coveringIndex = true;
        --argc;
        ++argv;
    }
    const QString dir = cacheDir(argc, argv);
    if (!QDir().mkpath(dir)) {
        QTextStream(stderr) << "Cannot create " << dir << '\n';
        return 1;
    }
    AppHome::setDir(dir); // any log entry goes to the cache folder
    const QString path = dir + QStringLiteral("/open-catalogue-1m.mdb");
    if (!isComplete(path))
        build(path);
    {
        // What start-up does to every catalogue before loading it.
        DBConnection connection;
        connection.open(path);
        EnsureCatalogueIndexes(connection);
        if (coveringIndex)
            connection.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS BenchFilesTotals ON "
                                           "Files (FolderID, VolumnID, [Size])"));
        else
            connection.exec(QStringLiteral("DROP INDEX IF EXISTS BenchFilesTotals"));
    }

    out << QStringLiteral("Catalogue: %1 (%2 MB)\n")
               .arg(path)
               .arg(QFileInfo(path).size() / 1048576.0, 0, 'f', 0);
    resetPeakMemory();
    const double baseline = statusMegabytes("VmRSS:");
    double best = 1e9;
    double bestCpu = 1e9;
    for (int run = 1; run <= kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuSeconds();
        DBConnection connection;
        connection.open(path);
        auto catalog = std::make_unique<TCatalog>(connection);
        Totals totals;
        for (const auto& category : catalog->Categories)
            addUp(*category, totals);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double cpu = cpuSeconds() - cpuStart;
        best = std::min(best, seconds);
        bestCpu = std::min(bestCpu, cpu);
        out << QStringLiteral("run %1: opened in %2 s (%3 s processor time): %4 categories, "
                              "%5 volumns, %6 folders, %7 files, %8 MB in files; resident %9 MB\n")
                   .arg(run)
                   .arg(seconds, 0, 'f', 3)
                   .arg(cpu, 0, 'f', 3)
                   .arg(totals.categories)
                   .arg(totals.volumns)
                   .arg(totals.folders)
                   .arg(totals.files)
                   .arg(totals.bytes / 1048576.0, 0, 'f', 0)
                   .arg(statusMegabytes("VmRSS:"), 0, 'f', 0);
        out.flush();
    }
    out << QStringLiteral("best open: %1 s, %2 s processor time (goal 2 s)%3\n")
               .arg(best, 0, 'f', 3)
               .arg(bestCpu, 0, 'f', 3)
               .arg(coveringIndex ? QStringLiteral(", with the covering index") : QString())
        << QStringLiteral("peak memory (VmHWM): %1 MB, of which %2 MB before the first open "
                          "(goal 400 MB)\n")
               .arg(statusMegabytes("VmHWM:"), 0, 'f', 0)
               .arg(baseline, 0, 'f', 0);
    return 0;
}
