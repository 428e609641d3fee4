/*
 * Tests of the main window on a catalogue that cannot be written. The fixture starts and closes
 * the window once so that the exit writes a backup, makes the Data folder read-only, then starts
 * again and checks that the session is read-only. The tests check that each command that would
 * change the catalogue, with its popup items and toolbar buttons, is disabled with a tip saying
 * why, and that triggering one changes nothing. They also check that browsing, searching,
 * thumbnails and HTML export still work, that the tree refuses drag and drop, and that property
 * dialogs offer an OK that stays disabled.
 */
#include "DialogFixture.h"
#include "MountedFolders.h"
#include "WindowFixture.h"

#include "ui/CatalogueTree.h"
#include "ui/DialogKit.h"
#include "ui/Form_Category.h"
#include "ui/Form_File.h"
#include "ui/Form_Folder.h"
#include "ui/Form_Volumn.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace
{

// The window on a catalogue that cannot be written, with a backup beside it.
class ReadOnlyWindow : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // An ASSERT inside SetUp only returns from this function, so a failed base setup has to be
        // checked here before going on.
        ASSERT_FALSE(HasFailure());
        // An exit writes the backup, so that Restore Backup would have one to offer.
        start();
        finishDesktop(session, std::move(window));
        readOnly = std::make_unique<testing_support::ReadOnlyFolder>(home.file("Data"));
        if (!readOnly->active())
            GTEST_SKIP() << readOnly->error().toStdString();
        start();
        ASSERT_TRUE(session.isReadOnly());
        home.sink.messages.clear(); // the notice that it was opened read-only
    }
    void TearDown() override
    {
        // Modal handlers that a test registered but never used are dropped before the base fixture
        // tears down the window.
        dropPendingModalSteps();
        WindowTest::TearDown();
        // The read-only folder is released only after the base teardown has finished.
        readOnly.reset();
    }

    // What a disabled command that would change the catalogue says.
    QString refusal(const QString& what) const
    {
        // For example, refusal("Delete") gives "The catalogue <path> cannot be written (it was
        // opened read-only): Delete is not possible."
        return QStringLiteral("The catalogue %1 cannot be written (it was opened read-only): %2 "
                              "is not possible.")
            .arg(session.databasePath(), what);
    }
    QToolButton* toolButton(const QString& caption) const
    {
        for (QAction* action : window->ToolBar2->actions()) {
            // Captions are compared with '&' removed, so "&New" matches "New"; when no action
            // matches, the lookup gives nullptr.
            if (action->text().remove('&') == caption)
                return qobject_cast<QToolButton*>(window->ToolBar2->widgetForAction(action));
        }
        return nullptr;
    }
    void openMenus()
    {
        // What opening the menus runs first.
        Q_EMIT window->actions.RightPopMenu->aboutToShow();
        // This is the first menu of the menu bar.
        Q_EMIT window->menuBar()->actions().front()->menu()->aboutToShow();
    }

    std::unique_ptr<testing_support::ReadOnlyFolder> readOnly;
};

