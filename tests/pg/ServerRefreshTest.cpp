// Two desktops on one catalogue on the throwaway PostgreSQL server: a window, and another
// writer (pixlore-cli, or a connection of this process that names itself another program).
// What the other writer changes in categories and volumes shows in the window's tree without
// a restart; the window keeps its place, and its own changes are not read back.
#include "TestServer.h"
#include "TestSupport.h"

#include "app/AppSession.h"
#include "app/CatalogueListener.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/NameOrder.h"
#include "model/Manage_Objects.h"
#include "ui/CatalogueTree.h"
#include "ui/ContentsModel.h"
#include "ui/DesktopStart.h"
#include "ui/Form_Main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

// Generous: the goal is 2 s, but a loaded test machine may take longer.
constexpr int kShowsWithinMs = 15000;

// The caption path of every node, "Categories/Photos/Alpha", for finding and comparing.
QString captionPath(const QTreeWidgetItem* node)
{
    QStringList parts;
    for (; node; node = node->parent())
        parts.prepend(node->text(0));
    return parts.join('/');
}

class ServerRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        url = testServerUrl();
        SKIP_WITHOUT_TEST_SERVER(url);
        emptyTestServer(url);
        other.open(url);
        createCatalogue(other);
        // This connection stands for another desktop: its changes carry another name.
        other.exec("SET application_name = 'another desktop'");
        photos = addCategory("Photos");
        alpha = addVolume(photos, "Alpha");
        holiday = addFolder(alpha, 0, "Holiday");
        addFolder(alpha, holiday, "Beach");
        other.exec("INSERT INTO Files (VolumnID, FolderID, FileName, \"Size\") VALUES "
                   "(?, ?, 'a.jpg', 10), (?, ?, 'b.jpg', 20)",
                   {alpha, holiday, alpha, holiday});
        writeFile(home.file("Pixlore.ini"), ("[Main]\nDatabase1=" + url + "\n").toUtf8());
        window = startDesktop(session, home.path());
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(window->changeListener());
    }

    void TearDown() override
    {
        if (window)
            finishDesktop(session, std::move(window));
    }

    qint64 addCategory(const QString& name, qint64 parent = 0)
    {
        return other.insertReturningKey("INSERT INTO Categories (ParentCategoryID, \"Name\", "
                                        "ImageIndex, NameKey) VALUES (?, ?, 0, ?) "
                                        "RETURNING CategoryID",
                                        {parent, name, nameOrderKey(name)});
    }
    qint64 addVolume(qint64 category, const QString& name)
    {
        return other.insertReturningKey("INSERT INTO Volumns (CategoryID, VolumnName, Path, "
                                        "NameKey) VALUES (?, ?, '/media/disc', ?) "
                                        "RETURNING VolumnID",
                                        {category, name, nameOrderKey(name)});
    }
    qint64 addFolder(qint64 volumn, qint64 parent, const QString& name)
    {
        return other.insertReturningKey("INSERT INTO Folders (VolumnID, ParentFolderID, "
                                        "FolderName, Path, NameKey) VALUES (?, ?, ?, '/', ?) "
                                        "RETURNING FolderID",
                                        {volumn, parent, name, nameOrderKey(name)});
    }

    void renameVolume(qint64 volumn, const QString& name)
    {
        other.exec("UPDATE Volumns SET (VolumnName, NameKey) = (?, ?) WHERE VolumnID = ?",
                   {name, nameOrderKey(name), volumn});
    }
    void renameCategory(qint64 category, const QString& name)
    {
        other.exec("UPDATE Categories SET (\"Name\", NameKey) = (?, ?) WHERE CategoryID = ?",
                   {name, nameOrderKey(name), category});
    }

    // Every node's caption path, in tree order (the folder nodes the window has made).
    QStringList shownPaths() const
    {
        QStringList paths;
        for (QTreeWidgetItemIterator it(window->TreeView); *it; ++it)
            paths << captionPath(*it);
        return paths;
    }
    bool shows(const QString& path) const { return shownPaths().contains(path); }
    QString selectedPath() const { return captionPath(window->TreeView->currentItem()); }
    QTreeWidgetItem* node(const QString& path) const
    {
        for (QTreeWidgetItemIterator it(window->TreeView); *it; ++it) {
            if (captionPath(*it) == path)
                return *it;
        }
        return nullptr;
    }

    QString url;
    DBConnection other;
    TempHome home;
    AppSession session;
    std::unique_ptr<TfrmMain> window;
    qint64 photos = 0;
    qint64 alpha = 0;
    qint64 holiday = 0;
};

} // namespace

