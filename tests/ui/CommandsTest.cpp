/*
 * Tests the main window's commands: the tree's popup menu, which actions are enabled for the
 * selected node, deletion, the search page, drag and drop in the catalogue tree, HTML export, help
 * links and restoring a backup. CommandsTest builds on WindowTest, whose start opens a window over
 * a catalogue with the categories Pictures and Sounds. Pictures holds the volume Holiday Disc with
 * the folder Photos and its subfolder 2004. SetUp swaps dialogkit's URL opener for one that
 * records each URL in opened, and TearDown removes it again. Messages and confirmations are
 * collected by home.sink, whose answer field decides how each confirmation is answered.
 */
#include "WindowFixture.h"

#include "app/Backup.h"
#include "app/Manage_Utilities.h"
#include "search/Manage_Search.h"
#include "ui/CatalogueTree.h"
#include "ui/DialogKit.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTabWidget>

#include <functional>
#include <map>

namespace
{

// The popup's items that show for the selected node.
QStringList visibleItems(const MainActions& actions)
{
    QStringList shown;
    // Skips separators and hidden items, and strips the ampersand that marks a mnemonic so the
    // texts compare with plain captions.
    for (QAction* item : actions.RightPopMenu->actions()) {
        if (!item->isSeparator() && item->isVisible())
            shown << item->text().remove('&'); // the underlined letter aside
    }
    return shown;
}

// Returns the first column of the query's first row as an int, or -1 when there is no row.
int rowsOf(DBConnection& db, const QString& sql)
{
    SqlQuery query(db, sql);
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

class CommandsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Returns true, so every open counts as successful.
        dialogkit::setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it is cleared before the base tear-down.
        dialogkit::setUrlOpener({});
        WindowTest::TearDown();
    }

    // A top-level category node found by name through the fixture's path lookup; null when absent.
    QTreeWidgetItem* category(const QString& name) const { return node({name}); }
    int count(const QString& sql) { return rowsOf(session.connection(), sql); }
    void openPopup()
    {
        // What opening the menu runs first.
        Q_EMIT window->actions.RightPopMenu->aboutToShow();
    }
    // Drags `dragged` onto `target` through the tree's own drag and drop handling.
    bool dragOnto(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
    {
        // The static cast holds only while the window's tree is a CatalogueTree.
        auto* tree = static_cast<CatalogueTree*>(window->TreeView);
        // Scrolling first keeps the target's rectangle inside the viewport, so its centre is a
        // point the events can hit.
        tree->scrollToItem(target);
        const QPoint at = tree->visualItemRect(target).center();
        QMimeData data;
        // The dragged item is set before any event, and endDrag runs whether or not a drop was
        // sent.
        tree->beginDrag(dragged);
        // The enter makes the tree the drag's target; moves and the drop then go to it.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        // A drop is sent only after an accepted move, so the return value is the tree's own
        // acceptance.
        const bool accepted = move.isAccepted();
        if (accepted) {
            QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tree->viewport(), &drop);
        }
        tree->endDrag();
        return accepted;
    }

    QList<QUrl> opened;
};

TEST_F(CommandsTest, PopupShowsTheItemsOfTheSelectedNodesKind)
{
    start();
    const QStringList onCategory = {"New Category", "Delete Category", "Add", "Properties"};
    const QStringList onVolume = {"Export to HTML File", "Update Volumn", "Delete Volumn",
                                  "Properties"};
    // An empty path selects the root node; each path is followed from the root down.
    const struct {
        QStringList path;
        QStringList shown;
    } cases[] = {
        {{}, {"Properties"}},
        {{"Pictures"}, onCategory},
        {{"Sounds"}, onCategory},
        {{"Pictures", "Holiday Disc"}, onVolume},
        {{"Pictures", "Holiday Disc", "Photos"}, {"Properties"}},
    };
    for (const auto& c : cases) {
        open(c.path);
        openPopup();
        EXPECT_EQ(visibleItems(window->actions), c.shown) << c.path.join('/').toStdString();
    }
    // With no current item, only New Category is offered.
    window->TreeView->setCurrentItem(nullptr);
    openPopup();
    EXPECT_EQ(visibleItems(window->actions), QStringList({"New Category"}));
}

