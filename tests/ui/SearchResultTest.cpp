#include "WindowFixture.h"

#include "app/AppHome.h"
#include "model/CatalogueStore.h"
#include "model/VolumeMedium.h"
#include "ui/MainActions.h"
#include "ui/SearchFactsFields.h"
#include "ui/WindowLayout.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <functional>

namespace
{

// The window's catalogue with a second volume, "Archive" in "Sounds", beside the Holiday
// Disc of WindowTest:
//
//   notes.txt   2008/Paris/beach.txt   alpha/x.txt   Beta/y.txt   zoo/z.txt
//
// so that a search finds files of the same name in two volumes, and folders whose names
// differ in letter case.
class SearchResultTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        const QString archive = tree.path() + QStringLiteral("/Archive");
        for (const char* relative :
             {"notes.txt", "2008/Paris/beach.txt", "alpha/x.txt", "Beta/y.txt", "zoo/z.txt"})
            testing_support::writeFile(archive + QLatin1Char('/') + QLatin1String(relative), "x");
        addVolume(archive, 2);
    }

    // Runs the Search page's search for a file-name pattern and reads every row found.
    void search(const QString& pattern)
    {
        window->edtFileName->setText(pattern);
        window->actions.Action_Search->trigger();
        list().fetchAll();
    }
    QStringList locations() const
    {
        QStringList result;
        for (int row = 0; row < list().rowCount(); ++row)
            result << list().text(row, ContentsModel::LocationColumn);
        return result;
    }
    QStringList locationsOf(const QString& name) const
    {
        QStringList result;
        for (int row = 0; row < list().rowCount(); ++row) {
            if (list().rowName(row) == name)
                result << list().text(row, ContentsModel::LocationColumn);
        }
        result.sort();
        return result;
    }
    bool locationShown() const
    {
        return !window->ListView->isColumnHidden(ContentsModel::LocationColumn);
    }
};

