#include "WindowFixture.h"

#include "ui/Icons.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

namespace
{

bool sameIcon(const QIcon& a, const QIcon& b)
{
    return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
}

} // namespace

TEST_F(WindowTest, TreeShowsCategoriesAndVolumesWithTheirIcons)
{
    start();
    QTreeWidgetItem* root = window->rootNode();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(0), "Categories");
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(TfrmMain::nodeKind(root), NodeKind::Root);
    EXPECT_TRUE(sameIcon(root->icon(0), treeIcon(TreeIcon::Catalogue)));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Pictures");
    EXPECT_EQ(root->child(1)->text(0), "Sounds");
    EXPECT_TRUE(sameIcon(root->child(0)->icon(0), treeIcon(TreeIcon::Image)));
    EXPECT_TRUE(sameIcon(root->child(1)->icon(0), treeIcon(TreeIcon::Music)));
    EXPECT_FALSE(sameIcon(treeIcon(TreeIcon::Image), treeIcon(TreeIcon::Music)));

    QTreeWidgetItem* volume = volumeNode();
    ASSERT_TRUE(volume);
    EXPECT_EQ(TfrmMain::nodeKind(volume), NodeKind::Volume);
    EXPECT_TRUE(sameIcon(volume->icon(0), treeIcon(TreeIcon::Volume)));
    EXPECT_EQ(static_cast<TVolumn*>(TfrmMain::nodeObject(volume)),
              window->catalog()->Categories.front()->Volumns.front().get());
    // Nothing below a volume until it is selected.
    EXPECT_EQ(volume->childCount(), 0);
    EXPECT_EQ(window->FindCategoryNode(2), root->child(1));
    EXPECT_EQ(window->FindCategoryNode(99), nullptr);
}

TEST_F(WindowTest, FolderNodesAreMadeOneLevelAheadOfTheSelection)
{
    start();
    QTreeWidgetItem* volume = volumeNode();
    select(volume);
    ASSERT_EQ(volume->childCount(), 3);
    EXPECT_EQ(volume->child(0)->text(0), "Empty");
    EXPECT_EQ(volume->child(1)->text(0), "Music");
    EXPECT_EQ(volume->child(2)->text(0), "Photos");
    QTreeWidgetItem* photos = volume->child(2);
    EXPECT_EQ(TfrmMain::nodeKind(photos), NodeKind::Folder);
    EXPECT_TRUE(sameIcon(photos->icon(0), treeIcon(TreeIcon::Folder)));
    EXPECT_EQ(volume->child(0)->childCount(), 0);
    // Each top-level folder already carries its sub-folders, but no deeper.
    ASSERT_EQ(photos->childCount(), 1);
    QTreeWidgetItem* year = photos->child(0);
    EXPECT_EQ(year->text(0), "2004");
    EXPECT_EQ(year->childCount(), 0);

    select(window->rootNode());
    select(volume);
    EXPECT_EQ(volume->childCount(), 3) << "selecting again adds nothing";

    select(year);
    ASSERT_EQ(year->childCount(), 1);
    EXPECT_EQ(year->child(0)->text(0), "Summer");
    EXPECT_EQ(year->child(0)->childCount(), 0);
}

