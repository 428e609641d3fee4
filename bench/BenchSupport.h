#pragma once

// Small helpers shared by the benchmarks: where cached inputs live, peak memory, timing.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace bench
{

// $PIXLORE_BENCH, else ~/pixlore-bench: generated inputs are kept there between runs.
inline QString cacheDir()
{
    const QString env = qEnvironmentVariable("PIXLORE_BENCH");
    const QString dir = env.isEmpty() ? QDir::homePath() + QStringLiteral("/pixlore-bench") : env;
    QDir().mkpath(dir);
    return dir;
}

// Peak resident memory of this process so far, in MiB (VmHWM).
inline double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// CPU seconds (user + system) used so far by this process, or by its waited-for children.
inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// The load averages of 1, 5 and 15 minutes, which the figures are read against.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `find -printf` listing the tree with sizes and dates: what a walk costs at least.
inline Timing timeFind(const QString& root)
{
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"),
               {root, QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")});
    find.waitForFinished(-1);
    return {seconds(timer), cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

// A tree of small plain files: `levels` levels of 10 folders each (a0/b0/c0/d0/...), with
// `filesPerLeaf` files of 0 to 199 bytes in every leaf folder. The default is 100,000 files
// in 10,000 leaves. Written beside `root` and renamed into place when complete.
inline void generateFileTree(const QString& root, int levels = 4, int filesPerLeaf = 10)
{
    static const char* const kExtensions[] = {".txt",  ".dat", ".log", ".csv", ".xml",
                                              ".html", ".pdf", ".doc", ".zip", ".bin"};
    std::printf("generating %s ...\n", qPrintable(root));
    std::fflush(stdout);
    const QString partial = root + QStringLiteral(".partial");
    QDir(partial).removeRecursively();
    int n = 0;
    std::vector<int> at(size_t(levels), 0);
    for (;;) {
        QString dir = partial;
        for (int level = 0; level < levels; ++level)
            dir += QStringLiteral("/%1%2").arg(QChar(u'a' + level)).arg(at[size_t(level)]);
        QDir().mkpath(dir);
        for (int f = 0; f < filesPerLeaf; ++f, ++n) {
            QFile file(QStringLiteral("%1/file%2%3")
                           .arg(dir)
                           .arg(f)
                           .arg(QLatin1String(kExtensions[n % 10])));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(n % 200, 'x'));
        }
        int level = levels - 1;
        while (level >= 0 && ++at[size_t(level)] == 10)
            at[size_t(level--)] = 0;
        if (level < 0)
            break;
    }
    QDir().rename(partial, root);
}

} // namespace bench