TEST_F(SearchResultTest, FoundFilesSayWhichVolumeAndFolderHoldThem)
{
    start();
    EXPECT_FALSE(locationShown()) << "a folder's contents have no Location column";
    search(QStringLiteral("*"));
    EXPECT_TRUE(locationShown());
    EXPECT_EQ(list().headerData(ContentsModel::LocationColumn, Qt::Horizontal, Qt::DisplayRole),
              "Location");
    const struct {
        const char* name;
        QStringList locations;
    } cases[] = {
        {"beach.txt", {"Archive / 2008 / Paris", "Holiday Disc / Photos / 2004 / Summer"}},
        {"apple.txt", {"Holiday Disc"}},
        {"notes.txt", {"Archive"}},
        {"IMG_0001.JPG", {"Holiday Disc / Photos"}},
        {"y.txt", {"Archive / Beta"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(locationsOf(QLatin1String(c.name)), c.locations) << c.name;
    const int row = rowOf(QStringLiteral("notes.txt"));
    EXPECT_EQ(list().data(list().index(row, ContentsModel::LocationColumn), Qt::AccessibleTextRole),
              "Archive")
        << "the accessibility tree reads the location too";

    // Back to a folder: its rows have no location and the column goes.
    open({"Pictures", "Holiday Disc"});
    EXPECT_FALSE(locationShown());
    EXPECT_TRUE(
        list().text(rowOf(QStringLiteral("apple.txt")), ContentsModel::LocationColumn).isEmpty());
    search(QStringLiteral("beach.txt"));
    EXPECT_TRUE(locationShown());
    EXPECT_EQ(locations().size(), 2);
}

TEST_F(SearchResultTest, TheLocationColumnSortsLetterCaseAsideBothWays)
{
    start();
    search(QStringLiteral("*.txt"));
    clickHeader(ContentsModel::LocationColumn);
    QStringList ascending = locations();
    QStringList expected = ascending;
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(ascending, expected);
    ascending.removeDuplicates();
    EXPECT_EQ(ascending.mid(0, 5),
              (QStringList{"Archive", "Archive / 2008 / Paris", "Archive / alpha", "Archive / Beta",
                           "Archive / zoo"}))
        << "case-blind: alpha, Beta, zoo";
    EXPECT_TRUE(window->ListView->header()->isSortIndicatorShown());
    EXPECT_EQ(window->ListView->header()->sortIndicatorSection(), ContentsModel::LocationColumn);

    clickHeader(ContentsModel::LocationColumn);
    QStringList descending = locations();
    std::reverse(expected.begin(), expected.end());
    descending.removeDuplicates();
    expected.removeDuplicates();
    EXPECT_EQ(descending, expected);
}

TEST_F(SearchResultTest, TheLocationColumnKeepsItsWidthWhileHiddenAndBetweenRuns)
{
    start();
    search(QStringLiteral("*"));
    window->ListView->setColumnWidth(ContentsModel::LocationColumn, 222);
    open({"Pictures"});
    search(QStringLiteral("*"));
    // The columns share the list's width, so what shows may be more or less; the width the
    // user set is the one kept.
    open({"Pictures"});
    finishDesktop(session, std::move(window));
    EXPECT_EQ(
        WindowLayout::load(AppHome::iniPath()).columnWidths.value(ContentsModel::LocationColumn),
        222);

    start();
    search(QStringLiteral("*"));
    finishDesktop(session, std::move(window));
    EXPECT_EQ(
        WindowLayout::load(AppHome::iniPath()).columnWidths.value(ContentsModel::LocationColumn),
        222);
    start();
}

// At the window's smallest size the found files' columns share the list's width: every
// header lies within the view, and nothing scrolls sideways. The widths the user set come
// back when the window grows, and the layout keeps them.
TEST_F(SearchResultTest, AtTheSmallestWindowEveryColumnOfFoundFilesShowsWithoutScrolling)
{
    // A size text wider than the Size header's title.
    const QString big = tree.path() + QStringLiteral("/Big");
    testing_support::writeFile(big + QStringLiteral("/photo.txt"), QByteArray(14 * 1024, 'x'));
    addVolume(big, 1);
    start();
    QTreeView* view = window->ListView;
    const QHeaderView* header = view->header();
    search(QStringLiteral("*"));
    view->setColumnWidth(ContentsModel::NameColumn, 350);
    const auto resized = [&](int width, int height) {
        window->resize(width, height);
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), QSize(width, height), 5000);
        QCoreApplication::processEvents();
    };
    resized(640, 480);
    const int room = view->viewport()->width();
    for (int column = 0; column < ContentsModel::ColumnCount; ++column) {
        const int left = header->sectionViewportPosition(column);
        EXPECT_GE(left, 0) << column;
        EXPECT_LE(left + header->sectionSize(column), room) << column << " in " << room;
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    }
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_LT(view->columnWidth(ContentsModel::NameColumn), 350);
    // A size is never cut while Name has room to give.
    const int textMargins =
        2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int row = 0; row < list().rowCount(); ++row) {
        const QString size = list().text(row, ContentsModel::SizeColumn);
        EXPECT_GE(header->sectionSize(ContentsModel::SizeColumn),
                  view->fontMetrics().horizontalAdvance(size) + textMargins)
            << size.toStdString();
    }

    resized(1600, 1000);
    EXPECT_EQ(view->columnWidth(ContentsModel::NameColumn), 350);
    EXPECT_EQ(header->sectionViewportPosition(ContentsModel::LocationColumn) +
                  header->sectionSize(ContentsModel::LocationColumn),
              view->viewport()->width())
        << "Location takes the room left";
    resized(640, 480);
    finishDesktop(session, std::move(window));
    start();
    EXPECT_EQ(window->ListView->columnWidth(ContentsModel::NameColumn), 350);
}

