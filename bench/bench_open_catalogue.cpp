// How long opening a large catalogue takes, and how much memory the complete model needs.
//
// Builds (once) a synthetic catalogue of 1,000,000 files in 100,000 folders across 50 volumes
// in 10 categories, straight with SQL, into a cache folder: the first argument, else
// $PIXLORE_BENCH, else ~/pixlore-bench. Then opens it a few times, each time to a complete
// model (every category, volume and folder, every count and total), and prints the seconds
// and the peak memory (VmHWM) of the process.
//
// With --server LOCATION (a postgresql:// location of a database of its own, e.g. on the
// server that scripts/pg-test-server.sh starts) the same catalogue is loaded into that
// database once (it is emptied first unless it holds the catalogue already) and each run
// opens the file and the server in turn, printing both side by side.
//
//   bench_open_catalogue [--covering-index] [--server LOCATION] [CACHE]
#include "BenchSupport.h"
#include "SyntheticCatalogue.h"
#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Manage_Utilities.h"
#include "model/Manage_Objects.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kRuns = 3;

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

// Seconds of processor time the process `pid` has used (the server's process that serves a
// connection runs on this machine: its share of an open is part of the cost).
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields of the line, the 12th and 13th here.
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct OpenRun {
    double wall = 0;
    double cpu = 0;
    double serverCpu = 0; // of the server's process, on a server
    double peak = 0;      // MB, VmHWM from the open's start
    Totals totals;
};

// Opens the catalogue at `location` to a complete model, as the window does at its start.
OpenRun openOnce(const QString& location)
{
    malloc_trim(0); // what the last run freed does not count in this one's peak
    resetPeakMemory();
    OpenRun run;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = bench::cpuSeconds();
    DBConnection connection;
    connection.open(location);
    const qint64 backend =
        connection.engine() == DBConnection::Engine::PostgreSql
            ? QueryValue(connection, QStringLiteral("SELECT pg_backend_pid()")).toLongLong()
            : 0;
    const double backendStart = backend ? processCpuSeconds(backend) : 0;
    auto catalog = std::make_unique<TCatalog>(connection);
    for (const auto& category : catalog->Categories)
        addUp(*category, run.totals);
    run.wall = bench::seconds(timer);
    run.cpu = bench::cpuSeconds() - cpuStart;
    run.serverCpu = backend ? processCpuSeconds(backend) - backendStart : 0;
    run.peak = statusMegabytes("VmHWM:");
    return run;
}

QString describe(const OpenRun& run)
{
    return QStringLiteral("%1 s (%2 s CPU%8), peak %3 MB: %4 categories, %5 volumns, %6 folders, "
                          "%7 files")
        .arg(run.wall, 0, 'f', 3)
        .arg(run.cpu, 0, 'f', 3)
        .arg(run.peak, 0, 'f', 0)
        .arg(run.totals.categories)
        .arg(run.totals.volumns)
        .arg(run.totals.folders)
        .arg(run.totals.files)
        .arg(run.serverCpu > 0
                 ? QStringLiteral(" + %1 s of the server's").arg(run.serverCpu, 0, 'f', 3)
                 : QString());
}

// Each run opens the file and then the server; medians of the runs.
int compareWithServer(const QString& file, const QString& server)
{
    bench::ensureCopyOnServer(file, server);
    QTextStream out(stdout);
    out << "load average at the start: " << bench::loadAverage() << '\n';
    std::vector<double> fileWall, fileCpu, filePeak, serverWall, serverCpu, serverPeak, backendCpu;
    for (int run = 1; run <= kRuns; ++run) {
        const OpenRun f = openOnce(file);
        const OpenRun s = openOnce(server);
        out << "run " << run << ": file " << describe(f) << "\n       server " << describe(s)
            << '\n';
        out.flush();
        fileWall.push_back(f.wall), fileCpu.push_back(f.cpu), filePeak.push_back(f.peak);
        serverWall.push_back(s.wall), serverCpu.push_back(s.cpu), serverPeak.push_back(s.peak);
        backendCpu.push_back(s.serverCpu);
    }
    out << QStringLiteral("medians of %1 runs, by turns:\n"
                          "  file:   %2 s wall, %3 s CPU, peak %4 MB\n"
                          "  server: %5 s wall, %6 s CPU of this process + %8 s of the "
                          "server's, peak %7 MB (goal: under 3 s and 400 MB)\n")
               .arg(kRuns)
               .arg(bench::median(fileWall), 0, 'f', 3)
               .arg(bench::median(fileCpu), 0, 'f', 3)
               .arg(bench::median(filePeak), 0, 'f', 0)
               .arg(bench::median(serverWall), 0, 'f', 3)
               .arg(bench::median(serverCpu), 0, 'f', 3)
               .arg(bench::median(serverPeak), 0, 'f', 0)
               .arg(bench::median(backendCpu), 0, 'f', 3)
        << "load average at the end: " << bench::loadAverage() << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setUpProcessTimeZone(); // as both programs do at their start
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // --covering-index: first add an index on Files(FolderID, VolumnID, Size) to the bench
    // catalogue, to see what the per-folder totals cost when they need not touch the table.
    QStringList args = app.arguments().mid(1);
    const bool coveringIndex = args.removeAll(QStringLiteral("--covering-index")) > 0;
    QString server;
    const qsizetype serverAt = args.indexOf(QStringLiteral("--server"));
    if (serverAt >= 0) {
        if (serverAt + 1 >= args.size()) {
            QTextStream(stderr) << "usage: bench_open_catalogue [--covering-index] "
                                   "[--server LOCATION] [CACHE]\n";
            return 2;
        }
        server = args.at(serverAt + 1);
        args.remove(serverAt, 2);
    }
    const QString dir = args.isEmpty() ? bench::cacheDir() : args.first();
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

    if (!server.isEmpty())
        return compareWithServer(path, server);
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
        const double cpuStart = bench::cpuSeconds();
        DBConnection connection;
        connection.open(path);
        auto catalog = std::make_unique<TCatalog>(connection);
        Totals totals;
        for (const auto& category : catalog->Categories)
            addUp(*category, totals);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double cpu = bench::cpuSeconds() - cpuStart;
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
