// What a desktop user does with the window and expects to work: Enter in the list, the tree
// after a search, a first Add, the names the window shows after a change, Help.
#include "DialogFixture.h"
#include "WindowFixture.h"

#include "app/AppDataDir.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/ThumbnailOrientation.h"
#include "search/Manage_Search.h"
#include "ui/DialogKit.h"
#include "ui/Form_Category.h"
#include "ui/Form_Volumn.h"
#include "ui/ListHint.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace
{

// Helpers that drive the main window as a user does: type a pattern and trigger Search, click a
// tree node where it is drawn, and count and cancel the next modal dialog.
class DesktopUse : public WindowTest
{
protected:
    void TearDown() override
    {
        // Steps still waiting for a dialog go first, so none of them is left to act on a dialog of
        // a later test; then the URL opener a test may have replaced is reset before the window
        // fixture tears down.
        dropPendingModalSteps();
        dialogkit::setUrlOpener({});
        WindowTest::TearDown();
    }

    // Counts the next modal dialog in `opened` and closes it as Cancel does.
    void cancelNextDialog(int& opened)
    {
        // `opened` is captured by reference; a step that never ran is deleted in TearDown, so it
        // never writes to a test's counter once that test has ended.
        whenModal([&opened](QWidget* dialog) {
            ++opened;
            // With no class name given, whenModal passes on any modal widget, so the cast relies
            // on the next modal widget being a QDialog.
            static_cast<QDialog*>(dialog)->reject();
        });
    }

    void search(const QString& pattern)
    {
        window->edtFileName->setText(pattern);
        // The search reads its pattern from edtFileName, so the text is set before the action is
        // triggered.
        window->actions.Action_Search->trigger();
    }

    void clickNode(QTreeWidgetItem* item)
    {
        // The item is scrolled into view first, because visualItemRect of an item out of view
        // would not give a point on it and the click would miss.
        window->TreeView->scrollToItem(item);
        QTest::mouseClick(window->TreeView->viewport(), Qt::LeftButton, {},
                          window->TreeView->visualItemRect(item).center());
    }
};

} // namespace

TEST_F(DesktopUse, EnterOnARowActsOnItsPressNotOnTheReleaseAfterADialog)
{
    start();
    open({"Pictures", "Holiday Disc"});
    selectRow("apple.txt");
    focus(window->ListView);
    int opened = 0;
    cancelNextDialog(opened);
    // Only the press is sent: the dialog opens on it and the waiting step cancels it from inside
    // its exec().
    QTest::sendKeyEvent(QTest::Press, window->ListView, Qt::Key_Return, '\r', Qt::NoModifier);
    EXPECT_EQ(opened, 1) << "the press opens the file's dialog";

    // The release of the Enter that closed a dialog reaches the list: it opens nothing.
    cancelNextDialog(opened);
    // The release that follows would also have reached a dialog's focus; the second step stays
    // waiting for a dialog, so if the release opened one the count would turn 2.
    QTest::sendKeyEvent(QTest::Release, window->ListView, Qt::Key_Return, '\r', Qt::NoModifier);
    // Lets any dialog the release might have opened appear before the count is read; the
    // still-waiting step is dropped in TearDown.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
}

TEST_F(DesktopUse, AVolumeAddedInThisRunListsItsFoldersByName)
{
    start();
    // A second volume of the same tree, added as Add does, with its folders in the order a
    // walk may find them.
    auto volumn = std::make_unique<TVolumn>(session.connection());
    // The new volume reads the same tree the fixture's first volume came from, so it has the same
    // folders: Empty, Music and Photos.
    readVolumeMedium(*volumn, root);
    volumn->CategoryID = 1;
    volumn->Name = QStringLiteral("Second Disc");
    AddVolumeJob job(session.connection(), *volumn);
    ASSERT_TRUE(job.start());
    job.wait();
    // An empty error from finish() means the job wrote the volume and its folders to the database.
    ASSERT_TRUE(job.finish().error.isEmpty());
    // Reversed, the folders are no longer in name order, so the expected list below holds only if
    // the tree sorts them by name.
    std::reverse(volumn->Folders.begin(), volumn->Folders.end());
    // The catalogue takes ownership of the volume and returns a reference to the copy it now
    // holds; the unique_ptr is empty after this call.
    TVolumn& added = window->catalog()->addVolume(std::move(volumn));
    QTreeWidgetItem* volume = window->AddVolumeNode(node({"Pictures"}), added, 0);

    // Selecting the volume node fills in its folder nodes, which the loop then reads in the order
    // shown.
    select(volume);
    QStringList folders;
    for (int i = 0; i < volume->childCount(); ++i)
        folders << volume->child(i)->text(0);
    EXPECT_EQ(folders, QStringList({"Empty", "Music", "Photos"}));
}

