// Catalogues a tree of 100,000 small plain files in 10,000 leaf folders and prints the
// files per second next to `find -printf` listing the same tree with sizes and dates.
// With --million it catalogues 1,000,000 small files in 100,000 leaf folders once instead,
// and prints the peak memory of that scan.
//
//   bench_scan [TREE]            (default: <cache>/scan-tree, generated on first use)
//   bench_scan --million [TREE]  (default: <cache>/million-tree, generated on first use)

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

bench::Timing timeScan(const QString& root, int readers, int& files)
{
    ScanSettings settings;
    settings.readerThreads = readers;
    return bench::timeAddVolume(root, settings, &files);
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
    const QString root = !rest.isEmpty()
                             ? rest[0]
                             : bench::cacheDir() + (million ? QStringLiteral("/million-tree")
                                                            : QStringLiteral("/scan-tree"));
    if (!QFileInfo::exists(root))
        bench::generateFileTree(root, million ? 5 : 4);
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