TEST_F(ServerRefreshTest, AVolumeAddedAndDeletedByPixloreCliShowsInTheTree)
{
    QTemporaryDir disc;
    writeFile(disc.filePath("Trip/c.txt"), "text");
    const CliRun add = runCli({"--home", home.path(), "--catalogue", url, "add", disc.path(),
                               "--category", "Photos", "--name", "Beta"});
    ASSERT_EQ(add.status, 0) << add.err.toStdString();
    QElapsedTimer sinceExit;
    sinceExit.start();
    QTRY_VERIFY_WITH_TIMEOUT(shows("Categories/Photos/Beta"), kShowsWithinMs);
    std::cout << "[ figure ] a volume added by pixlore-cli shows in the other window "
              << sinceExit.elapsed() << " ms after the command ended\n";
    // The volume came in whole: its folder shows when it is opened.
    QTreeWidgetItem* beta = node("Categories/Photos/Beta");
    ASSERT_TRUE(beta);
    window->TreeView->setCurrentItem(beta);
    EXPECT_TRUE(shows("Categories/Photos/Beta/Trip"));

    const CliRun removed =
        runCli({"--home", home.path(), "--catalogue", url, "--yes", "delete-volume", "Beta"});
    ASSERT_EQ(removed.status, 0) << removed.err.toStdString();
    // The volume the window showed went: the window shows its category instead.
    QTRY_VERIFY_WITH_TIMEOUT(!shows("Categories/Photos/Beta"), kShowsWithinMs);
    EXPECT_EQ(selectedPath(), "Categories/Photos");
    EXPECT_EQ(window->contents()->rowCount(), 0);
}

TEST_F(ServerRefreshTest, OthersChangesToCategoriesAndVolumesShow)
{
    QSignalSpy refreshed(window.get(), &TfrmMain::treeRefreshed);
    const qint64 music = addCategory("Music");
    QTRY_VERIFY_WITH_TIMEOUT(shows("Categories/Music"), kShowsWithinMs);
    // Each change of the other desktop, the caption paths that must then show and those that
    // must have gone.
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList showing;
        QStringList gone;
    };
    const Case cases[] = {
        {"a volume renamed",
         [&] { renameVolume(alpha, "Alpha 2"); },
         {"Categories/Photos/Alpha 2"},
         {"Categories/Photos/Alpha"}},
        {"a volume moved to another category",
         [&] {
             other.exec("UPDATE Volumns SET CategoryID = ? WHERE VolumnID = ?", {music, alpha});
         },
         {"Categories/Music/Alpha 2"},
         {"Categories/Photos/Alpha 2"}},
        {"a category renamed",
         [&] { renameCategory(music, "Songs"); },
         {"Categories/Songs", "Categories/Songs/Alpha 2"},
         {"Categories/Music"}},
        {"a subcategory added", [&] { addCategory("Live", music); }, {"Categories/Songs/Live"}, {}},
        {"a volume added in a transaction with its category",
         [&] {
             Transaction transaction(other);
             addVolume(addCategory("Films"), "Reel");
             transaction.commit();
         },
         {"Categories/Films/Reel"},
         {}},
        {"a category deleted",
         [&] { other.exec("DELETE FROM Categories WHERE CategoryID = ?", {photos}); },
         {},
         {"Categories/Photos"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window shows what it shows now in its expanded nodes too.
        for (QTreeWidgetItemIterator it(window->TreeView); *it; ++it)
            (*it)->setExpanded(true);
        const int before = refreshed.size();
        c.change();
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.size() > before, kShowsWithinMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(c.showing.begin(), c.showing.end(), [&](auto& p) { return shows(p); }) &&
                std::none_of(c.gone.begin(), c.gone.end(), [&](auto& p) { return shows(p); }),
            kShowsWithinMs);
    }
    // The window's model follows the tree: it knows the moved volume in its new category.
    ASSERT_TRUE(window->catalog()->findVolume(alpha));
    EXPECT_EQ(window->catalog()->findVolume(alpha)->CategoryID, music);
    EXPECT_FALSE(window->catalog()->findCategory(photos));
}

