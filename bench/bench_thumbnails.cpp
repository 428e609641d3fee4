// bench_thumbnails [FOLDER] [--size N] [--quality Q] [--runs R]
// Makes the thumbnail of every JPEG below FOLDER, as cataloguing does for a photo without a
// usable embedded preview, with one and with two threads, and prints files per second.
// Without FOLDER: the benchmark corpus's photos-noexif folder when it exists, else twenty
// generated 4000 x 3000 JPEGs kept in the bench cache folder.
#include "BenchSupport.h"

#include "cataloguing/ImageDecode.h"
#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QImage>
#include <QImageWriter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace
{

struct Options {
    QString folder;
    int size = 160;
    int quality = 70;
    int runs = 3;
};

QStringList jpegsBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {"*.jpg", "*.jpeg", "*.JPG", "*.JPEG"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Twenty photo-like 4000 x 3000 JPEGs (smooth gradients with noise), made once.
QString generatedFolder()
{
    const QString dir = bench::cacheDir() + QStringLiteral("/thumbnail-input");
    QDir().mkpath(dir);
    for (int i = 0; i < 20; ++i) {
        const QString path = QStringLiteral("%1/photo%2.jpg").arg(dir).arg(i, 2, 10, QChar('0'));
        if (QFile::exists(path))
            continue;
        QImage image(4000, 3000, QImage::Format_RGB32);
        quint32 noise = 12345u + i;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int n = int(noise >> 28);
                line[x] =
                    qRgb((x / 16 + i * 10 + n) & 255, (y / 12 + n) & 255, ((x + y) / 28 + n) & 255);
            }
        }
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        writer.write(image);
        std::fprintf(stderr, "generated %s\n", qPrintable(path));
    }
    return dir;
}

Options parse(const QStringList& args)
{
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            options.size = args[++i].toInt();
        else if (args[i] == QLatin1String("--quality") && i + 1 < args.size())
            options.quality = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            options.runs = qMax(1, args[++i].toInt());
        else
            options.folder = args[i];
    }
    if (options.folder.isEmpty()) {
        const QString corpus = bench::cacheDir() + QStringLiteral("/corpus/photos-noexif");
        options.folder = QDir(corpus).exists() ? corpus : generatedFolder();
    }
    return options;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 1e300; // the best of the runs
    double cpu = 1e300;  // processor time of that run, all threads together
};

// Runs `work` over every file with `threads` threads, `runs` times.
template <typename Work> Timing bestOf(const QStringList& files, int threads, int runs, Work work)
{
    Timing best;
    for (int run = 0; run < runs; ++run) {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        QElapsedTimer timer;
        const double cpuStart = processCpuSeconds();
        timer.start();
        QtConcurrent::blockingMap(&pool, files, work);
        const double wall = bench::seconds(timer);
        if (wall < best.wall)
            best = {wall, processCpuSeconds() - cpuStart};
    }
    return best;
}

// Wall figures depend on what else the machine runs; the processor time per file does not.
void report(const char* what, int threads, int files, const Timing& t)
{
    std::printf("%-26s %d thread%s  %7.2f s  %7.1f files/s  cpu %6.1f ms/file\n", what, threads,
                threads == 1 ? " " : "s", t.wall, files / t.wall, 1000.0 * t.cpu / files);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    const QStringList files = jpegsBelow(options.folder);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no JPEG files below %s\n", qPrintable(options.folder));
        return 1;
    }
    std::printf("%lld JPEGs below %s, thumbnail size %d, quality %d, best of %d runs\n",
                qint64(files.size()), qPrintable(options.folder), options.size, options.quality,
                options.runs);

    // Warm the page cache and count the files that fail, so the figures are about decoding.
    std::atomic<int> failures{0};
    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    for (const QString& file : files) {
        try {
            MakeThumbnail(file, options.size, options.quality);
        } catch (const MediaError& e) {
            ++failures;
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), e.what());
        }
    }
    std::printf("%.1f MB in all; %d file(s) give no thumbnail\n", bytes / 1e6, failures.load());

    const int size = options.size;
    const int quality = options.quality;
    auto decodeOnly = [size](const QString& file) {
        try {
            decodeImageFile(file, size);
        } catch (const MediaError&) {
        }
    };
    auto thumbnail = [size, quality](const QString& file) {
        try {
            MakeThumbnail(file, size, quality);
        } catch (const MediaError&) {
        }
    };
    const int n = int(files.size());
    report("decode (DCT-scaled)", 1, n, bestOf(files, 1, options.runs, decodeOnly));
    for (int threads : {1, 2})
        report("decode + reduce + encode", threads, n,
               bestOf(files, threads, options.runs, thumbnail));
    std::printf("peak memory %.0f MiB\n", bench::peakMemoryMiB());
    return 0;
}
