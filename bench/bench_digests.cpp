// What content digests cost cataloguing, in one run with a warm page cache:
//   - a tree of 100,000 small plain files (bench_scan's): catalogued (with fast digests, as
//     every scan makes them), beside `find -printf` walking it, medians of three; the cost
//     against a build without digests is bench_digest_cost.sh's to measure;
//   - a tree of 8 files of 64 MiB: catalogued with full digests, beside `xxhsum -H2`
//     (package xxhash) reading and hashing the same files, medians of three (goal: at most
//     1.1 times).
//
//   bench_digests [SMALL_TREE [LARGE_TREE]]   (defaults: <cache>/scan-tree, made by
//                                              bench_scan's generator, and <cache>/digest-tree)
#include "BenchSupport.h"
#include "ScratchCatalogue.h"

#include "app/DataProvider.h"
#include "app/Manage_Utilities.h"
#include "cataloguing/AddVolume.h"
#include "model/Manage_Objects.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

constexpr int kLargeFiles = 8;
constexpr qint64 kLargeFileBytes = 64 * 1024 * 1024;

bench::Timing timeScan(const QString& root, bool full)
{
    ScanSettings settings;
    settings.readerThreads = QThread::idealThreadCount();
    settings.fullDigests = full;
    return bench::timeAddVolume(root, settings);
}

bench::Timing timeXxhsum(const QString& xxhsum, const QStringList& files)
{
    const double cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(xxhsum, QStringList{QStringLiteral("-H2")} + files);
    process.waitForFinished(-1);
    return {bench::seconds(timer), bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

// Files of pseudo-random bytes, written beside `root` and renamed into place when complete.
QStringList ensureLargeTree(const QString& root)
{
    if (!QFileInfo::exists(root)) {
        const QString partial = root + QStringLiteral(".part");
        QDir(partial).removeRecursively();
        QDir().mkpath(partial);
        std::fprintf(stderr, "Writing %d files of %lld MiB in %s (once)...\n", kLargeFiles,
                     kLargeFileBytes >> 20, qPrintable(root));
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint64 state = 88172645463325252ULL;
        for (int f = 0; f < kLargeFiles; ++f) {
            QFile file(partial + QStringLiteral("/part%1.bin").arg(f, 2, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                std::exit(1);
            for (qint64 done = 0; done < kLargeFileBytes; done += block.size()) {
                for (qsizetype i = 0; i + 8 <= block.size(); i += 8) {
                    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
                    std::memcpy(block.data() + i, &state, 8);
                }
                file.write(block);
            }
        }
        QDir().rename(partial, root);
    }
    QStringList files;
    for (const QString& name : QDir(root).entryList(QDir::Files, QDir::Name))
        files << root + QLatin1Char('/') + name;
    return files;
}

// Prints both medians and their ratio, with the goal when there is one.
void printPair(const char* what, const char* a, std::vector<bench::Timing>& x, const char* b,
               std::vector<bench::Timing>& y, const char* goal)
{
    auto med = [](std::vector<bench::Timing>& v, bool cpu) {
        std::vector<double> values;
        for (const bench::Timing& t : v)
            values.push_back(cpu ? t.cpu : t.wall);
        return bench::median(values);
    };
    std::printf("%s\n  %-26s %.3f s wall, %.3f s CPU\n  %-26s %.3f s wall, %.3f s CPU\n"
                "  ratio: %.2f x wall, %.2f x CPU%s%s%s\n",
                what, a, med(x, false), med(x, true), b, med(y, false), med(y, true),
                med(x, false) / med(y, false), med(x, true) / med(y, true), goal ? " (goal: " : "",
                goal ? goal : "", goal ? ")" : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    setUpProcessTimeZone();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString small = args.value(1, bench::cacheDir() + QStringLiteral("/scan-tree"));
    const QString large = args.value(2, bench::cacheDir() + QStringLiteral("/digest-tree"));
    if (!QFileInfo::exists(small))
        bench::generateFileTree(small);
    bench::timeFind(small); // warm the page cache

    std::vector<bench::Timing> scans, finds;
    for (int i = 0; i < 3; ++i) {
        scans.push_back(timeScan(small, false));
        finds.push_back(bench::timeFind(small));
    }
    printPair(qPrintable(QStringLiteral("100,000 small files (%1), medians of 3").arg(small)),
              "catalogue, fast digests:", scans, "find -printf:", finds, nullptr);

    const QString xxhsum = QStandardPaths::findExecutable(QStringLiteral("xxhsum"));
    if (xxhsum.isEmpty()) {
        std::printf("xxhsum is missing (apt-get install xxhash): no full-digest comparison\n");
        return 0;
    }
    const QStringList files = ensureLargeTree(large);
    timeXxhsum(xxhsum, files); // warm the page cache
    std::vector<bench::Timing> full, reference;
    for (int i = 0; i < 3; ++i) {
        full.push_back(timeScan(large, true));
        reference.push_back(timeXxhsum(xxhsum, files));
    }
    printPair(qPrintable(QStringLiteral("%1 files of %2 MiB, medians of 3")
                             .arg(kLargeFiles)
                             .arg(kLargeFileBytes >> 20)),
              "catalogue, full digests:", full, "xxhsum -H2:", reference, "at most 1.1");
    return 0;
}