TEST_F(WindowTest, SelectingANodeFillsOrEmptiesTheListAndNamesItInTheStatusBar)
{
    start();
    struct Case {
        QStringList path;
        QStringList rows;
    } cases[] = {
        {{"Pictures", "Holiday Disc"},
         {"Empty", "Music", "Photos", "apple.txt", "Ärger.txt", "Banana.txt", "cherry.csv"}},
        {{}, {}},
        {{"Pictures"}, {}},
        {{"Pictures", "Holiday Disc", "Photos"}, {"2004", "IMG_0001.JPG"}},
        {{"Pictures", "Holiday Disc", "Empty"}, {}},
        {{"Pictures", "Holiday Disc", "Photos", "2004"}, {"Summer", "winter.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.join('/').toStdString());
        QTreeWidgetItem* item = node(c.path);
        ASSERT_TRUE(item);
        select(item);
        EXPECT_EQ(names(), c.rows);
        EXPECT_EQ(window->statusText(1), item->text(0));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is restored";
    }
}

TEST_F(WindowTest, ExportIsEnabledExactlyWhileAVolumeIsSelected)
{
    start();
    QAction* exportItem = window->actions.miExportHTML;
    EXPECT_FALSE(exportItem->isEnabled());
    select(volumeNode());
    EXPECT_TRUE(exportItem->isEnabled());
    EXPECT_TRUE(window->actions.miExporttoHTMLFile->isEnabled());
    select(volumeNode()->child(2));
    EXPECT_FALSE(exportItem->isEnabled());
    select(volumeNode());
    select(node({"Pictures"}));
    EXPECT_FALSE(exportItem->isEnabled());
    select(window->rootNode());
    EXPECT_FALSE(exportItem->isEnabled());
}

TEST_F(WindowTest, DoubleClickOrEnterOnAFolderRowSelectsItsNode)
{
    start();
    select(volumeNode());
    selectRow("Photos");
    window->ListViewDblClick();
    EXPECT_EQ(window->TreeView->currentItem(), volumeNode()->child(2));
    EXPECT_EQ(names(), (QStringList{"2004", "IMG_0001.JPG"}));

    selectRow("2004");
    QTest::keyClick(window->ListView, Qt::Key_Return);
    EXPECT_EQ(window->TreeView->currentItem()->text(0), "2004");
    EXPECT_EQ(names(), (QStringList{"Summer", "winter.txt"}));
}

TEST_F(WindowTest, EveryControlHasItsCaptionAsAccessibleName)
{
    start();
    EXPECT_EQ(window->TreeView->accessibleName(), "Catalogue");
    EXPECT_EQ(window->ListView->accessibleName(), "Contents");
    EXPECT_EQ(window->edtFileName->accessibleName(), "File Name");
    EXPECT_EQ(window->FromDate->accessibleName(), "From");
    EXPECT_EQ(window->btnSearch->accessibleName(), "Search");
    QStringList toolButtons;
    for (QAction* action : window->ToolBar2->actions()) {
        if (QWidget* button = window->ToolBar2->widgetForAction(action);
            button && !action->isSeparator())
            toolButtons << button->accessibleName();
    }
    EXPECT_EQ(toolButtons, (QStringList{"New", "Add", "Delete", "Properties", "Preferences"}));
}

TEST_F(WindowTest, UpdatingAVolumeMakesItsFolderNodesAgainAndKeepsDescriptions)
{
    start();
    window->session().connection().exec(
        "UPDATE Files SET Description = 'kept' WHERE FileName = 'winter.txt'");
    QDir(root + "/Empty").removeRecursively();
    file(QStringLiteral("Photos/2005/spring.txt"), "rain");

    // The popup's item is there for a volume, and only for a volume.
    EXPECT_TRUE(window->actions.RightPopMenu->actions().contains(window->actions.miUpdateVolumn));
    EXPECT_EQ(window->actions.miUpdateVolumn->text().remove('&'), "Update Volumn");
    EXPECT_FALSE(window->actions.miUpdateVolumn->isEnabled());
    open({QStringLiteral("Pictures"), QStringLiteral("Holiday Disc"), QStringLiteral("Photos")});
    EXPECT_FALSE(window->actions.miUpdateVolumn->isEnabled());
    select(volumeNode());
    ASSERT_TRUE(window->actions.miUpdateVolumn->isEnabled());
    window->actions.miUpdateVolumn->trigger();

    ASSERT_EQ(home.sink.messages.size(), 1u);
    EXPECT_EQ(home.sink.messages[0].text.toStdString(),
              "2 added, 0 changed, 1 removed, 12 unchanged");
    QTreeWidgetItem* volume = volumeNode();
    EXPECT_EQ(window->TreeView->currentItem(), volume);
    ASSERT_EQ(volume->childCount(), 2);
    EXPECT_EQ(volume->child(0)->text(0), "Music");
    QTreeWidgetItem* photos = volume->child(1);
    ASSERT_EQ(photos->childCount(), 2);
    EXPECT_EQ(photos->child(1)->text(0), "2005");
    EXPECT_EQ(names(), QStringList({"Music", "Photos", "apple.txt", "Ärger.txt", "Banana.txt",
                                    "cherry.csv"}));
    EXPECT_EQ(QueryValue(window->session().connection(),
                         "SELECT Description FROM Files WHERE FileName = 'winter.txt'")
                  .toString(),
              "kept");

    // Updated while one of its folders is selected, the volume takes that folder's place.
    open({QStringLiteral("Pictures"), QStringLiteral("Holiday Disc"), QStringLiteral("Photos"),
          QStringLiteral("2005")});
    QDir(root + "/Photos/2005").removeRecursively();
    window->UpdateVolumn(volumeNode());
    EXPECT_EQ(window->TreeView->currentItem(), volumeNode());
    ASSERT_EQ(volumeNode()->child(1)->childCount(), 1);
    EXPECT_EQ(volumeNode()->child(1)->child(0)->text(0), "2004");
}

TEST_F(WindowTest, AFailedListQueryIsShownAndTheWindowGoesOn)
{
    start();
    session.connection().exec("ALTER TABLE Files RENAME TO FilesAway");
    select(volumeNode());
    EXPECT_EQ(home.sink.count("error"), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(names(), (QStringList{"Empty", "Music", "Photos"})) << "the rows read so far stay";
    EXPECT_EQ(window->statusText(1), "Holiday Disc");
    session.connection().exec("ALTER TABLE FilesAway RENAME TO Files");
    select(window->rootNode());
    select(volumeNode());
    EXPECT_EQ(list().rowCount(), 7);
}