TEST_F(DesktopUse, AClickOnTheSelectedNodeListsItsContentsAgainAfterASearch)
{
    start();
    open({"Pictures", "Holiday Disc"});
    const QStringList contents = names();
    search("*.txt");
    // The search must change the list; otherwise the equality after the click would prove nothing.
    ASSERT_NE(names(), contents);

    // The volume node is still the current item, so this click changes no selection; the list must
    // come back all the same.
    clickNode(volumeNode());
    EXPECT_EQ(names(), contents);

    // Enter on the node does the same.
    search("*.txt");
    focus(window->TreeView);
    // Enter on the focused tree, with the same node current, must list its contents again as the
    // click did.
    QTest::keyClick(window->TreeView, Qt::Key_Return);
    EXPECT_EQ(names(), contents);
}

TEST_F(DesktopUse, TheRootIsSelectedAtStartSoAddOpensTheVolumeDialog)
{
    start();
    // With the root current at start, Add has a place to add to without the user selecting
    // anything first.
    EXPECT_EQ(window->TreeView->currentItem(), window->rootNode());
    int opened = 0;
    cancelNextDialog(opened);
    window->actions.Action_AddVolumn->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(DesktopUse, TheStatusBarNamesAVolumeByItsNewNameAfterARename)
{
    start();
    select(volumeNode());
    focus(window->TreeView);
    // The class name keeps the step waiting until the volume dialog itself is modal, passing over
    // any other modal widget.
    whenModal(
        [](QWidget* dialog) {
            auto* volumeDialog = static_cast<TfrmVolumn*>(dialog);
            volumeDialog->ui().edtName->setText(QStringLiteral("Summer Disc"));
            volumeDialog->ui().btnOK->click();
        },
        "TfrmVolumn");
    // Properties on the selected volume opens its dialog; the step renames it and presses OK.
    window->actions.Action_Properties->trigger();
    // The fixture's volumeNode() no longer returns the node after the rename, which the test
    // requires before reading the status bar.
    ASSERT_EQ(volumeNode(), nullptr);
    // The status bar's second field must show the new name, not the one the window had shown
    // before.
    EXPECT_EQ(window->statusText(1), "Summer Disc");
}

TEST_F(DesktopUse, CtrlTAfterRestoreBackupShowsNoFileOfTheReplacedCatalogue)
{
    start();
    // Ending the window writes the backup that Restore Backup later brings back.
    finishDesktop(session, std::move(window)); // an exit writes the backup
    TThumbnailFrame* frame = startOnThePhoto();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->FileName, "IMG_0001.JPG");
    // The recording sink answers yes to the question Restore Backup asks, so the restore goes
    // ahead without a real message box.
    home.sink.answer = true;
    window->actions.Action_RestoreBackup->trigger();

    // After the restore, Ctrl+T must leave the frame without the name, extra info or picture of a
    // file from the catalogue that was replaced.
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(frame->FileName.isEmpty());
    EXPECT_TRUE(frame->edtExtraInfo->toPlainText().isEmpty());
    EXPECT_FALSE(frame->hasPicture());
}

TEST_F(DesktopUse, HelpWithoutABrowserSaysSoWithThePagesPath)
{
    start();
    // The opener reports failure, as when no browser could open the help page.
    dialogkit::setUrlOpener([](const QUrl&) { return false; });
    window->actions.Action_Help->trigger();
    ASSERT_EQ(home.sink.count("error"), 1);
    // The one error must contain the help index's path, so the user can open the page by hand.
    EXPECT_TRUE(home.sink.messages.back().text.contains(AppDataDir::helpIndex()))
        << home.sink.messages.back().text.toStdString();
}

