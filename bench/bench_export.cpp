// HTML export of a volume of 10,000 images: 10 folders of 10 subfolders with 100 images
// each, every image with a 160 x 120 thumbnail. Prints pages and pictures per second.
//
//   bench_export [OUTPUT_DIR]   (default a temporary folder)
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "cataloguing/JpegCodec.h"
#include "export/Manage_HTMLExport.h"

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace
{

// The volume gets 10 top folders of 10 subfolders each, so 110 folders and 10 × 10 × 100 = 10,000
// images.
constexpr int kTopFolders = 10;
constexpr int kSubfolders = 10;
constexpr int kImagesPerFolder = 100;

// Each channel is masked with & 255 so it stays in 0..255, and the seed shifts the gradients; seed
// 1 at pixel (0, 0) gives (40, 7, 90).
QByteArray thumbnail(int seed)
{
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           qRgb((x * 3 + seed * 40) & 255, (y * 2 + seed * 7) & 255,
                                (x + y + seed * 90) & 255));
    }
    return encodeJpeg(image, 70);
}

void buildCatalogue(DBConnection& db)
{
    createCatalogue(db);
    // Every insert below runs inside this one transaction and is committed together at the end.
    Transaction transaction(db);
    db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES (1, 0, 'Pictures')");
    // Only 8 thumbnails are encoded; they are reused in turn by image % 8, so 10,000 encodings are
    // not needed.
    QList<QByteArray> thumbnails;
    for (int i = 0; i < 8; ++i)
        thumbnails << thumbnail(i);
    // Folder ids run on across both levels: top folder 0 gets 1 and its days get 2 to 11, then top
    // folder 1 gets 12.
    qint64 folderId = 0;
    int image = 0;
    for (int top = 0; top < kTopFolders; ++top) {
        const qint64 topId = ++folderId;
        db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName) "
                "VALUES (?, 1, 0, ?)",
                {topId, QStringLiteral("%1 Trip").arg(2000 + top)});
        for (int sub = 0; sub < kSubfolders; ++sub) {
            const qint64 subId = ++folderId;
            db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName) "
                    "VALUES (?, 1, ?, ?)",
                    {subId, topId, QStringLiteral("Day %1").arg(sub + 1)});
            // `image` counts across all folders, so names run from IMG_00000 to IMG_09999,
            // zero-padded to 5 digits.
            for (int i = 0; i < kImagesPerFolder; ++i, ++image) {
                db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                        "FileType) VALUES (1, ?, 3000000, ?, '2005-06-15 12:00:00', "
                        "'JPEG image')",
                        {subId, QStringLiteral("IMG_%1.JPG").arg(image, 5, 10, QLatin1Char('0'))});
                // lastInsertId() gives the id of the Files row inserted just before.
                db.exec("INSERT INTO Thumbnails (FileID, Thumbnail) VALUES (?, ?)",
                        {db.lastInsertId(), thumbnails[image % thumbnails.size()]});
            }
        }
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // This must be set before QGuiApplication is built, so the program runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("out");

    DBConnection db;
    db.open(dir.filePath("Bench.mdb"), DBConnection::OpenMode::CreateIfMissing);
    buildCatalogue(db);

    THTMLExport exporter(db, outDir, 1);
    exporter.setOpener(nullptr);
    QElapsedTimer timer;
    timer.start();
    // Only Execute() is timed; std::clock gives processor time of the whole process, across its
    // threads.
    const std::clock_t cpuStart = std::clock();
    exporter.Execute();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("exported %d pages and %d pictures in %.2f s (cpu %.2f s)\n", exporter.pageCount(),
                exporter.pictureCount(), seconds, cpu);
    // Both rates are per wall-clock second, not per CPU second.
    std::printf("%.0f pages/s, %.0f pictures/s\n", exporter.pageCount() / seconds,
                exporter.pictureCount() / seconds);
    return 0;
}