// Show in Catalogue, from each way a user reaches it, takes the tree to the file's folder
// (making its nodes on the way), the Browse page to the front and the list to the file.
TEST_F(SearchResultTest, ShowInCatalogueSelectsTheFileInItsFolderFromEachWayIn)
{
    enum class Way { DoubleClick, Enter, Popup };
    const struct {
        const char* name;
        const char* location;
        Way way;
        QStringList node;
        QStringList rows; // the folder's list
    } cases[] = {
        {"beach.txt",
         "Archive / 2008 / Paris",
         Way::DoubleClick,
         {"Sounds", "Archive", "2008", "Paris"},
         {"beach.txt"}},
        {"beach.txt",
         "Holiday Disc / Photos / 2004 / Summer",
         Way::Popup,
         {"Pictures", "Holiday Disc", "Photos", "2004", "Summer"},
         {"beach.txt"}},
        {"notes.txt",
         "Archive",
         Way::Enter,
         {"Sounds", "Archive"},
         {"2008", "alpha", "Beta", "zoo", "notes.txt"}},
        {"winter.txt",
         "Holiday Disc / Photos / 2004",
         Way::Popup,
         {"Pictures", "Holiday Disc", "Photos", "2004"},
         {"Summer", "winter.txt"}},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        window->PageControl->setCurrentWidget(window->tstSearch);
        search(QLatin1String(c.name));
        int row = -1;
        for (int at = 0; at < list().rowCount(); ++at) {
            if (list().text(at, ContentsModel::LocationColumn) == QLatin1String(c.location))
                row = at;
        }
        ASSERT_GE(row, 0);
        const QModelIndex index = list().index(row, 0);
        window->ListView->setCurrentIndex(index);
        switch (c.way) {
        case Way::DoubleClick: {
            // A double click is a click, then the second press that the view takes as one.
            const QPoint at = window->ListView->visualRect(index).center();
            QTest::mouseClick(window->ListView->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(window->ListView->viewport(), Qt::LeftButton, {}, at);
            break;
        }
        case Way::Enter:
            focus(window->ListView);
            QTest::keyClick(window->ListView, Qt::Key_Return);
            break;
        case Way::Popup:
            window->actions.Action_ShowInCatalogue->trigger();
            break;
        }
        EXPECT_EQ(window->PageControl->currentWidget(), window->tstBrowse);
        QTreeWidgetItem* expected = node(c.node);
        ASSERT_TRUE(expected) << "the folder nodes are made on the way";
        EXPECT_EQ(window->TreeView->currentItem(), expected);
        for (QTreeWidgetItem* up = expected->parent(); up; up = up->parent())
            EXPECT_TRUE(up->isExpanded()) << up->text(0).toStdString();
        EXPECT_FALSE(locationShown());
        EXPECT_EQ(names(), c.rows);
        const QModelIndex current = window->ListView->currentIndex();
        EXPECT_EQ(list().rowName(current.row()), QLatin1String(c.name));
        EXPECT_TRUE(
            window->ListView->viewport()->rect().intersects(window->ListView->visualRect(current)))
            << "the file's row is in view";
        EXPECT_TRUE(window->ListView->selectionModel()->isRowSelected(current.row(), {}));
    }
}

// The Menu key on a found file opens its popup, whose first entry is Show in Catalogue under
// that caption for assistive tools too; on a folder's rows it stays the tree's popup.
TEST_F(SearchResultTest, TheMenuKeyOpensAFoundFilesPopupWithShowInCatalogue)
{
    start();
    search(QStringLiteral("y.txt"));
    window->ListView->setCurrentIndex(list().index(0, 0));
    focus(window->ListView);
    QMenu* popup = window->actions.ListPopMenu;
    QSignalSpy shown(popup, &QMenu::aboutToShow);
    QTest::keyClick(window->ListView, Qt::Key_Menu);
    ASSERT_EQ(shown.count(), 1);
    QTRY_VERIFY(popup->isVisible());
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup);
    ASSERT_TRUE(menu);
    ASSERT_GT(menu->childCount(), 0);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), "Show in Catalogue");
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_COMPARE(window->TreeView->currentItem(), node({"Sounds", "Archive", "Beta"}));
    EXPECT_EQ(list().rowName(window->ListView->currentIndex().row()), "y.txt");

    QSignalSpy treePopup(window->actions.RightPopMenu, &QMenu::aboutToShow);
    QTest::keyClick(window->ListView, Qt::Key_Menu);
    EXPECT_EQ(treePopup.count(), 1) << "a folder's rows keep the tree's popup";
    window->actions.RightPopMenu->close();
    EXPECT_FALSE(popup->isVisible());
}

