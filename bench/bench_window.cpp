// How the desktop window does on a catalogue of 1,000,000 files, driven offscreen as a user
// would drive it: start to a usable window, a folder of 10,000 files selected, an image row's
// thumbnail, a header click on a list of 100,000 rows, and a search whose result is every
// file. Prints seconds (wall clock and the process's processor time) and peak memory.
//
// The catalogue is the synthetic one of bench_open_catalogue, copied once into
// <cache>/window-home/Data/Data.mdb with two folders of volume 1 given 10,000 and 100,000 of
// its files and 20 of them a stored thumbnail. <cache> is $PIXLORE_BENCH, else ~/pixlore-bench.
#include "BenchSupport.h"
#include "SyntheticCatalogue.h"

#include "app/AppHome.h"
#include "app/AppSession.h"
#include "model/Manage_Objects.h"
#include "ui/ContentsModel.h"
#include "ui/DesktopStart.h"
#include "ui/Form_Main.h"
#include "ui/Frame_Thumbnail.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{

// prepareCatalogue moves files 1001 to 11000 into this folder, and main finds it by this ID among
// the children of volume 1's tree node.
constexpr int kTenThousandFolder = 5;     // a top-level folder of volume 1
constexpr int kHundredThousandFolder = 6; // another one
// Thumbnails go to files 1001, 1501, … up to 1001 + 19 × 500 = 10501. All of these lie in the
// 10,000-file folder, so that folder's list holds every one.
constexpr int kThumbnails = 20;

// CLOCK_PROCESS_CPUTIME_ID counts the processor time of all the process's threads, so a difference
// of two readings also includes work done off the main thread.
double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A 160×120 gradient encoded as JPEG at quality 70. The painter is ended before saving so the
// drawing is complete when the image is encoded.
QByteArray sampleThumbnail()
{
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 160, 120);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(230, 190, 80));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return bytes;
}

// The window's catalogue: the synthetic one with a folder of 10,000 and one of 100,000 files.
QString prepareCatalogue(const QString& cache, const QString& home)
{
    // The million-file base catalogue lives under the cache folder. The lambda's updates are made
    // on the window's copy, as the file's header describes.
    const QString base = cache + QStringLiteral("/open-catalogue-1m.mdb");
    bench::ensureSyntheticCatalogue(base);
    return bench::preparedCatalogue(home, base, "the window's catalogue", [](DBConnection& db) {
        // The two updates and the 20 inserts are applied as one transaction, committed together.
        db.exec(QStringLiteral("BEGIN"));
        // FileIDs 1001–11000 give 10,000 files and 11001–111000 give 100,000. Both ranges are
        // forced to volume 1 so the folders appear under that volume's node.
        db.exec(QStringLiteral("UPDATE Files SET VolumnID = 1, FolderID = ? WHERE FileID BETWEEN "
                               "1001 AND 11000"),
                {kTenThousandFolder});
        db.exec(QStringLiteral("UPDATE Files SET VolumnID = 1, FolderID = ? WHERE FileID BETWEEN "
                               "11001 AND 111000"),
                {kHundredThousandFolder});
        const QByteArray jpeg = sampleThumbnail();
        for (int i = 0; i < kThumbnails; ++i)
            db.exec(QStringLiteral("INSERT INTO Thumbnails (FileID, Thumbnail, ExifInfo) VALUES "
                                   "(?, ?, '')"),
                    {1001 + i * 500, jpeg});
        db.exec(QStringLiteral("COMMIT"));
    });
}

// Lets the window take its events and paint what changed.
void settle(TfrmMain& window)
{
    // The first processEvents handles queued events, repaint paints synchronously, and the second
    // processEvents handles what painting posted. This way the cost of showing a result falls
    // inside the timed span.
    QApplication::processEvents();
    window.repaint();
    QApplication::processEvents();
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// When a window is given, settle runs inside the timing, so each figure includes repainting. The
// start measurement passes nullptr because its lambda settles on its own and the window may not
// exist.
template <typename Work> Timing timed(TfrmMain* window, Work work)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = processSeconds();
    work();
    if (window)
        settle(*window);
    return {bench::seconds(timer), processSeconds() - cpu};
}

QString figure(const Timing& t)
{
    return QStringLiteral("%1 s (%2 s processor)").arg(t.wall, 0, 'f', 3).arg(t.cpu, 0, 'f', 3);
}

// A linear scan of the direct children by object ID. A null node skips the loop and yields
// nullptr, so chained lookups survive a missing parent.
QTreeWidgetItem* childHolding(QTreeWidgetItem* node, int id)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (TfrmMain::nodeObject(node->child(i))->ID == id)
            return node->child(i);
    }
    return nullptr;
}

