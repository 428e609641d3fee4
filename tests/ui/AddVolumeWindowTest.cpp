/*
 * Drives the main window's dialog commands end to end through the WindowTest fixture. Each test
 * queues a whenModal step keyed by the dialog's class name, triggers the action, and the step
 * fills in and closes the dialog while its modal loop runs. The checks then read the category
 * tree, the list, the status bar, the recording sink and row counts in the database. The starting
 * catalogue holds the categories Pictures and Sounds and one volume, Holiday Disc, under Pictures.
 * Tests that read the camera folder skip, or fail where the data is required, when it is absent.
 */
#include "DialogFixture.h"
#include "WindowFixture.h"

#include "ui/DialogKit.h"
#include "ui/Form_AddingVolumn.h"
#include "ui/Form_Catalog.h"
#include "ui/Form_Category.h"
#include "ui/Form_File.h"
#include "ui/Form_Folder.h"
#include "ui/Form_Volumn.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{

// The window's commands that open the dialogs, driven as a user would.
class WindowDialogs : public WindowTest
{
protected:
    void TearDown() override
    {
        // Steps that were queued but never reached are dropped before the fixture tears down, so
        // none can act on a dialog opened later.
        dropPendingModalSteps();
        WindowTest::TearDown();
    }
    qint64 count(const QString& table)
    {
        // The table name is joined into the SQL as given, so only fixed table names are passed.
        return QueryValue(session.connection(), "SELECT COUNT(*) FROM " + table).toLongLong();
    }
    QStringList childTexts(QTreeWidgetItem* item) const
    {
        QStringList texts;
        // A null item gives an empty list.
        for (int i = 0; item && i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    // Add Volumn with the "Pictures" category selected and `path` picked last; `progress`
    // runs on the progress dialog once it is up.
    void addVolume(const QString& path, std::function<void(TfrmAddingVolumn*)> progress = {})
    {
        session.preferences().LastOpenedFolder = path;
        select(node({"Pictures"}));
        whenModal(
            [progress](QWidget* modal) {
                auto* dialog = static_cast<TfrmVolumn*>(modal);
                EXPECT_EQ(dialog->ui().cboCategory->currentText(), "Pictures");
                // The progress step is queued inside the volume dialog's step, before OK is
                // clicked, so it is waiting when OK opens the TfrmAddingVolumn dialog.
                if (progress) {
                    whenModal(
                        [progress](QWidget* p) { progress(static_cast<TfrmAddingVolumn*>(p)); },
                        "TfrmAddingVolumn");
                }
                QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
            },
            "TfrmVolumn");
        // The trigger returns only after the dialogs' modal loops end, by which time every queued
        // step has run.
        window->actions.Action_AddVolumn->trigger();
    }
    static QString camera() { return testing_support::testdataDir() + "/camera"; }
};

TEST_F(WindowDialogs, AddVolumnCataloguesTheCameraFolderAndShowsItInTreeAndList)
{
    SKIP_WITHOUT_TESTDATA();
    start();
    bool sawProgress = false;
    addVolume(camera(), [&](TfrmAddingVolumn* progress) {
        sawProgress = progress->windowTitle() == "Adding Volumn";
    });
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(home.sink.messages.empty());

    QTreeWidgetItem* pictures = node({"Pictures"});
    // The new volume is named after its folder and comes before Holiday Disc, so child(0) is the
    // one just added.
    EXPECT_EQ(childTexts(pictures), QStringList({"camera", "Holiday Disc"}));
    QTreeWidgetItem* added = pictures->child(0);
    EXPECT_EQ(window->TreeView->currentItem(), added);
    EXPECT_TRUE(pictures->isExpanded());

    // The expected names are the folder's entries minus those starting with '.'; both lists are
    // sorted, so the list view's order is not compared.
    QStringList expected = QDir(camera()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const QString& n) { return n.startsWith('.'); }),
                   expected.end());
    QStringList listed = names();
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    // Two volumns: Holiday Disc plus the camera folder just catalogued.
    EXPECT_EQ(count("Volumns"), 2);
    EXPECT_GT(count("Thumbnails"), 0);
    EXPECT_EQ(window->statusText(1), "camera");
}

TEST_F(WindowDialogs, CancelPartWayLeavesNoVolumeNodeOrRows)
{
    SKIP_WITHOUT_TESTDATA();
    start();
    // The Files count before adding, so a cancel can be shown to leave it unchanged.
    const qint64 files = count("Files");
    bool cancelledWhileRunning = false;
    addVolume(camera(), [&](TfrmAddingVolumn* progress) {
        // Cancel once the walk is under way.
        auto* poll = new QTimer(progress);
        // A 1 ms timer polls until the progress animation runs, then stops before clicking Cancel,
        // so Cancel is clicked exactly once and only while the walk is under way.
        QObject::connect(poll, &QTimer::timeout, progress, [&, progress, poll] {
            if (progress->ui().Animate1->isRunning()) {
                poll->stop();
                cancelledWhileRunning = true;
                QTest::mouseClick(progress->ui().btnCancel, Qt::LeftButton);
            }
        });
        poll->start(1);
    });
    EXPECT_TRUE(cancelledWhileRunning);
    // A cancel rolls everything back: no new node, no Volumns or Files rows, and category 1 still
    // holds one volume in memory.
    EXPECT_EQ(childTexts(node({"Pictures"})), QStringList({"Holiday Disc"}));
    EXPECT_EQ(count("Volumns"), 1);
    EXPECT_EQ(count("Files"), files);
    EXPECT_EQ(window->catalog()->findCategory(1)->Volumns.size(), 1u);
}

