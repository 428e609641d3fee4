#include "WindowFixture.h"

#include "app/Backup.h"
#include "app/Manage_Utilities.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QTabWidget>

TEST_F(WindowTest, StartShowsTheCatalogueAndExitWritesBackupAndSettings)
{
    start();
    EXPECT_EQ(window->windowTitle(), "Pixlore " + GetVersionText());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->PageControl->currentWidget(), window->tstBrowse);
    EXPECT_EQ(window->FromDate->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(window->ToDate->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999)));
    EXPECT_EQ(window->catalog()->DatabasePath, AppHome::defaultDatabasePath());
    open({"Pictures", "Holiday Disc", "Photos"});
    selectRow("IMG_0001.JPG");

    const QString backup = backupPathFor(AppHome::defaultDatabasePath());
    QFile::remove(AppHome::iniPath());
    QFile::remove(backup);
    finishDesktop(session, std::move(window));
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(QFileInfo::exists(AppHome::iniPath()));
    EXPECT_FALSE(session.connection().isOpen());
    EXPECT_EQ(home.sink.count("error"), 0);
}

TEST_F(WindowTest, AnOlderCatalogueIsUpgradedAtStartWithItsNoticeOnce)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        db.exec("DROP TABLE Version");
    }
    start();
    ASSERT_EQ(home.sink.messages.size(), 1u);
    EXPECT_EQ(home.sink.messages[0].kind, "information");
    EXPECT_EQ(home.sink.messages[0].text, "Your existing database has been upgraded.");
    finishDesktop(session, std::move(window));
    EXPECT_EQ(home.sink.messages.size(), 1u);
    start();
    EXPECT_EQ(home.sink.messages.size(), 1u);
}

TEST_F(WindowTest, ExitClosesTheWindow)
{
    start();
    window->actions.Action_Exit->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, ADamagedCatalogueEndsTheStartWithItsMessage)
{
    const QString path = AppHome::defaultDatabasePath();
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    testing_support::writeFile(path, QByteArray(4096, 'x'));
    window = startDesktop(session, home.path());
    EXPECT_FALSE(window);
    EXPECT_EQ(home.sink.count("error"), 1);
    EXPECT_FALSE(testing_support::readFile(AppHome::logPath()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(backupPathFor(path)));
    EXPECT_FALSE(session.isStarted());
}

TEST_F(WindowTest, ACatalogueThatFailsToLoadEndsTheStartWithoutABackup)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        // The tables are there, but one cannot be read.
        db.exec("DROP TABLE Folders");
        db.exec("CREATE VIEW Folders AS SELECT 1 AS FolderID, no_such_function() AS x");
    }
    window = startDesktop(session, home.path());
    EXPECT_FALSE(window);
    ASSERT_EQ(home.sink.count("error"), 1);
    EXPECT_FALSE(QFileInfo::exists(backupPathFor(AppHome::defaultDatabasePath())));
    EXPECT_FALSE(session.isStarted());
}

TEST_F(WindowTest, ASecondPixloreOnTheSameCatalogueIsToldItIsInUse)
{
    start();
    AppSession second;
    std::unique_ptr<TfrmMain> other = startDesktop(second, home.path());
    EXPECT_FALSE(other);
    ASSERT_EQ(home.sink.count("error"), 1);
    EXPECT_TRUE(home.sink.messages.back().text.contains("in use", Qt::CaseInsensitive))
        << home.sink.messages.back().text.toStdString();
    // The first window goes on working.
    select(volumeNode());
    EXPECT_EQ(list().rowCount(), 7);
}
