// Catalogues a tree of 100,000 small plain files in 10,000 leaf folders and prints the
// files per second next to `find -printf` listing the same tree with sizes and dates.
//
//   bench_scan [TREE]     (default: <cache>/scan-tree, generated on first use)

#include "BenchSupport.h"

#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Manage_Utilities.h"
#include "cataloguing/AddVolumn.h"
#include "model/Manage_Objects.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

constexpr int kFanOut = 10;          // 10 x 10 x 10 x 10 leaf folders
constexpr int kFilesPerLeaf = 10;

void generateTree(const QString& root)
{
    static const char* const kExtensions[] = {".txt", ".dat", ".log", ".csv", ".xml",
                                              ".html", ".pdf", ".doc", ".zip", ".bin"};
    std::printf("generating %s ...\n", qPrintable(root));
    const QString partial = root + QStringLiteral(".partial");
    QDir(partial).removeRecursively();
    int n = 0;
    for (int a = 0; a < kFanOut; ++a)
        for (int b = 0; b < kFanOut; ++b)
            for (int c = 0; c < kFanOut; ++c)
                for (int d = 0; d < kFanOut; ++d) {
                    const QString dir =
                        QStringLiteral("%1/a%2/b%3/c%4/d%5").arg(partial).arg(a).arg(b).arg(c).arg(d);
                    QDir().mkpath(dir);
                    for (int f = 0; f < kFilesPerLeaf; ++f, ++n) {
                        QFile file(QStringLiteral("%1/file%2%3").arg(dir).arg(f).arg(
                            QLatin1String(kExtensions[n % 10])));
                        file.open(QIODevice::WriteOnly);
                        file.write(QByteArray(n % 200, 'x'));
                    }
                }
    QDir().rename(partial, root);
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

Timing timeFind(const QString& root)
{
    const double cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"), {root, QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")});
    find.waitForFinished(-1);
    return {bench::seconds(timer), bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

Timing timeScan(const QString& root, int readers, int& files)
{
    QTemporaryDir home;
    AppHome::setDir(home.path());
    DBConnection db;
    db.open(home.filePath(QStringLiteral("Data.mdb")), DBConnection::OpenMode::CreateIfMissing);
    CreateCatalogue(db);
    db.exec(QStringLiteral("INSERT INTO Categories ([Name], ImageIndex) VALUES ('bench', 3)"));
    TVolumn volumn(db);
    ReadVolumnMedium(volumn, root);
    volumn.CategoryID = 1;
    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    AddVolumnJob job(db, volumn);
    job.readerThreads = readers;
    job.start();
    const AddVolumnResult result = job.finish();
    files = result.counts.files;
    return {bench::seconds(timer), bench::cpuSeconds() - cpuBefore};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    SetUpProcessTimeZone();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("usage: bench_scan [TREE]\n");
        return 0;
    }
    const QString root = args.size() > 1 ? args[1] : bench::cacheDir() + QStringLiteral("/scan-tree");
    if (!QFileInfo::exists(root))
        generateTree(root);

    timeFind(root);   // warm the page cache
    std::vector<double> finds, scans, findCpus, scanCpus;
    int files = 0;
    for (int i = 0; i < 3; ++i) {
        const Timing f = timeFind(root);
        const Timing s = timeScan(root, 2, files);
        finds.push_back(f.wall), findCpus.push_back(f.cpu);
        scans.push_back(s.wall), scanCpus.push_back(s.cpu);
    }
    const double find = median(finds), scan = median(scans);
    const double findCpu = median(findCpus), scanCpu = median(scanCpus);
    std::printf("tree: %s (medians of 3 runs, side by side)\n", qPrintable(root));
    std::printf("find -printf:      %.3f s wall, %.3f s CPU\n", find, findCpu);
    std::printf("catalogue:         %.3f s wall, %.3f s CPU  (%d files, %.0f files/s)\n", scan,
                scanCpu, files, files / scan);
    std::printf("ratio:             %.2f x find wall, %.2f x find CPU (goal: at most 3)\n",
                scan / find, scanCpu / findCpu);
    std::printf("peak memory:       %.1f MiB\n", bench::peakMemoryMiB());
    return 0;
}