TEST_F(ServerRefreshTest, TheSelectionExpansionAndListSurviveAnotherVolumesChange)
{
    const qint64 gamma = addVolume(photos, "Gamma");
    QTRY_VERIFY_WITH_TIMEOUT(shows("Categories/Photos/Gamma"), kShowsWithinMs);
    // The user opens Alpha's Holiday folder and selects its second file.
    window->TreeView->setCurrentItem(node("Categories/Photos/Alpha"));
    node("Categories/Photos/Alpha")->setExpanded(true);
    window->TreeView->setCurrentItem(node("Categories/Photos/Alpha/Holiday"));
    ASSERT_EQ(window->contents()->rowCount(), 3); // Beach, a.jpg, b.jpg
    window->ListView->setCurrentIndex(window->contents()->index(2, 0));
    QTreeWidgetItem* before = window->TreeView->currentItem();

    QSignalSpy refreshed(window.get(), &TfrmMain::treeRefreshed);
    renameVolume(gamma, "Gamma Ray");
    QTRY_VERIFY_WITH_TIMEOUT(shows("Categories/Photos/Gamma Ray"), kShowsWithinMs);
    EXPECT_EQ(refreshed.size(), 1);
    EXPECT_EQ(selectedPath(), "Categories/Photos/Alpha/Holiday");
    EXPECT_NE(window->TreeView->currentItem(), before); // the tree was made again
    EXPECT_TRUE(node("Categories/Photos/Alpha")->isExpanded());
    EXPECT_EQ(window->ListView->currentIndex().row(), 2);

    // The shown volume itself changes: its rows are listed again, the same row selected.
    other.exec("INSERT INTO Files (VolumnID, FolderID, FileName, \"Size\") VALUES "
               "(?, ?, 'c.jpg', 30)",
               {alpha, holiday});
    other.exec("INSERT INTO VolumeFacts (VolumnID, Version) VALUES (?, 1) "
               "ON CONFLICT (VolumnID) DO UPDATE SET Version = excluded.Version",
               {alpha});
    QTRY_COMPARE_WITH_TIMEOUT(window->contents()->rowCount(), 4, kShowsWithinMs);
    EXPECT_EQ(selectedPath(), "Categories/Photos/Alpha/Holiday");
    EXPECT_EQ(window->contents()->rowName(window->ListView->currentIndex().row()), "b.jpg");

    // The shown folder goes: the window shows the nearest node above it that is left.
    other.exec("DELETE FROM Folders WHERE FolderID = ?", {holiday});
    other.exec("INSERT INTO VolumeFacts (VolumnID, Version) VALUES (?, 1) "
               "ON CONFLICT (VolumnID) DO UPDATE SET Version = excluded.Version",
               {alpha});
    QTRY_COMPARE_WITH_TIMEOUT(selectedPath(), QString("Categories/Photos/Alpha"), kShowsWithinMs);
    EXPECT_EQ(window->contents()->rowCount(), 0);
}