TEST_F(WindowDialogs, AddingAPlaceCataloguedAlreadyUpdatesThatVolumeInItsNode)
{
    start();
    // Add Volumn from a folder node of the volume whose place is picked again.
    open({"Pictures", "Holiday Disc", "Photos"});
    // A file the catalogue lacks, so the update can be seen in the list afterwards.
    file("Photos/new.txt", "new");
    session.preferences().LastOpenedFolder = root;
    home.sink.answer = true; // yes, update the volume catalogued there
    whenModal(
        [](QWidget* modal) {
            QTest::mouseClick(static_cast<TfrmVolumn*>(modal)->ui().btnOK, Qt::LeftButton);
        },
        "TfrmVolumn");
    window->actions.Action_AddVolumn->trigger();

    // One confirmation and an unchanged Volumns count show that the existing volume was updated in
    // place rather than added a second time.
    EXPECT_EQ(home.sink.count("confirm"), 1);
    EXPECT_EQ(count("Volumns"), 1);
    EXPECT_EQ(childTexts(node({"Pictures"})), QStringList({"Holiday Disc"}));
    EXPECT_EQ(window->TreeView->currentItem(), volumeNode());
    EXPECT_TRUE(childTexts(volumeNode()).contains("Photos"));
    open({"Pictures", "Holiday Disc", "Photos"});
    EXPECT_TRUE(names().contains("new.txt"));
}

TEST_F(WindowDialogs, NewCategoryUnderTheSelectedCategoryGoesLastAndExpandsItsParent)
{
    start();
    select(node({"Sounds"}));
    whenModal(
        [](QWidget* modal) {
            auto* dialog = static_cast<TfrmCategory*>(modal);
            // The parent combo box starts on the selected category.
            EXPECT_EQ(dialog->ui().cboParent->currentText(), "Sounds");
            dialog->ui().edtName->setText("Jazz");
            QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
        },
        "TfrmCategory");
    window->actions.Action_NewCategory->trigger();
    EXPECT_EQ(childTexts(node({"Sounds"})), QStringList({"Jazz"}));
    EXPECT_TRUE(node({"Sounds"})->isExpanded());
    EXPECT_EQ(window->TreeView->currentItem(), node({"Sounds"}));
    // Category 2 is Sounds, whose in-memory subcategories now hold only Jazz.
    ASSERT_EQ(window->catalog()->findCategory(2)->SubCategories.size(), 1u);
}

TEST_F(WindowDialogs, PropertiesOpensTheDialogOfWhatHasTheFocus)
{
    start();
    // The root: the catalogue summary.
    select(window->rootNode());
    focus(window->TreeView);
    QString summary;
    whenModal(
        [&](QWidget* modal) {
            summary = static_cast<TfrmCatalog*>(modal)->ui().lblContains->text();
            QTest::keyClick(modal, Qt::Key_Escape);
        },
        "TfrmCatalog");
    window->actions.Action_Properties->trigger();
    // The summary dialog opens because the tree has the focus with the root selected.
    EXPECT_EQ(summary, "2 categories, 1 volumns");

    // A volume: renaming it renames its node.
    select(volumeNode());
    focus(window->TreeView);
    whenModal(
        [](QWidget* modal) {
            auto* dialog = static_cast<TfrmVolumn*>(modal);
            dialog->ui().edtName->setText("Holiday Disc 2");
            QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
        },
        "TfrmVolumn");
    window->actions.Action_Properties->trigger();
    EXPECT_EQ(childTexts(node({"Pictures"})), QStringList({"Holiday Disc 2"}));

    // A folder row of the list: that folder's dialog.
    focus(window->ListView);
    // With the list focused, Properties follows the selected row rather than the tree's current
    // node.
    selectRow("Photos");
    QString folderName;
    whenModal(
        [&](QWidget* modal) {
            folderName = static_cast<TfrmFolder*>(modal)->ui().lblName->fullText();
            QTest::keyClick(modal, Qt::Key_Escape);
        },
        "TfrmFolder");
    window->actions.Action_Properties->trigger();
    EXPECT_EQ(folderName, "Photos");
}

TEST_F(WindowDialogs, ADescriptionSavedInTheFileDialogShowsInTheFrameAtOnce)
{
    TThumbnailFrame* frame = startOnThePhoto();
    ASSERT_TRUE(frame && frame->isVisible());
    focus(window->ListView);
    whenModal(
        [](QWidget* modal) {
            auto* dialog = static_cast<TfrmFile*>(modal);
            EXPECT_EQ(dialog->windowTitle(), "File - IMG_0001.JPG");
            dialog->ui().edtDesc->setPlainText("Snow at dawn");
            QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
        },
        "TfrmFile");
    window->actions.Action_Properties->trigger();
    bool shown = false;
    // The description may appear in a label, a plain text edit or a line edit of the frame, so all
    // three kinds are searched.
    for (QWidget* w : frame->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w))
            shown = shown || label->text().contains("Snow at dawn");
        if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            shown = shown || text->toPlainText().contains("Snow at dawn");
        if (auto* line = qobject_cast<QLineEdit*>(w))
            shown = shown || line->text().contains("Snow at dawn");
    }
    EXPECT_TRUE(shown);
}

} // namespace