// Returns the first row whose key matches and which is not a folder row; returns -1 when no file
// row matches.
int rowOfKey(const ContentsModel& list, int key)
{
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.rowKey(row) == key && !list.isFolderRow(row))
            return row;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Runs offscreen unless the caller named a platform, so the benchmark needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString cache = bench::cacheDir();
    const QString home = cache + QStringLiteral("/window-home");
    // Set before the catalogue is prepared and the desktop started, so both use window-home.
    AppHome::setDir(home);
    const QString path = prepareCatalogue(cache, home);
    // Shifting by 20 turns bytes into whole megabytes, rounded down; for example, 1,500,000,000
    // bytes prints as 1430.
    out << "Catalogue: " << path << QStringLiteral(" (%1 MB)\n").arg(QFileInfo(path).size() >> 20)
        << "Load average before: " << bench::loadAverage() << '\n';
    out.flush();

    // Start: settings, catalogue, model, tree, window shown and painted.
    AppSession session;
    std::unique_ptr<TfrmMain> window;
    // If startDesktop returns nothing, the lambda stops early and main exits with status 1 right
    // after the timing.
    const Timing start = timed(nullptr, [&] {
        window = startDesktop(session, home);
        if (!window)
            return;
        window->resize(1280, 800);
        window->showMaximized();
        // Waits until the platform window exists and is exposed, blocking for up to 10 ms per pass
        // instead of spinning, so the start time ends with a window that could really be shown.
        while (!window->windowHandle() || !window->windowHandle()->isExposed())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        settle(*window);
    });
    if (!window)
        return 1;
    out << "start to a usable window: " << figure(start) << " (goal 2 s); peak memory "
        << QString::number(bench::peakMemoryMiB(), 'f', 0) << " MB (goal 400 MB)\n";
    out.flush();

    // Volume 1 is found under category node 1 and selected and settled outside any timing, so the
    // folder selection that follows measures only the folder's own listing.
    QTreeWidgetItem* volume = childHolding(window->FindCategoryNode(1), 1);
    window->TreeView->setCurrentItem(volume);
    settle(*window);
    QTreeWidgetItem* tenThousand = childHolding(volume, kTenThousandFolder);
    QTreeWidgetItem* hundredThousand = childHolding(volume, kHundredThousandFolder);
    if (!tenThousand || !hundredThousand) {
        out << "the prepared folders are not in the tree\n";
        return 1;
    }
    // The printed row count is whatever the model holds once the selection has settled.
    const Timing fill = timed(window.get(), [&] { window->TreeView->setCurrentItem(tenThousand); });
    out << "select a folder of " << window->contents()->rowCount() << " files: " << figure(fill)
        << " (goal 0.2 s)\n";

    std::vector<double> thumbnails;
    // Stepping i by 4 samples files 1001, 3001, 5001, 7001 and 9001, which gives five timings.
    for (int i = 0; i < kThumbnails; i += 4) {
        const int row = rowOfKey(*window->contents(), 1001 + i * 500);
        const Timing shown = timed(window.get(), [&] {
            window->ListView->setCurrentIndex(window->contents()->index(row, 0));
        });
        // A row that shows no thumbnail is reported, but its time is still counted.
        if (!window->thumbnailFrame() || !window->thumbnailFrame()->hasPicture())
            out << "  row " << row << " showed no thumbnail\n";
        thumbnails.push_back(shown.wall);
    }
    // After sorting, index size/2 is the median; with five samples that is index 2, the third
    // fastest. Seconds are multiplied by 1000 to print milliseconds.
    std::sort(thumbnails.begin(), thumbnails.end());
    out << "select an image row to its thumbnail: median "
        << QString::number(thumbnails[thumbnails.size() / 2] * 1000, 'f', 1) << " ms, slowest "
        << QString::number(thumbnails.back() * 1000, 'f', 1) << " ms over " << thumbnails.size()
        << " rows (goal 50 ms)\n";
    out.flush();

    const Timing bigFill =
        timed(window.get(), [&] { window->TreeView->setCurrentItem(hundredThousand); });
    out << "select a folder of " << window->contents()->rowCount() << " files: " << figure(bigFill)
        << '\n';
    // The three columns are clicked in this order, each on the list left by the previous click.
    for (int column :
         {ContentsModel::SizeColumn, ContentsModel::NameColumn, ContentsModel::DateColumn}) {
        const Timing sorted = timed(window.get(), [&] { window->ListViewColumnClick(column); });
        out << "header click on "
            << window->contents()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
            << " over " << window->contents()->rowCount() << " rows: " << figure(sorted)
            << " (goal 0.5 s)\n";
        out.flush();
    }

    // The tree moves to the root and settles before the search, so leaving the 100,000-row list is
    // not counted in the search time.
    window->TreeView->setCurrentItem(window->rootNode());
    settle(*window);
    // The Search page's search with every field empty: every file, each with its location.
    const Timing firstRows = timed(window.get(), [&] { window->actions.Action_Search->trigger(); });
    out << "search of every file, first " << window->contents()->rowCount()
        << " rows shown with their locations (\""
        << window->contents()->text(0, ContentsModel::LocationColumn)
        << "\" ...): " << figure(firstRows) << " (goal 0.5 s); peak memory "
        << QString::number(bench::peakMemoryMiB(), 'f', 0) << " MB (goal 400 MB)\n";
    out.flush();
    // Loads every remaining row, so the two sorts that follow work on the whole result.
    const Timing allRows = timed(window.get(), [&] { window->contents()->fetchAll(); });
    out << "  all " << window->contents()->rowCount() << " rows fetched: " << figure(allRows)
        << "; peak memory " << QString::number(bench::peakMemoryMiB(), 'f', 0) << " MB\n";
    const Timing sortAll =
        timed(window.get(), [&] { window->ListViewColumnClick(ContentsModel::SizeColumn); });
    out << "  header click on Size over all of them: " << figure(sortAll) << "; peak memory "
        << QString::number(bench::peakMemoryMiB(), 'f', 0) << " MB\n";
    const Timing sortPlaces =
        timed(window.get(), [&] { window->ListViewColumnClick(ContentsModel::LocationColumn); });
    out << "  header click on Location over all of them: " << figure(sortPlaces) << "; peak memory "
        << QString::number(bench::peakMemoryMiB(), 'f', 0) << " MB (goal 400 MB)\n";

    out << "Load average after: " << bench::loadAverage() << '\n';
    out.flush();
    // Leave without writing a backup of the large catalogue.
    window->FormDestroy();
    window.reset();
    AppSession::ShutdownOptions options;
    // Turning off the preferences save as well keeps the window-home settings as they were for the
    // next run.
    options.backup = false;
    options.savePreferences = false;
    session.shutdown(options);
    return 0;
}