TEST_F(ServerRefreshTest, TheWindowsOwnChangeIsNotReadBack)
{
    const qint64 gamma = addVolume(photos, "Gamma");
    QTRY_VERIFY_WITH_TIMEOUT(shows("Categories/Photos/Gamma"), kShowsWithinMs);
    QTreeWidgetItem* alphaNode = node("Categories/Photos/Alpha");
    ASSERT_TRUE(alphaNode);
    window->TreeView->setCurrentItem(alphaNode);
    const TVolumn* held = window->catalog()->findVolume(alpha);
    // The window renames the volume as an edit of its caption does; then another desktop
    // renames another volume. The server tells both, in that order.
    static_cast<CatalogueTree*>(window->TreeView)->renamed(alphaNode, "Alpha Own");
    ASSERT_TRUE(shows("Categories/Photos/Alpha Own"));
    renameVolume(gamma, "Gamma Ray");
    QTRY_VERIFY_WITH_TIMEOUT(shows("Categories/Photos/Gamma Ray"), kShowsWithinMs);
    // Only the other's volume was read again: the window's own is the object it was.
    EXPECT_EQ(window->catalog()->findVolume(alpha), held);
    EXPECT_TRUE(shows("Categories/Photos/Alpha Own"));
}

TEST_F(ServerRefreshTest, ALostServerConnectionIsSaidAndTheWindowGoesOn)
{
    // The server ends every session of the window's program, as a server that stops does.
    other.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name "
               "LIKE 'pixlore-%' AND pid <> pg_backend_pid()");
    QTRY_VERIFY_WITH_TIMEOUT(window->statusText(0).contains("connection to the catalogue's server"),
                             kShowsWithinMs);
    // The window still answers: a node selected reads the catalogue, which fails with an
    // error shown, not a crash.
    window->TreeView->setCurrentItem(node("Categories/Photos/Alpha"));
    EXPECT_TRUE(shows("Categories/Photos/Alpha"));
}

TEST(CatalogueNoticeTest, ANoticeNamesWhatChangedUnlessThisProgramWroteIt)
{
    struct Case {
        const char* payload;
        bool understood;
        bool categories;
        QSet<qint64> volumes;
    };
    const Case cases[] = {
        {"volume 42 another desktop", true, false, {42}},
        {"volume 42", true, false, {42}}, // a writer without a name
        {"category 7 psql", true, true, {}},
        {"volume 42 pixlore-me", true, false, {}}, // this program's own
        {"category 7 pixlore-me", true, false, {}},
        {"volume 42 pixlore-me too", true, false, {42}}, // only the whole name is ours
        {"folder 3 psql", false, false, {}},
        {"volume x psql", false, false, {}},
        {"volume 0 psql", false, false, {}},
        {"volume", false, false, {}},
        {"", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        CatalogueChanges changes;
        EXPECT_EQ(readChangeNotice(c.payload, "pixlore-me", changes), c.understood);
        EXPECT_EQ(changes.categories, c.categories);
        EXPECT_EQ(changes.volumes, c.volumes);
    }
}

TEST(CatalogueNoticeTest, AnOlderServerCatalogueGetsItsNoticesAtTheUpgrade)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    emptyTestServer(url);
    DBConnection db;
    db.open(url);
    createCatalogue(db);
    // As a catalogue made before the notices: no triggers, the version before them.
    db.exec("DROP FUNCTION pixlore_category_changed() CASCADE;"
            "DROP FUNCTION pixlore_volume_changed() CASCADE;");
    db.setSchemaVersion(3);
    db.exec("SET application_name = 'another desktop'");
    {
        CatalogueListener listener(url);
        QSignalSpy changed(&listener, &CatalogueListener::changed);
        db.exec("INSERT INTO Categories (\"Name\") VALUES ('Before')");
        EXPECT_FALSE(changed.wait(500)); // nothing is told
    }
    EXPECT_FALSE(UpgradeDatabase(db));
    EXPECT_GT(db.schemaVersion(), 3);
    CatalogueListener listener(url);
    QSignalSpy changed(&listener, &CatalogueListener::changed);
    db.exec("INSERT INTO Categories (\"Name\") VALUES ('After')");
    ASSERT_TRUE(changed.wait(kShowsWithinMs));
    EXPECT_TRUE(listener.take().categories);
}
