// Catalogues a tree of 100,000 small plain files in 10,000 leaf folders and prints the
// files per second next to `find -printf` listing the same tree with sizes and dates.
// With --million it catalogues 1,000,000 small files in 100,000 leaf folders once instead,
// and prints the peak memory of that scan. With --server it catalogues the tree into a
// catalogue file and into a database on a PostgreSQL server by turns, and prints both.
//
//   bench_scan [TREE]            (default: <cache>/scan-tree, generated on first use)
//   bench_scan --million [TREE]  (default: <cache>/million-tree, generated on first use)
//   bench_scan --server LOCATION [TREE]
//                                LOCATION: postgresql://... of a throwaway database (its
//                                public schema is emptied), e.g. the url file that
//                                scripts/pg-test-server.sh start DIR writes (with --fsync,
//                                for a server that syncs its commits as the file does)

#include "BenchSupport.h"
#include "ScratchCatalogue.h"

#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Manage_Utilities.h"
#include "cataloguing/AddVolume.h"
#include "model/Manage_Objects.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>

namespace
{

bench::Timing timeScan(const QString& root, int readers, int& files,
                       const QString& server = QString())
{
    ScanSettings settings;
    settings.readerThreads = readers;
    return bench::timeAddVolume(root, settings, &files, server);
}

// The tree catalogued into a file and into the server by turns, medians of 3 runs each.
int compareWithServer(const QString& root, const QString& server)
{
    std::printf("load average at the start: %s\n", qPrintable(bench::loadAverage()));
    // Both sides start with the tree in the page cache: without this the first run's file
    // side would read it from the disc alone.
    bench::timeFind(root);
    std::vector<double> files, servers, fileCpus, serverCpus;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const bench::Timing f = timeScan(root, QThread::idealThreadCount(), count);
        const bench::Timing s = timeScan(root, QThread::idealThreadCount(), count, server);
        files.push_back(f.wall), fileCpus.push_back(f.cpu);
        servers.push_back(s.wall), serverCpus.push_back(s.cpu);
        // Each pair as it comes: a run on a busy machine takes minutes.
        std::printf("run %d: file %.3f s, server %.3f s wall (load %s)\n", i + 1, f.wall, s.wall,
                    qPrintable(bench::loadAverage()));
        std::fflush(stdout);
    }
    const double file = bench::median(files), onServer = bench::median(servers);
    std::printf("tree: %s, %d files (medians of 3 runs, by turns)\n", qPrintable(root), count);
    std::printf("catalogue file:    %.3f s wall, %.3f s CPU\n", file, bench::median(fileCpus));
    std::printf("server:            %.3f s wall, %.3f s CPU of this process\n", onServer,
                bench::median(serverCpus));
    std::printf("ratio:             %.2f x the file's wall time (goal: at most 2)\n",
                onServer / file);
    std::printf("load average:      %s\n", qPrintable(bench::loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setUpProcessTimeZone();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("usage: bench_scan [TREE]\n");
        return 0;
    }
    const bool million = args.contains(QStringLiteral("--million"));
    QStringList rest = args.mid(1);
    rest.removeAll(QStringLiteral("--million"));
    QString server;
    const qsizetype serverAt = rest.indexOf(QStringLiteral("--server"));
    if (serverAt >= 0) {
        if (serverAt + 1 >= rest.size()) {
            std::printf("usage: bench_scan --server LOCATION [TREE]\n");
            return 2;
        }
        server = rest[serverAt + 1];
        rest.remove(serverAt, 2);
    }
    const QString root = !rest.isEmpty()
                             ? rest[0]
                             : bench::cacheDir() + (million ? QStringLiteral("/million-tree")
                                                            : QStringLiteral("/scan-tree"));
    if (!QFileInfo::exists(root))
        bench::generateFileTree(root, million ? 5 : 4);
    if (!server.isEmpty())
        return compareWithServer(root, server);
    if (million) {
        bench::timeFind(root); // warm the page cache
        const bench::Timing f = bench::timeFind(root);
        // Only the scan's peak: the kernel starts the count of the peak afresh.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        int files = 0;
        const bench::Timing s = timeScan(root, QThread::idealThreadCount(), files);
        std::printf("tree: %s (one run each)\n", qPrintable(root));
        std::printf("find -printf:      %.3f s wall, %.3f s CPU\n", f.wall, f.cpu);
        std::printf("catalogue:         %.3f s wall, %.3f s CPU  (%d files, %.0f files/s)\n",
                    s.wall, s.cpu, files, files / s.wall);
        std::printf("ratio:             %.2f x find wall, %.2f x find CPU\n", s.wall / f.wall,
                    s.cpu / f.cpu);
        std::printf("peak memory:       %.1f MiB (goal: under 300 MB)\n", bench::peakMemoryMiB());
        return 0;
    }

    bench::timeFind(root); // warm the page cache
    std::vector<double> finds, scans, findCpus, scanCpus;
    int files = 0;
    for (int i = 0; i < 3; ++i) {
        const bench::Timing f = bench::timeFind(root);
        const bench::Timing s = timeScan(root, QThread::idealThreadCount(), files);
        finds.push_back(f.wall), findCpus.push_back(f.cpu);
        scans.push_back(s.wall), scanCpus.push_back(s.cpu);
    }
    const double find = bench::median(finds), scan = bench::median(scans);
    const double findCpu = bench::median(findCpus), scanCpu = bench::median(scanCpus);
    std::printf("tree: %s (medians of 3 runs, side by side)\n", qPrintable(root));
    std::printf("find -printf:      %.3f s wall, %.3f s CPU\n", find, findCpu);
    std::printf("catalogue:         %.3f s wall, %.3f s CPU  (%d files, %.0f files/s)\n", scan,
                scanCpu, files, files / scan);
    std::printf("ratio:             %.2f x find wall, %.2f x find CPU (goal: at most 3)\n",
                scan / find, scanCpu / findCpu);
    std::printf("peak memory:       %.1f MiB\n", bench::peakMemoryMiB());
    return 0;
}
