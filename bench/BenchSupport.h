#pragma once

// Small helpers shared by the benchmarks: where cached inputs live, peak memory, timing.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstdio>

#include <sys/resource.h>

namespace bench {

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

} // namespace bench