TEST_F(DesktopUse, APhotoTurnedByItsOrientationShowsUprightInTheFrame)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        const QByteArray stored =
            QueryValue(db, "SELECT Thumbnail FROM Thumbnails INNER JOIN Files ON "
                           "Files.FileID = Thumbnails.FileID WHERE FileName = 'IMG_0001.JPG'")
                .toByteArray();
        const QSize size = ReadThumbnailBlob(stored).size();
        // The sample must be wider than tall; only then does a taller-than-wide result prove the
        // picture was turned.
        ASSERT_GT(size.width(), size.height()) << "the sample is wider than tall";
        // The UPDATE has no WHERE, so every stored thumbnail is replaced by the blob with the
        // orientation value added.
        db.exec("UPDATE Thumbnails SET Thumbnail = ?", {withOrientation(stored, 8)});
    }
    TThumbnailFrame* frame = startOnThePhoto();
    ASSERT_TRUE(frame);
    const QImage shown = frame->Thumbnail->picture();
    // Upright means taller than wide on screen, the reverse of the stored sample.
    EXPECT_LT(shown.width(), shown.height());
}

TEST_F(DesktopUse, AnEmptyCatalogueShowsWhatToDoFirstUntilItHasAVolume)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        // Volumes and categories are removed before the window starts, so it opens on an empty
        // catalogue.
        db.exec("DELETE FROM Volumns");
        db.exec("DELETE FROM Categories");
    }
    start();
    ListHint* hint = window->listHint();
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Create a category with New, then add a disc, card or folder with Add");
    QStringList buttons;
    for (QPushButton* button : hint->buttons())
        buttons << button->accessibleName();
    // The order matters: front() below is the New button.
    EXPECT_EQ(buttons, QStringList({"New", "Add"}));

    // New from the hint makes the first category; the hint stays until a volume exists.
    whenModal(
        [](QWidget* dialog) {
            auto* categoryDialog = static_cast<TfrmCategory*>(dialog);
            categoryDialog->ui().edtName->setText(QStringLiteral("Photos"));
            categoryDialog->ui().btnOK->click();
        },
        "TfrmCategory");
    // New from the hint opens the category dialog, which the step fills and confirms.
    hint->buttons().front()->click();
    EXPECT_TRUE(node({"Photos"}));
    // A category alone does not hide the hint; only a volume does.
    EXPECT_TRUE(hint->isVisible());

    auto volumn = std::make_unique<TVolumn>(session.connection());
    readVolumeMedium(*volumn, root);
    // The new category's ID is read from its tree node, since the test did not create it itself.
    volumn->CategoryID = static_cast<TCategory*>(TfrmMain::nodeObject(node({"Photos"})))->ID;
    AddVolumeJob job(session.connection(), *volumn);
    ASSERT_TRUE(job.start());
    job.wait();
    ASSERT_TRUE(job.finish().error.isEmpty());
    TVolumn& added = window->catalog()->addVolume(std::move(volumn));
    select(window->AddVolumeNode(node({"Photos"}), added, 0));
    // Selecting the first volume's node must hide the hint.
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(DesktopUse, ASearchCountsWhatItFoundAndANameWithoutStarSaysHowToFindParts)
{
    start();
    const struct {
        const char* pattern;
        const char* status;
        const char* hint; // "" when none shows
    } cases[] = {
        {"*.txt", "5 files found", ""},
        {"apple.txt", "1 file found", ""},
        {"apple", "0 files found",
         "No file is named exactly 'apple'. Use *apple* to find names containing it."},
        {"*nikon*", "0 files found", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        search(QString::fromUtf8(c.pattern));
        EXPECT_EQ(window->statusText(0), c.status);
        // An empty hint string in the table means no hint shows; its first character is tested for
        // the terminating zero.
        EXPECT_EQ(window->listHint()->isVisible(), *c.hint != '\0');
        if (*c.hint) {
            EXPECT_EQ(window->listHint()->text(), c.hint);
        }
    }
    // Selecting a node puts its contents back, without the hint.
    select(volumeNode());
    // Going back to the volume's contents must take away the hint shown after the search for
    // 'apple'.
    EXPECT_FALSE(window->listHint()->isVisible());
}

TEST_F(DesktopUse, ASearchHidesTheFrameOfTheRowItReplaced)
{
    TThumbnailFrame* frame = startOnThePhoto();
    ASSERT_TRUE(frame && frame->isVisible());
    search("*.txt");
    // The frame showed the photo's row; once a search replaces the rows, it must hide.
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(DesktopUse, ASearchWithMoreRowsThanTheListReadsAtOnceIsCountedInTheBackground)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        // One transaction around all the inserts commits them at once instead of row by row.
        Transaction transaction(db);
        // 500 rows beyond one batch, so the list cannot read them all at once.
        for (int i = 0; i < ContentsModel::kBatchRows + 500; ++i)
            db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                    "FileType) VALUES (1, 0, 1, ?, '2005-01-01 00:00:00', 'Text')",
                    {QStringLiteral("many%1.log").arg(i)});
        transaction.commit();
    }
    start();
    search("*.log");
    // Fewer rows than were inserted shows the list has read only its first batch.
    EXPECT_LT(list().rowCount(), ContentsModel::kBatchRows + 500) << "the list reads in batches";
    // The count is formatted with the locale's grouping, as the status bar formats it.
    const QString expected = testing_support::localNumber("2,500") + QStringLiteral(" files found");
    // The full count arrives from a background count, so the status text is polled for up to 10
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->statusText(0) == expected; }, 10000))
        << window->statusText(0).toStdString();
}