TEST_F(ReadOnlyWindow, CommandsThatWouldChangeTheCatalogueAreDisabledAndSayWhy)
{
    const MainActions& actions = window->actions;
    const struct {
        QAction* action;
        const char* name;
        std::vector<QAction*> items; // the popup's items for it
    } refused[] = {
        {actions.Action_NewCategory, "New Category", {actions.miNewCategory}},
        {actions.Action_AddVolumn, "Add Volumn", {actions.miAddVolumn}},
        {actions.Action_Delete, "Delete", {actions.miDeleteCategory, actions.miDeleteVolumn}},
        {actions.Action_UpdateVolumn, "Update Volumn", {actions.miUpdateVolumn}},
        {actions.Action_RestoreBackup, "Restore Backup", {}},
    };
    // Four depths are checked: nothing open, a category, a volume and a folder inside it. Each
    // depth must keep the refusals.
    for (const QStringList& path :
         {QStringList(), QStringList({"Pictures"}), QStringList({"Pictures", "Holiday Disc"}),
          QStringList({"Pictures", "Holiday Disc", "Photos"})}) {
        SCOPED_TRACE(path.join('/').toStdString());
        open(path);
        openMenus();
        for (const auto& r : refused) {
            SCOPED_TRACE(r.name);
            EXPECT_FALSE(r.action->isEnabled());
            EXPECT_EQ(r.action->toolTip(), refusal(r.name));
            EXPECT_EQ(r.action->statusTip(), refusal(r.name));
            for (QAction* item : r.items) {
                EXPECT_FALSE(item->isEnabled());
                EXPECT_EQ(item->toolTip(), refusal(r.name));
            }
        }
        // Looking, searching and exporting stay.
        EXPECT_TRUE(actions.Action_Search->isEnabled());
        EXPECT_TRUE(actions.Action_Properties->isEnabled());
        EXPECT_TRUE(actions.Action_ShowThumbnail->isEnabled());
        // Export to HTML is enabled only when a volume is open, that is, when the path has two
        // parts.
        EXPECT_EQ(actions.Action_ExportToHTML->isEnabled(), path.size() == 2);
    }
    for (const auto& [caption, name] :
         {std::pair{"New", "New Category"}, {"Add", "Add Volumn"}, {"Delete", "Delete"}}) {
        QToolButton* button = toolButton(caption);
        ASSERT_TRUE(button) << caption;
        EXPECT_FALSE(button->isEnabled()) << caption;
        EXPECT_EQ(button->toolTip(), refusal(name));
    }
    // A refused command does nothing.
    select(node({"Sounds"}));
    // The sink would confirm any question, yet Delete still leaves Sounds in place and shows no
    // message.
    home.sink.answer = true;
    actions.Action_Delete->trigger();
    EXPECT_TRUE(node({"Sounds"}));
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(ReadOnlyWindow, TheCatalogueCanStillBeBrowsedSearchedAndExported)
{
    open({"Pictures", "Holiday Disc", "Photos"});
    EXPECT_TRUE(names().contains("IMG_0001.JPG"));
    selectRow("IMG_0001.JPG");
    ASSERT_TRUE(window->thumbnailFrame());
    EXPECT_TRUE(window->thumbnailFrame()->isVisible());

    window->edtFileName->setText("*.csv");
    window->actions.Action_Search->trigger();
    EXPECT_EQ(names(), QStringList({"cherry.csv"}));

    QTemporaryDir out;
    // The export folder chooser and the URL opener are replaced so that no dialog or browser
    // opens; the opener is reset right after the export.
    window->chooseExportFolder = [&](QWidget*) { return out.path(); };
    dialogkit::setUrlOpener([](const QUrl&) { return true; });
    select(volumeNode());
    window->actions.Action_ExportToHTML->trigger();
    dialogkit::setUrlOpener({});
    // The export writes index.htm under a folder named for the volume.
    EXPECT_TRUE(QFileInfo::exists(out.filePath("Holiday Disc/index.htm")));
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(ReadOnlyWindow, NothingIsDraggedOrDroppedInTheTree)
{
    auto* tree = static_cast<CatalogueTree*>(window->TreeView);
    EXPECT_FALSE(tree->dragEnabled());
    ASSERT_TRUE(tree->acceptsDrop);
    // acceptsDrop refuses both a volume dropped onto a category and a category dropped onto
    // another category.
    EXPECT_FALSE(tree->acceptsDrop(true, volumeNode(), node({"Sounds"})));
    EXPECT_FALSE(tree->acceptsDrop(true, node({"Sounds"}), node({"Pictures"})));
    // Even when the drop handler is called directly, Holiday Disc stays under Pictures.
    window->TreeViewDragDrop(volumeNode(), node({"Sounds"}));
    EXPECT_EQ(volumeNode()->parent(), node({"Pictures"}));
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(ReadOnlyWindow, PropertiesShowWhatIsStoredWithoutAnOkThatSaves)
{
    const struct {
        QStringList path;
        const char* row; // a row of the list to focus, or the tree's node
        const char* dialogClass;
        const char* what;
    } cases[] = {
        {{"Pictures"}, nullptr, "TfrmCategory", "saving the category"},
        {{"Pictures", "Holiday Disc"}, nullptr, "TfrmVolumn", "saving the volume"},
        {{"Pictures", "Holiday Disc", "Photos"},
         nullptr,
         "TfrmFolder",
         "saving the folder's description"},
        {{"Pictures", "Holiday Disc"}, "apple.txt", "TfrmFile", "saving the file's description"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialogClass);
        open(c.path);
        if (c.row) {
            focus(window->ListView);
            selectRow(c.row);
        } else {
            focus(window->TreeView);
        }
        bool shown = false;
        // The handler runs on the dialog of the given class. It finds OK by its text, checks that
        // the button is disabled and carries the refusal, and checks that clicking it leaves the
        // dialog open before Escape closes it.
        whenModal(
            [&](QWidget* modal) {
                shown = true;
                QPushButton* ok = nullptr;
                for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                    if (button->text() == "OK")
                        ok = button;
                }
                ASSERT_TRUE(ok);
                EXPECT_FALSE(ok->isEnabled());
                EXPECT_EQ(ok->toolTip(), refusal(c.what));
                QTest::mouseClick(ok, Qt::LeftButton);
                EXPECT_TRUE(modal->isVisible());
                QTest::keyClick(modal, Qt::Key_Escape);
            },
            c.dialogClass);
        // Properties opens the dialog for the focused view: the selected list row when the list
        // has focus, otherwise the current tree node.
        window->actions.Action_Properties->trigger();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(home.sink.messages.empty());
    }
}

} // namespace
