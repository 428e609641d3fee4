// The window on a catalogue kept on the throwaway PostgreSQL server of the pg_server fixture,
// named by the settings' Database1: it opens it without a lock file, offers no backup file
// and keeps the location in the settings.
#include "TestServer.h"
#include "TestSupport.h"

#include "app/AppSession.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "ui/DesktopStart.h"
#include "ui/Form_Main.h"

#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(ServerWindowTest, TheSettingsServerCatalogueOpensInTheWindowWithoutLockOrBackup)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    emptyTestServer(url);
    {
        DBConnection db;
        db.open(url);
        createCatalogue(db);
        db.exec("INSERT INTO Categories (ParentCategoryID, \"Name\", ImageIndex) "
                "VALUES (0, 'Shared Photos', 0)");
    }
    TempHome home;
    writeFile(home.file("Pixlore.ini"), ("[Main]\nDatabase1=" + url + "\n").toUtf8());

    AppSession session;
    std::unique_ptr<TfrmMain> window = startDesktop(session, home.path());
    ASSERT_TRUE(window) << (home.sink.messages.empty()
                                ? std::string()
                                : home.sink.messages.back().text.toStdString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(session.databasePath(), url);
    QTreeWidgetItem* root = window->rootNode();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "Shared Photos");

    // The server keeps the backups: Restore Backup is off and says so, as Exit does.
    QAction* restore = window->actions.Action_RestoreBackup;
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_TRUE(restore->toolTip().contains("pg_dump")) << restore->toolTip().toStdString();
    EXPECT_TRUE(window->actions.Action_Exit->toolTip().contains("without a backup"));
    EXPECT_TRUE(window->actions.Action_Exit->isEnabled());

    finishDesktop(session, std::move(window));
    EXPECT_TRUE(home.sink.messages.empty()) << home.sink.messages.front().text.toStdString();
    // Neither a lock file nor a catalogue file or its backup was made in the home.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Pixlore.ini"}));
    EXPECT_TRUE(QString::fromUtf8(readFile(home.file("Pixlore.ini"))).contains("Database1=" + url));
}