TEST_F(DesktopUse, ColumnWidthsAndPaneSizesAreKeptBetweenRuns)
{
    start();
    // At least 300 pixels for Name at the first start, before anything was saved.
    EXPECT_GE(window->ListView->columnWidth(0), 300) << "Name fits typical names at start";
    window->ListView->setColumnWidth(0, 377);
    window->ListView->setColumnWidth(2, 133);
    window->Splitter2->setSizes({311, 889});
    // The splitter may adjust the requested sizes to fit the window, so the width it really took
    // is the one compared after the restart.
    const int treeWidth = window->Splitter2->sizes().front();
    // Ending the window saves the column widths and pane sizes that the next start reads back.
    finishDesktop(session, std::move(window));

    start();
    EXPECT_EQ(window->ListView->columnWidth(0), 377);
    EXPECT_EQ(window->ListView->columnWidth(2), 133);
    EXPECT_EQ(window->Splitter2->sizes().front(), treeWidth);
}

TEST_F(DesktopUse, AVolumeWithFoldersShowsItsArrowBeforeItIsSelected)
{
    start();
    QTreeWidgetItem* volume = volumeNode();
    // The volume's folders are not yet read, so it has no child nodes.
    ASSERT_EQ(volume->childCount(), 0);
    // ShowIndicator draws the expand arrow even though no child node exists yet.
    EXPECT_EQ(volume->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // Expanding reads the folders, as selecting the node does.
    volume->setExpanded(true); // as a click on the arrow does
    QStringList folders;
    for (int i = 0; i < volume->childCount(); ++i)
        folders << volume->child(i)->text(0);
    EXPECT_EQ(folders, QStringList({"Empty", "Music", "Photos"}));
}

TEST_F(DesktopUse, TheToolBarsAddAndPropertiesLookEnabledWhenTheyAre)
{
    start();
    for (QAction* action : window->ToolBar2->actions()) {
        // The '&' marking a mnemonic letter is stripped, so the caption compares with the plain
        // word.
        const QString caption = action->text().remove('&');
        if (caption != "Add" && caption != "Properties")
            continue;
        SCOPED_TRACE(caption.toStdString());
        auto* button = qobject_cast<QToolButton*>(window->ToolBar2->widgetForAction(action));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isEnabled());
        // A grey picture reads as a disabled command: the picture carries colour.
        const QImage picture = button->icon().pixmap(24, 24).toImage();
        double saturation = 0;
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                // Only pixels more than half opaque count, so the transparent background does not
                // pull the average toward grey.
                if (colour.alpha() > 128) {
                    saturation += colour.hsvSaturationF();
                    ++opaque;
                }
            }
        }
        ASSERT_GT(opaque, 0);
        // The mean saturation of the opaque pixels must exceed 0.4 for the icon to read as
        // coloured.
        EXPECT_GT(saturation / opaque, 0.4);
    }
}
