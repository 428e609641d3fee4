// pixlore-cli on a catalogue kept on the throwaway PostgreSQL server of the pg_server fixture:
// init makes the catalogue's schema in an empty database, and the location is used for the
// run only.
#include "TestServer.h"
#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(CliServerCatalogueTest, InitMakesTheCatalogueInAnEmptyDatabaseAndKeepsItOnTheNextRun)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    emptyTestServer(url);
    TempHome home;
    const QStringList init{"--home", home.path(), "--catalogue", url, "init"};
    const CliRun first = runCli(init);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("Catalogue: " + url)) << first.out.toStdString();

    DBConnection db;
    db.open(url);
    EXPECT_EQ(missingCatalogueTables(db), QString());
    const int version = db.schemaVersion();
    EXPECT_GT(version, 0);
    db.exec("INSERT INTO Categories (\"Name\") VALUES (?)", {"Kept"});

    // The next run opens the catalogue as it is.
    const CliRun second = runCli(init);
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM Categories").toLongLong(), 1);
    EXPECT_EQ(db.schemaVersion(), version);
    // The location was for the run only: the settings do not hold it.
    EXPECT_FALSE(QString::fromUtf8(readFile(home.file("Pixlore.ini"))).contains("postgresql"));
}

TEST(CliServerCatalogueTest, ADatabaseHoldingOtherTablesIsNotTakenForACatalogue)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    emptyTestServer(url);
    {
        DBConnection db;
        db.open(url);
        db.exec("CREATE TABLE Files (A TEXT);");
    }
    TempHome home;
    const CliRun run = runCli({"--home", home.path(), "--catalogue", url, "init"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("is not a Pixlore catalogue")) << run.err.toStdString();
}

// The server keeps the catalogue's backups: backup and restore say so and fail, and make no
// file in the home.
TEST(CliServerCatalogueTest, BackupAndRestoreAreLeftToTheServersTools)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    emptyTestServer(url);
    TempHome home;
    for (const char* command : {"backup", "restore"}) {
        SCOPED_TRACE(command);
        const CliRun run = runCli({"--home", home.path(), "--yes", "--catalogue", url, command});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("use pg_dump")) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.file("Data")));
    }
}
