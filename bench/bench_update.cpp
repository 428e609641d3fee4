// Updates a catalogued tree of 100,000 small plain files and prints the time beside
// `find -printf` on the same tree: once with nothing changed, once with 1% of the files
// changed. Then the peak memory of a process that only updates the volume.
//
//   bench_update [TREE] [--levels L] [--memory-only]
//
// TREE defaults to <cache>/update-tree (generated on first use, then changed by every run).
// --levels L generates and measures a tree of 10^L leaf folders of 10 files instead
// (L = 5: a million files; generating and cataloguing it takes minutes). --memory-only
// skips the timings and measures only the update's memory.

#include "BenchSupport.h"

#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Manage_Utilities.h"
#include "cataloguing/AddVolume.h"
#include "cataloguing/UpdateVolume.h"
#include "model/Manage_Objects.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

struct Update {
    bench::Timing timing;
    UpdateVolumeResult result;
};

Update timeUpdate(DBConnection& db, int volumnID)
{
    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    UpdateVolumeJob job(db, volumnID);
    job.start();
    Update update;
    update.result = job.finish();
    update.timing = {bench::seconds(timer), bench::cpuSeconds() - cpuBefore};
    return update;
}

int catalogue(DBConnection& db, const QString& root)
{
    db.exec(QStringLiteral("INSERT INTO Categories ([Name], ImageIndex) VALUES ('bench', 3)"));
    TVolumn volumn(db);
    readVolumeMedium(volumn, root);
    volumn.CategoryID = 1;
    AddVolumeJob job(db, volumn);
    job.start();
    const AddVolumeResult added = job.finish();
    std::printf("catalogued:        %d folders, %d files\n", added.counts.folders,
                added.counts.files);
    return volumn.ID;
}

// Gives every 100th file one byte more: 1% of the files changed.
int changeOnePercent(const QString& root)
{
    int seen = 0, changed = 0;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (seen++ % 100 != 0)
            continue;
        QFile file(path);
        if (file.open(QIODevice::Append)) {
            file.write("+");
            ++changed;
        }
    }
    return changed;
}

// The child's part: only the update of a catalogued volume, then its peak memory.
int updateOnly(const QString& catalogueFile, int volumnID)
{
    AppHome::setDir(QFileInfo(catalogueFile).path());
    DBConnection db;
    db.open(catalogueFile);
    const Update update = timeUpdate(db, volumnID);
    std::printf("%s in %.3f s wall, %.3f s CPU, peak memory %.1f MiB\n",
                qPrintable(updateSummaryText(update.result.counts)), update.timing.wall,
                update.timing.cpu, bench::peakMemoryMiB());
    return update.result.error.isEmpty() ? 0 : 1;
}

// Updates the unchanged volume three times beside find, then once with 1% of the files
// changed.
void timeAgainstFind(DBConnection& db, int volumnID, const QString& root)
{
    std::printf("tree: %s (medians of 3 runs, side by side)\n", qPrintable(root));
    bench::timeFind(root); // warm the page cache
    std::vector<double> finds, updates, findCpus, updateCpus;
    QString summary;
    for (int i = 0; i < 3; ++i) {
        const bench::Timing f = bench::timeFind(root);
        const Update u = timeUpdate(db, volumnID);
        finds.push_back(f.wall), findCpus.push_back(f.cpu);
        updates.push_back(u.timing.wall), updateCpus.push_back(u.timing.cpu);
        summary = updateSummaryText(u.result.counts);
    }
    const double find = bench::median(finds), update = bench::median(updates);
    const double findCpu = bench::median(findCpus), updateCpu = bench::median(updateCpus);
    std::printf("find -printf:      %.3f s wall, %.3f s CPU\n", find, findCpu);
    std::printf("update unchanged:  %.3f s wall, %.3f s CPU  (%s)\n", update, updateCpu,
                qPrintable(summary));
    std::printf("ratio:             %.2f x find wall, %.2f x find CPU (goal: at most 1.5)\n",
                update / find, updateCpu / findCpu);

    const int changed = changeOnePercent(root);
    const Update after = timeUpdate(db, volumnID);
    std::printf("update 1%% changed: %.3f s wall, %.3f s CPU  (%d files changed; %s: only "
                "those were read)\n",
                after.timing.wall, after.timing.cpu, changed,
                qPrintable(updateSummaryText(after.result.counts)));
}

} // namespace

int main(int argc, char** argv)
{
    setUpProcessTimeZone();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("usage: bench_update [TREE] [--levels L] [--memory-only]\n");
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("--update-only"))
        return updateOnly(args[2], args[3].toInt());
    const bool memoryOnly = args.removeAll(QStringLiteral("--memory-only")) > 0;
    int levels = 4;
    const int levelsAt = int(args.indexOf(QStringLiteral("--levels")));
    if (levelsAt > 0 && levelsAt + 1 < args.size()) {
        levels = args[levelsAt + 1].toInt();
        args.remove(levelsAt, 2);
    }
    const QString root = args.size() > 1
                             ? args[1]
                             : bench::cacheDir() + QStringLiteral("/update-tree-%1").arg(levels);
    if (!QFileInfo::exists(root))
        bench::generateFileTree(root, levels);

    QTemporaryDir home;
    AppHome::setDir(home.path());
    const QString catalogueFile = home.filePath(QStringLiteral("Data.mdb"));
    DBConnection db;
    db.open(catalogueFile, DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(db);
    const int volumnID = catalogue(db, root);
    if (!memoryOnly)
        timeAgainstFind(db, volumnID, root);

    db.close();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    std::printf("update alone:      ");
    std::fflush(stdout);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--update-only"), catalogueFile, QString::number(volumnID)});
    child.waitForFinished(-1);
    std::printf("                   (goal: under 300 MB for a million files)\n");
    return 0;
}