TEST_F(CommandsTest, DeleteRefusesACategoryThatIsNotEmptyAndAsksBeforeDeleting)
{
    start();
    select(category("Pictures"));
    // Pictures holds Holiday Disc, so deletion is refused with an error and the node stays.
    window->Action_DeleteExecute();
    ASSERT_EQ(home.sink.messages.size(), 1u);
    EXPECT_EQ(home.sink.messages[0].kind, "error");
    EXPECT_EQ(home.sink.messages[0].text, "Cannot delete a category when it is not empty.");
    EXPECT_TRUE(category("Pictures"));

    // No, the default answer, leaves everything as it was.
    home.sink.messages.clear();
    select(category("Sounds"));
    window->Action_DeleteExecute();
    ASSERT_EQ(home.sink.messages.size(), 1u);
    EXPECT_EQ(home.sink.messages[0].kind, "confirm");
    EXPECT_EQ(home.sink.messages[0].text, "Delete category - Sounds?");
    // The confirmation's caption is recorded in the sink's sql field.
    EXPECT_EQ(home.sink.messages[0].sql, "Confirm Deletion");
    EXPECT_TRUE(category("Sounds"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Categories"), 2);

    // From here on, confirmations are answered yes.
    home.sink.answer = true;
    window->Action_DeleteExecute();
    EXPECT_FALSE(category("Sounds"));
    // The catalogue's top-level list loses Sounds too, leaving one category.
    EXPECT_EQ(window->catalog()->Categories.size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Categories"), 1);
}

TEST_F(CommandsTest, DeletingAVolumeTakesItsRowsAndLeavesItsCategoryEmpty)
{
    start();
    open({"Pictures", "Holiday Disc"});
    ASSERT_GT(list().rowCount(), 0);
    // Declining first shows that the question names the volume and that the node survives.
    home.sink.answer = false;
    window->Action_DeleteExecute();
    EXPECT_EQ(home.sink.messages.back().text, "Delete volumn - Holiday Disc?");
    EXPECT_TRUE(volumeNode());

    home.sink.answer = true;
    window->Action_DeleteExecute();
    EXPECT_FALSE(volumeNode());
    // Deleting the volume also removes its file and folder rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Volumns"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Folders"), 0);
    EXPECT_TRUE(window->catalog()->Categories.front()->Volumns.empty());

    // Now empty, the category can go too.
    home.sink.messages.clear();
    select(category("Pictures"));
    window->Action_DeleteExecute();
    EXPECT_FALSE(category("Pictures"));
    EXPECT_EQ(home.sink.count("error"), 0);
}

TEST_F(CommandsTest, DeleteDoesNothingOnTheRootOrAFolder)
{
    start();
    home.sink.answer = true;
    // The root (empty path) and the folder Photos: neither can be deleted, so no confirmation is
    // asked even though the answer is set to yes.
    for (const QStringList& path :
         {QStringList(), QStringList({"Pictures", "Holiday Disc", "Photos"})}) {
        open(path);
        window->Action_DeleteExecute();
    }
    EXPECT_TRUE(home.sink.messages.empty());
    EXPECT_TRUE(node({"Pictures", "Holiday Disc", "Photos"}));
    // All five folders of the fixture's catalogue remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Folders"), 5);
}

TEST_F(CommandsTest, TheCommandsOnANodeAreEnabledWhereTheyActOnTheSelectedNode)
{
    start();
    const MainActions& actions = window->actions;
    // Expected enabled state of the delete commands and of the volume-only commands for each node.
    const struct {
        QStringList path;
        bool del;
        bool volume; // Update Volumn and Export to HTML File
    } cases[] = {
        {{}, false, false},
        {{"Pictures"}, true, false},
        {{"Pictures", "Holiday Disc"}, true, true},
        {{"Pictures", "Holiday Disc", "Photos"}, false, false},
        {{"Pictures", "Holiday Disc", "Photos", "2004"}, false, false},
        {{"Sounds"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.join('/').toStdString());
        open(c.path);
        EXPECT_EQ(actions.Action_Delete->isEnabled(), c.del);
        EXPECT_EQ(actions.miDeleteCategory->isEnabled(), c.del);
        EXPECT_EQ(actions.Action_UpdateVolumn->isEnabled(), c.volume);
        EXPECT_EQ(actions.Action_ExportToHTML->isEnabled(), c.volume);
        EXPECT_TRUE(actions.Action_NewCategory->isEnabled());
        EXPECT_TRUE(actions.Action_AddVolumn->isEnabled());
        // New Category carries no status tip on any node.
        EXPECT_TRUE(actions.Action_NewCategory->statusTip().isEmpty());
    }
    // With nothing selected, Delete and Update Volumn are both off.
    select(nullptr);
    EXPECT_FALSE(actions.Action_Delete->isEnabled());
    EXPECT_FALSE(actions.Action_UpdateVolumn->isEnabled());
}

TEST_F(CommandsTest, CtrlFShowsTheSearchPageAndEnterInAFieldSearches)
{
    start();
    open({"Pictures", "Holiday Disc"});
    const QStringList listed = names();
    // Ctrl+F switches pages without searching, so the list still shows the volume's rows.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window->PageControl->currentWidget(), window->tstSearch);
    EXPECT_EQ(names(), listed); // shown, not searched
    EXPECT_EQ(window->focusWidget(), window->edtFileName);

    // The pattern is typed straight after Ctrl+F, where the cursor is.
    QTest::keyClicks(window->focusWidget(), "*.TXT");
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    QStringList found = names();
    found.sort();
    // The lower-case .txt files match the upper-case pattern; after sorting by code unit, Banana
    // comes before apple and Ärger comes last.
    EXPECT_EQ(found,
              QStringList({"Banana.txt", "apple.txt", "beach.txt", "winter.txt", "Ärger.txt"}));
    // The tree's selection stays.
    EXPECT_EQ(window->TreeView->currentItem(), volumeNode());

    // Every criterion unknown: every file of the catalogue.
    window->edtFileName->clear();
    // Enter in the size box also starts a search; with the name cleared and the other criteria at
    // Don't know, every file row comes back.
    QTest::keyClick(window->cboSizeOperand, Qt::Key_Enter);
    EXPECT_EQ(list().rowCount(), count("SELECT COUNT(*) FROM Files"));
}

TEST_F(CommandsTest, SearchBySizeAndDateListsOnlyFileRows)
{
    start();
    // The range spans two whole days, up to the last millisecond of the second.
    const QDateTime from(QDate(2004, 5, 6), QTime(0, 0));
    const QDateTime to(QDate(2004, 5, 7), QTime(23, 59, 59, 999));
    // Each case sets all five criteria. The Don't know size case lists every file despite its
    // value of 5 MB, so the value counts only with At least or At most, and the date range counts
    // only under Specify date.
    const struct {
        const char* size;
        int value;
        const char* unit;
        const char* dates;
        QStringList found;
    } cases[] = {
        {"At least", 9, "KB", "Don't know", {"Banana.txt", "cherry.csv"}},
        {"At most",
         1,
         "KB",
         "Don't know",
         {"IMG_0001.JPG", "apple.txt", "beach.txt", "track.mp3", "winter.txt", "Ärger.txt"}},
        {"At most", 0, "MB", "Don't know", {"apple.txt"}},
        {"At least", 0, "MB", "Specify date", {"apple.txt", "Ärger.txt"}},
        {"Don't know",
         5,
         "MB",
         "Don't know",
         {"Banana.txt", "IMG_0001.JPG", "apple.txt", "beach.txt", "cherry.csv", "track.mp3",
          "winter.txt", "Ärger.txt"}},
    };
    for (const auto& c : cases) {
        // Picks the item with that caption; the boxes are not editable, as the next test checks.
        window->cboSizeOperand->setCurrentText(c.size);
        window->edtSize->setValue(c.value);
        window->cboSizeUnit->setCurrentText(c.unit);
        window->cboTimeOperand->setCurrentText(c.dates);
        window->FromDate->setDateTime(from);
        window->ToDate->setDateTime(to);
        window->actions.Action_Search->trigger();
        QStringList found = names();
        found.sort();
        EXPECT_EQ(found, c.found) << c.size << ' ' << c.value << c.unit << ' ' << c.dates;
    }
}

TEST_F(CommandsTest, EachSearchBoxItemIsACaptionForOneCriterion)
{
    start();
    // Each criterion is turned into an int, so one std::function type fits every row of the table.
    const auto size = [](const TSearch& s) { return int(s.sizeCondition()); };
    const auto unit = [](const TSearch& s) { return int(s.sizeUnit()); };
    const auto dates = [](const TSearch& s) { return int(s.dateCondition()); };
    // Every item of the three boxes, in their order; the first is selected at the start.
    const struct {
        QComboBox* box;
        const char* caption;
        std::function<int(const TSearch&)> criterion;
        int value;
    } items[] = {
        {window->cboSizeOperand, "Don't know", size, int(SizeCondition::Any)},
        {window->cboSizeOperand, "At least", size, int(SizeCondition::AtLeast)},
        {window->cboSizeOperand, "At most", size, int(SizeCondition::AtMost)},
        {window->cboSizeUnit, "KB", unit, int(SizeUnit::Kilobytes)},
        {window->cboSizeUnit, "MB", unit, int(SizeUnit::Megabytes)},
        {window->cboTimeOperand, "Don't know", dates, int(DateCondition::Any)},
        {window->cboTimeOperand, "Specify date", dates, int(DateCondition::Range)},
    };
    std::map<QComboBox*, QStringList> captions;
    for (const auto& item : items) {
        SCOPED_TRACE(item.caption);
        // On the first item of a box, a search filled before anything is selected must already
        // hold that item's value, so each box starts at its first item.
        if (captions[item.box].isEmpty()) {
            TSearch fresh(session.connection());
            window->fillSearch(fresh);
            EXPECT_EQ(item.criterion(fresh), item.value);
        }
        // The index is the number of captions seen so far for this box, so the table must list the
        // items in the box's order.
        const int index = int(captions[item.box].size());
        captions[item.box] << item.caption;
        ASSERT_LT(index, item.box->count());
        EXPECT_EQ(item.box->itemText(index), item.caption);
        item.box->setCurrentIndex(index);
        TSearch search(session.connection());
        window->fillSearch(search);
        EXPECT_EQ(item.criterion(search), item.value);
    }
    // Afterwards, each box holds exactly the listed captions, none more.
    for (const auto& [box, texts] : captions) {
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        EXPECT_EQ(shown, texts) << box->accessibleName().toStdString();
        EXPECT_FALSE(box->isEditable());
    }
}

TEST_F(CommandsTest, DragAndDropFollowsTheAcceptanceRules)
{
    start();
    QTreeWidgetItem* root = window->rootNode();
    QTreeWidgetItem* pictures = category("Pictures");
    QTreeWidgetItem* sounds = category("Sounds");
    open({"Pictures", "Holiday Disc"});
    QTreeWidgetItem* volume = volumeNode();
    QTreeWidgetItem* folder = volume->child(0);
    // A volume is accepted on another category or on the root but not on its own category; a
    // category is accepted on another category but not on itself, on the root it is already under,
    // or on a volume or folder. Folders, the root and drags from outside are never accepted.
    const struct {
        const char* what;
        QTreeWidgetItem* dragged;
        QTreeWidgetItem* target;
        bool fromTree;
        bool accepted;
    } cases[] = {
        {"volume onto another category", volume, sounds, true, true},
        {"category onto a category", sounds, pictures, true, true},
        {"category onto the root it is under", sounds, root, true, false},
        {"volume onto the root", volume, root, true, true},
        {"volume onto its own category", volume, pictures, true, false},
        {"category onto itself", pictures, pictures, true, false},
        {"category onto a volume", sounds, volume, true, false},
        {"category onto a folder", sounds, folder, true, false},
        {"a folder", folder, sounds, true, false},
        {"the root", root, sounds, true, false},
        {"nothing under the mouse", sounds, nullptr, true, false},
        {"a drag from elsewhere", volume, sounds, false, false},
    };
    // Calls the static check with the flag and the two items alone, with no event involved.
    for (const auto& c : cases)
        EXPECT_EQ(TfrmMain::TreeViewDragOver(c.fromTree, c.dragged, c.target), c.accepted)
            << c.what;
}

TEST_F(CommandsTest, DroppingMovesVolumesAndCategoriesInTheCatalogueAndTheTree)
{
    start();
    TCatalog& catalog = *window->catalog();
    // A volume onto the root is accepted and changes nothing.
    EXPECT_TRUE(dragOnto(volumeNode(), window->rootNode()));
    EXPECT_EQ(volumeNode()->parent(), category("Pictures"));

    ASSERT_TRUE(dragOnto(volumeNode(), category("Sounds")));
    QTreeWidgetItem* moved = node({"Sounds", "Holiday Disc"});
    ASSERT_TRUE(moved);
    // The single volume's CategoryID is now 2, which is Sounds, while Pictures (id 1) has no
    // volumes left.
    EXPECT_EQ(count("SELECT CategoryID FROM Volumns"), 2);
    EXPECT_TRUE(catalog.findCategory(1)->Volumns.empty());
    EXPECT_EQ(catalog.findCategory(2)->Volumns.size(), 1u);

    // Pictures is empty now; Sounds goes under it with its volume.
    ASSERT_TRUE(dragOnto(category("Sounds"), category("Pictures")));
    EXPECT_TRUE(node({"Pictures", "Sounds", "Holiday Disc"}));
    EXPECT_EQ(count("SELECT ParentCategoryID FROM Categories WHERE CategoryID = 2"), 1);
    // Sounds leaves the top-level list, which now holds only Pictures.
    EXPECT_EQ(catalog.Categories.size(), 1u);

    // Never under its own descendant: refused with a message, nothing changes.
    ASSERT_TRUE(dragOnto(category("Pictures"), node({"Pictures", "Sounds"})));
    // The drop itself goes through, but it is refused with exactly one error, and Pictures stays
    // at the top.
    EXPECT_EQ(home.sink.count("error"), 1);
    EXPECT_EQ(count("SELECT ParentCategoryID FROM Categories WHERE CategoryID = 1"), 0);
    EXPECT_EQ(category("Pictures")->parent(), window->rootNode());

    // Back to the top.
    ASSERT_TRUE(dragOnto(node({"Pictures", "Sounds"}), window->rootNode()));
    EXPECT_TRUE(node({"Sounds", "Holiday Disc"}));
    EXPECT_EQ(count("SELECT ParentCategoryID FROM Categories WHERE CategoryID = 2"), 0);
    EXPECT_EQ(catalog.Categories.size(), 2u);

    // What the next start sees agrees.
    finishDesktop(session, std::move(window));
    start();
    EXPECT_TRUE(node({"Sounds", "Holiday Disc"}));
}

TEST_F(CommandsTest, ExportWritesThePagesAndOpensTheVolumesPage)
{
    start();
    QTemporaryDir out;
    // Exports go to the temporary directory instead of a chooser.
    window->chooseExportFolder = [&](QWidget*) { return out.path(); };
    select(category("Pictures"));
    EXPECT_FALSE(window->actions.Action_ExportToHTML->isEnabled());
    select(volumeNode());
    ASSERT_TRUE(window->actions.Action_ExportToHTML->isEnabled());
    window->actions.Action_ExportToHTML->trigger();
    // The export makes a folder named after the volume, with its index page and a file under
    // Photos/images.
    const QString page = out.filePath("Holiday Disc/index.htm");
    EXPECT_TRUE(QFileInfo::exists(page));
    EXPECT_TRUE(QFileInfo::exists(out.filePath("Holiday Disc/Photos/images/IMG_0001.JPG")));
    // Exactly one URL is opened, the volume's page.
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(page)}));
    EXPECT_EQ(home.sink.count("error"), 0);

    // A folder chooser closed without a folder exports nothing.
    opened.clear();
    // An empty string stands for a chooser that was closed without a folder.
    window->chooseExportFolder = [](QWidget*) { return QString(); };
    window->actions.Action_ExportToHTML->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(CommandsTest, HelpAndHomePageOpenInTheBrowser)
{
    start();
    window->actions.miHomePage->trigger();
    window->actions.Action_Help->trigger();
    ASSERT_EQ(opened.size(), 2);
    // Home Page was triggered first, so its URL comes first.
    EXPECT_EQ(opened[0], QUrl(homePageAddress()));
    // The help comes from the program's data folder, whatever the current directory.
    EXPECT_TRUE(opened[1].isLocalFile());
    EXPECT_TRUE(QFileInfo::exists(opened[1].toLocalFile())) << opened[1].toString().toStdString();
}

TEST_F(CommandsTest, RestoreBackupShowsTheRestoredCatalogue)
{
    start();
    // Restore is disabled until a backup exists, and finishing the window writes one.
    EXPECT_FALSE(window->actions.Action_RestoreBackup->isEnabled());
    finishDesktop(session, std::move(window)); // an exit writes the backup
    start();
    ASSERT_TRUE(window->actions.Action_RestoreBackup->isEnabled());

    // A change after the backup, then the list showing rows.
    select(category("Sounds"));
    home.sink.answer = true;
    window->Action_DeleteExecute();
    ASSERT_FALSE(category("Sounds"));
    open({"Pictures", "Holiday Disc"});
    ASSERT_GT(list().rowCount(), 0);

    home.sink.messages.clear();
    window->actions.Action_RestoreBackup->trigger();
    // The answer is still yes, so the restore goes ahead; the question gives the backup's day,
    // short month, year and time, then names the last exit.
    ASSERT_GE(home.sink.count("confirm"), 1);
    EXPECT_TRUE(QRegularExpression("^Restore the catalogue as it was at \\d{1,2} \\w{3} \\d{4} "
                                   "\\d\\d:\\d\\d \\(the last exit\\)\\? All changes since "
                                   "will be lost\\.$")
                    .match(home.sink.messages[0].text)
                    .hasMatch())
        << home.sink.messages[0].text.toStdString();
    EXPECT_TRUE(category("Sounds"));
    // After the restore, the list is empty and the root is current.
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(window->TreeView->currentItem(), window->rootNode());
    // Nothing is selected, so nothing is there to delete, update or export.
    EXPECT_FALSE(window->actions.Action_Delete->isEnabled());
    EXPECT_FALSE(window->actions.Action_UpdateVolumn->isEnabled());
    EXPECT_FALSE(window->actions.Action_ExportToHTML->isEnabled());
    EXPECT_EQ(window->catalog()->Categories.size(), 2u);
    // The restored catalogue can be browsed at once.
    open({"Pictures", "Holiday Disc"});
    EXPECT_GT(list().rowCount(), 0);
}
