// `pixlore-cli duplicates` over the synthetic catalogue of 1,000,000 files in 100,000 folders
// across 50 volumes, with content digests that make 40,000 groups of copies (100,000 files):
// every group, the groups of one volume, and every group as JSON, written to /dev/null.
// Medians of three runs: wall-clock and CPU seconds and the peak resident memory of the
// program, as /usr/bin/time measures them. Goals: under 2 s and under 300 MB.
//
//   bench_duplicates [PIXLORE_CLI]   (default: ../bin/pixlore-cli beside this program)
#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include "BenchSupport.h"
#include "SyntheticCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <vector>

namespace
{

QString prepareHome(const QString& cache)
{
    const QString base = cache + QStringLiteral("/open-catalogue-1m.mdb");
    bench::ensureSyntheticCatalogue(base);
    const QString home = cache + QStringLiteral("/duplicates-home");
    const QString path = home + QStringLiteral("/Data/Data.mdb");
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(home + QStringLiteral("/Data"));
        std::fprintf(stderr, "Copying the synthetic catalogue (once)...\n");
        QFile::copy(base, path + QStringLiteral(".part"));
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    DBConnection db;
    db.open(path);
    bench::ensureDigests(db);
    return home;
}

struct Run {
    double wall = 0, cpu = 0, peakMB = 0;
};

// One run under /usr/bin/time, its output to /dev/null.
Run timeRun(const QString& cli, const QStringList& args)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/usr/bin/time"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("@@ %e %U %S %M"), cli} + args);
    process.waitForFinished(-1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QStringList figures = err.mid(err.lastIndexOf(QLatin1String("@@ ")) + 3).split(' ');
    if (process.exitCode() != 0 || figures.size() < 4) {
        std::fprintf(stderr, "pixlore-cli failed: %s\n", qPrintable(err));
        std::exit(1);
    }
    return {figures[0].toDouble(), figures[1].toDouble() + figures[2].toDouble(),
            figures[3].toDouble() / 1024.0};
}

void measure(const char* label, const QString& cli, const QStringList& args)
{
    std::vector<double> wall, cpu, peak;
    for (int i = 0; i < 3; ++i) {
        const Run run = timeRun(cli, args);
        wall.push_back(run.wall);
        cpu.push_back(run.cpu);
        peak.push_back(run.peakMB);
    }
    std::printf("%-28s wall %6.2f s  CPU %6.2f s  peak %6.0f MB%s\n", label, bench::median(wall),
                bench::median(cpu), bench::median(peak),
                bench::median(wall) < 2.0 && bench::median(peak) < 300 ? "" : "  (over a goal)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString cli =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/pixlore-cli");
    const QString home = prepareHome(bench::cacheDir());
    const QStringList common{QStringLiteral("--home"), home, QStringLiteral("duplicates")};
    std::printf("pixlore-cli duplicates, 1,000,000 files, %d groups (goals: < 2 s, < 300 MB)\n",
                bench::kDuplicateGroups);
    measure("every group", cli, common);
    measure("the groups of one volume", cli, common + QStringList{"--volume", "7"});
    measure("every group as JSON", cli, common + QStringList{"--json"});
    measure("groups of at least 20 MiB", cli, common + QStringList{"--min-size", "20M"});
    return 0;
}
