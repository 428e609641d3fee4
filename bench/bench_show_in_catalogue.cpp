// How long Show in Catalogue takes on a found file deep in a large volume, driven offscreen
// as a user would: the file is found with the Search page, then shown in the tree and list.
// Prints seconds (wall clock and the process's processor time) and peak memory.
//
// The catalogue has one volume of 100,000 folders, five levels of ten (the fifth not full),
// and one folder a sixth level down holding the file, built once into
// <cache>/deep-home/Data/Data.mdb. <cache> is $PIXLORE_BENCH, else ~/pixlore-bench.
#include "BenchSupport.h"
#include "SyntheticCatalogue.h"

#include "app/AppHome.h"
#include "app/AppSession.h"
#include "app/DBUtils.h"
#include "ui/ContentsModel.h"
#include "ui/DesktopStart.h"
#include "ui/Form_Main.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <ctime>

namespace
{

// Levels 1 to 5 of the volume: 10, 100, 1,000, 10,000 and 88,890 folders, each folder's
// parent the one a level up whose number is its own divided by ten; then the sixth level's
// folder under the last folder of level 5, and its files.
const char* const kDeepVolumeSql = R"(
INSERT INTO Categories(CategoryID, ParentCategoryID, [Name], ImageIndex)
    VALUES (1, 0, 'Collection', 0);
INSERT INTO Volumns(VolumnID, CategoryID, VolumnName, [Type], SerialNumber, Path, Description)
    VALUES (1, 1, 'Deep Disc', 'Fixed Drive', '1234-ABCD', '/media/deep/', '');
INSERT INTO Folders(FolderID, VolumnID, ParentFolderID, FolderName, Path, DateModified)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999),
    level(i, first, parentFirst) AS (
        SELECT i,
               CASE WHEN i < 10 THEN 1 WHEN i < 110 THEN 11 WHEN i < 1110 THEN 111
                    WHEN i < 11110 THEN 1111 ELSE 11111 END,
               CASE WHEN i < 10 THEN 0 WHEN i < 110 THEN 1 WHEN i < 1110 THEN 11
                    WHEN i < 11110 THEN 111 ELSE 1111 END
        FROM n)
    SELECT i + 1, 1,
           CASE WHEN parentFirst = 0 THEN 0 ELSE parentFirst + (i + 1 - first) / 10 END,
           printf('Folder %06d', i + 1), '/media/deep/', '2004-01-01 12:00:00'
    FROM level;
INSERT INTO Folders(FolderID, VolumnID, ParentFolderID, FolderName, Path, DateModified)
    VALUES (100001, 1, 100000, 'Deepest', '/media/deep/', '2004-01-01 12:00:00');
INSERT INTO Files(FileID, VolumnID, FolderID, [Size], FileName, DateModified, FileType)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199)
    SELECT i + 1, 1, 100001, 1000 + i, printf('IMG_%04d.JPG', i), '2005-01-01 10:00:00',
           'JPEG image'
    FROM n;
)";

QString prepareCatalogue(const QString& home)
{
    return bench::preparedCatalogue(home, QString(), "the deep volume's catalogue",
                                    [](DBConnection& db) {
                                        db.exec(QStringLiteral("BEGIN"));
                                        db.exec(QLatin1String(kDeepVolumeSql));
                                        db.exec(QStringLiteral("COMMIT"));
                                    });
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void settle(TfrmMain& window)
{
    QApplication::processEvents();
    window.repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString home = bench::cacheDir() + QStringLiteral("/deep-home");
    AppHome::setDir(home);
    const QString path = prepareCatalogue(home);
    out << "Catalogue: " << path << '\n';

    AppSession session;
    std::unique_ptr<TfrmMain> window = startDesktop(session, home);
    if (!window)
        return 1;
    window->resize(1280, 800);
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    settle(*window);

    for (int run = 0; run < 3; ++run) {
        window->edtFileName->setText(QStringLiteral("IMG_0150.JPG"));
        window->actions.Action_Search->trigger();
        settle(*window);
        if (window->contents()->rowCount() != 1) {
            out << "the search did not find the file\n";
            return 1;
        }
        out << "found in " << window->contents()->text(0, ContentsModel::LocationColumn) << '\n';
        QElapsedTimer timer;
        timer.start();
        const double cpu = processSeconds();
        window->ShowInCatalogue(0);
        settle(*window);
        const double wall = bench::seconds(timer);
        const int row = window->ListView->currentIndex().row();
        out << QStringLiteral("Show in Catalogue, %1 run: %2 s (%3 s processor; goal 0.2 s); "
                              "node \"%4\", row \"%5\"; peak memory %6 MB\n")
                   .arg(run == 0 ? QStringLiteral("first") : QStringLiteral("again"))
                   .arg(wall, 0, 'f', 3)
                   .arg(processSeconds() - cpu, 0, 'f', 3)
                   .arg(window->TreeView->currentItem()->text(0), window->contents()->rowName(row))
                   .arg(bench::peakMemoryMiB(), 0, 'f', 0);
        out.flush();
        // The next run starts from a tree whose nodes exist; the first made them.
        window->TreeView->setCurrentItem(window->rootNode());
    }
    window->FormDestroy();
    window.reset();
    AppSession::ShutdownOptions options;
    options.backup = false;
    options.savePreferences = false;
    session.shutdown(options);
    return 0;
}
