// Catalogues a tree of 100,000 small files under the progress dialog, offscreen, and prints
// how the GUI thread fared: the longest and the 99th-percentile gap between ticks of a 10 ms
// timer while the walk ran, and how often the counters changed. A second run clicks Cancel
// once 20,000 files are counted and prints how long the walk took to stop and how long
// until the dialog closed with the volume removed.
//
//   bench_scan_dialog [TREE]     (default: <cache>/scan-tree, generated on first use)

#include "BenchSupport.h"
#include "ScratchCatalogue.h"

#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Manage_Utilities.h"
#include "app/Preferences.h"
#include "cataloguing/AddVolume.h"
#include "model/Manage_Objects.h"
#include "ui/Form_AddingVolumn.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace
{

// Results of one scan: the cancel timings stay at -1 and `volumnsLeft` at -1 unless the run
// reaches the point where each is set.
struct Run {
    double wall = 0;
    std::vector<double> gapsMs;
    int counterChanges = 0;
    int files = 0;
    double cancelToStopMs = -1;
    double cancelToCloseMs = -1;
    qint64 volumnsLeft = -1;
};

// `cancelAtFiles` of 0 never cancels. Each call gets its own temporary home and scratch catalogue,
// so runs do not see each other's volumes. ShowAddingVolumn blocks until the dialog closes, and
// the 10 ms timer only fires when the GUI thread's event loop runs, so long gaps show where that
// thread was held.
Run runScan(const QString& root, int cancelAtFiles)
{
    QTemporaryDir home;
    DBConnection db;
    bench::openScratchCatalogue(db, home.path());
    TVolumn volumn(db);
    bench::prepareScratchVolume(volumn, root);
    TPixlorePreferences preferences;
    preferences.ThumbnailSize = PrefKeys::kDefaultThumbnailSize;
    preferences.CompressionQuality = PrefKeys::kDefaultCompressionQuality;

    Run run;
    QElapsedTimer clock, cancelClock;
    QElapsedTimer sinceTick;
    QString lastFiles;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        // The first tick only starts `sinceTick`; each later tick records the time since the
        // previous one.
        if (sinceTick.isValid())
            run.gapsMs.push_back(double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
        // Ticks before the dialog appears, or after it closes, record their gap and stop here.
        auto* dialog = qobject_cast<TfrmAddingVolumn*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const QString files = dialog->ui().txtFiles->text();
        if (files != lastFiles) {
            ++run.counterChanges;
            lastFiles = files;
        }
        // A valid `cancelClock` means the click already happened, so it happens at most once. A
        // counter text that is not a number gives 0 and never reaches the threshold.
        if (cancelAtFiles > 0 && !cancelClock.isValid() && files.toInt() >= cancelAtFiles) {
            // Connecting before the click means a `walkStopped` emitted while the click is handled
            // is still caught.
            QObject::connect(dialog, &TfrmAddingVolumn::walkStopped, [&] {
                run.cancelToStopMs = double(cancelClock.nsecsElapsed()) / 1e6;
            });
            cancelClock.start();
            dialog->ui().btnCancel->click();
        }
    });
    ticks.start();
    clock.start();
    const AddVolumnOutcome outcome = ShowAddingVolumn(volumn, preferences, nullptr);
    run.wall = bench::seconds(clock);
    if (cancelClock.isValid())
        run.cancelToCloseMs = double(cancelClock.nsecsElapsed()) / 1e6;
    ticks.stop();
    // Only an added volume reports its file count; a cancelled run reports 0.
    run.files = outcome == AddVolumnOutcome::Added ? volumn.FileCount() : 0;
    run.volumnsLeft = QueryValue(db, QStringLiteral("SELECT COUNT(*) FROM Volumns")).toLongLong();
    return run;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    setUpProcessTimeZone();
    // A platform the user set in the environment is kept; otherwise the dialog runs without a
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("usage: bench_scan_dialog [TREE]\n");
        return 0;
    }
    const QString root =
        args.size() > 1 ? args[1] : bench::cacheDir() + QStringLiteral("/scan-tree");
    if (!QFileInfo::exists(root))
        bench::generateFileTree(root);
    bench::timeFind(root); // warm the page cache

    // A threshold of 0 lets the walk run to completion, so its file count and gaps cover the whole
    // tree.
    const Run full = runScan(root, 0);
    std::printf("tree: %s\n", qPrintable(root));
    std::printf("whole scan:   %.2f s, %d files; GUI timer gaps (10 ms asked): max %.1f ms, "
                "p99 %.1f ms, median %.1f ms; counters changed %d times\n",
                full.wall, full.files, percentile(full.gapsMs, 1.0), percentile(full.gapsMs, 0.99),
                percentile(full.gapsMs, 0.5), full.counterChanges);
    // The same tree in a fresh catalogue; `volumnsLeft` shows whether cancelling removed the
    // volume row.
    const Run cancelled = runScan(root, 20000);
    std::printf("cancel at 20,000 files: walk stopped %.1f ms after the click, dialog closed "
                "with the volume removed %.1f ms after it; volumes left: %lld; GUI gaps max "
                "%.1f ms\n",
                cancelled.cancelToStopMs, cancelled.cancelToCloseMs,
                static_cast<long long>(cancelled.volumnsLeft), percentile(cancelled.gapsMs, 1.0));
    std::printf("peak memory:  %.1f MiB\n", bench::peakMemoryMiB());
    return 0;
}