// The tip of a found file names the medium to fetch before the file's own texts; a folder's
// rows keep their tips as they were.
TEST_F(SearchResultTest, TheTipOfAFoundFileNamesItsMedium)
{
    QString archivePath;
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        db.exec(QStringLiteral("UPDATE Volumns SET [Type] = 'CD-ROM', SerialNumber = "
                               "'1234-ABCD' WHERE VolumnName = 'Archive'"));
        const qint64 archive = CatalogueStore(db).volumesNamed(QStringLiteral("Archive")).at(0);
        MediumPlace place;
        place.serial = QStringLiteral("1234-ABCD");
        place.pathInMedium = QStringLiteral("/");
        place.mountKnown = true;
        place.mountRoot = true;
        place.device = QStringLiteral("/dev/sr0");
        place.fsType = QStringLiteral("iso9660");
        place.label = QStringLiteral("ARCHIVE 2008");
        recordVolumeMedium(db, archive, place);
        // A medium without a label, whatever the disc the tests run on has.
        MediumPlace unlabelled = place;
        unlabelled.label.clear();
        recordVolumeMedium(
            db, CatalogueStore(db).volumesNamed(QStringLiteral("Holiday Disc")).at(0), unlabelled);
        archivePath =
            QueryValue(db, QStringLiteral("SELECT Path FROM Volumns WHERE VolumnID = ?"), {archive})
                .toString();
    }
    start();
    const auto tipOf = [&](const QString& name) {
        const int row = rowOf(name);
        const QPoint at = window->ListView->viewport()->mapToGlobal(
            window->ListView->visualRect(list().index(row, 0)).center());
        window->ListViewInfoTip(row, at);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    search(QStringLiteral("notes.txt"));
    EXPECT_EQ(tipOf(QStringLiteral("notes.txt")),
              QStringLiteral("Volume: Archive\nMedium: label \"ARCHIVE 2008\", CD-ROM, serial "
                             "number 1234-ABCD\n"
                             "Filesystem: iso9660 on /dev/sr0\nCatalogued from: ") +
                  archivePath);

    search(QStringLiteral("track.mp3"));
    QString fileInfo, extraInfo, description;
    GetFileTexts(session.connection(), list().rowKey(0), fileInfo, extraInfo, description);
    ASSERT_FALSE(extraInfo.isEmpty());
    const QString tip = tipOf(QStringLiteral("track.mp3"));
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Volume: Holiday Disc\n"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\nMedium: "))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("label"))) << "no empty label: " << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("\n\n") + extraInfo.replace("\r\n", "\n")))
        << tip.toStdString();

    open({"Pictures", "Holiday Disc", "Music"});
    EXPECT_EQ(tipOf(QStringLiteral("track.mp3")), extraInfo) << "no medium in a folder's list";
}

} // namespace

namespace
{

// The second group of the Search page's fields finds files by what they are, each field
// combined with the first group's; the group folds away and Enter in its fields searches.
TEST_F(SearchResultTest, TheSecondGroupOfFieldsFindsFilesByWhatTheyAre)
{
    start();
    SearchFactsFields& facts = *window->factsFields;
    EXPECT_FALSE(facts.isVisibleTo(window->tstSearch)) << "folded away at first";
    window->btnMoreCriteria->click();
    EXPECT_TRUE(facts.isVisibleTo(window->tstSearch));
    EXPECT_EQ(window->btnMoreCriteria->accessibleName(), "More criteria");

    search(QStringLiteral("track.mp3"));
    ASSERT_EQ(list().rowCount(), 1);
    const std::optional<MediaFacts> track =
        CatalogueStore(session.connection()).facts(list().rowKey(0));
    ASSERT_TRUE(track && !track->artist.isEmpty()) << "the tagged sample names its artist";
    const QString artistStart = track->artist.left(3) + QLatin1Char('*');

    const struct {
        const char* what;
        std::function<void()> set;
        QStringList found; // with File Name "*", sorted
    } cases[] = {
        {"kind music",
         [&] { facts.cboKind->setCurrentIndex(facts.cboKind->findText("Music")); },
         {"track.mp3"}},
        {"kind image",
         [&] { facts.cboKind->setCurrentIndex(facts.cboKind->findText("Image")); },
         {"IMG_0001.JPG"}},
        {"artist pattern", [&] { facts.edtArtist->setText(artistStart); }, {"track.mp3"}},
        {"artist and kind image",
         [&] {
             facts.edtArtist->setText(artistStart);
             facts.cboKind->setCurrentIndex(facts.cboKind->findText("Image"));
         },
         {}},
        {"has position", [&] { facts.chkHasPosition->setChecked(true); }, {}},
        {"rating", [&] { facts.cboRating->setCurrentIndex(facts.cboRating->findText("0")); }, {}},
        {"keyword", [&] { facts.edtKeyword->setText("holiday"); }, {}},
    };
    const auto reset = [&] {
        facts.cboKind->setCurrentIndex(0);
        facts.edtArtist->clear();
        facts.chkHasPosition->setChecked(false);
        facts.cboRating->setCurrentIndex(0);
        facts.edtKeyword->clear();
    };
    for (const auto& c : cases) {
        reset();
        c.set();
        search(QStringLiteral("*"));
        QStringList found = names();
        found.sort();
        EXPECT_EQ(found, c.found) << c.what;
    }

    // Enter in a field of the second group runs the search as in the first.
    reset();
    facts.cboKind->setCurrentIndex(facts.cboKind->findText("Music"));
    window->edtFileName->setText(QStringLiteral("*"));
    focus(facts.edtCamera);
    QTest::keyClick(facts.edtCamera, Qt::Key_Return);
    EXPECT_EQ(names(), QStringList{"track.mp3"});
}

} // namespace
