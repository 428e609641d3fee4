// How long opening a large catalogue takes, and how much memory the complete model needs.
//
// Builds (once) a synthetic catalogue of 1,000,000 files in 100,000 folders across 50 volumes
// in 10 categories, straight with SQL, into a cache folder: the first argument, else
// $PIXLORE_BENCH, else ~/pixlore-bench. Then opens it a few times, each time to a complete
// model (every category, volume and folder, every count and total), and prints the seconds
// and the peak memory (VmHWM) of the process.
#include "SyntheticCatalogue.h"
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
    bench::ensureSyntheticCatalogue(path);
    {
        // What start-up does to every catalogue before loading it.
        DBConnection connection;
        connection.open(path);
        ensureCatalogueIndexes(connection);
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
