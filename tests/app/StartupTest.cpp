#include "TestSupport.h"

#include "app/AppSession.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QDir>
#include <QFile>

using namespace testing_support;

namespace
{

QString logOf(const QString& home)
{
    return QString::fromUtf8(readFile(home + "/Log.txt"));
}

} // namespace

TEST(Startup, InitCreatesTheHomeSettingsAndAnEmptyCatalogue)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("new home");
    const CliRun run = runCli({"--home", home, "init"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(home + "/Pixlore.ini"));
    EXPECT_TRUE(run.out.contains(home + "/Data/Data.mdb"));
    EXPECT_TRUE(QFileInfo::exists(home + "/Pixlore.ini"));

    DBConnection db;
    db.open(home + "/Data/Data.mdb");
    EXPECT_EQ(missingCatalogueTables(db), "");
    EXPECT_EQ(QueryValue(db, "SELECT Major || '.' || Minor FROM Version").toString(), "1.2");
    EXPECT_NO_THROW(QueryValue(db, "SELECT ExtraInfo FROM Files"));

    // A second start finds everything in place and changes nothing.
    const QByteArray ini = readFile(home + "/Pixlore.ini");
    EXPECT_EQ(runCli({"--home", home, "init"}).status, 0);
    EXPECT_EQ(readFile(home + "/Pixlore.ini"), ini);
}

TEST(Startup, TheHomeComesFromTheEnvironmentWithoutHomeOption)
{
    QTemporaryDir dir;
    qputenv("PIXLORE_HOME", dir.path().toUtf8());
    const CliRun run = runCli({"init"});
    qunsetenv("PIXLORE_HOME");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Data/Data.mdb")));
}

TEST(Startup, AnOlderCatalogueIsUpgradedWithItsNoticeOnce)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath("Data"));
    {
        DBConnection db;
        db.open(home.filePath("Data/Data.mdb"), DBConnection::OpenMode::CreateIfMissing);
        createOlderLayoutCatalogue(db);
    }
    const CliRun first = runCli({"--home", home.path(), "init"});
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(first.err.contains("Your existing database has been upgraded."));
    const CliRun second = runCli({"--home", home.path(), "init"});
    EXPECT_EQ(second.status, 0);
    EXPECT_FALSE(second.err.contains("upgraded"));
}

TEST(Startup, AnUpgradeThatAnOlderProgramLeftHalfDoneIsCompletedAndScansWork)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath("Data"));
    {
        // Stopped right after the Version table was made: the column is missing.
        DBConnection db;
        db.open(home.filePath("Data/Data.mdb"), DBConnection::OpenMode::CreateIfMissing);
        createOlderLayoutCatalogue(db);
        db.exec("CREATE TABLE Version AS SELECT 1 AS Major, 2 AS Minor");
    }
    writeFile(home.filePath("tree/a.txt"), "some text");
    const CliRun run =
        runCli({"--home", home.path(), "add", home.filePath("tree"), "--category", "Texts"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Your existing database has been upgraded."));
    EXPECT_TRUE(run.out.contains("0 errors")) << run.out.toStdString();
    DBConnection db;
    db.open(home.filePath("Data/Data.mdb"));
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM Files WHERE FileName = 'a.txt'").toInt(), 1);
}

TEST(Startup, BadCataloguesAndSettingsFailWithAMessageNamingTheFileAndLeaveItAlone)
{
    struct Case {
        const char* name;
        QString iniText;
        QString catalogue;  // relative to the home
        QByteArray content; // empty: do not create
        QString expectedInMessage;
    };
    QByteArray plainSqlite;
    {
        QTemporaryDir scratch;
        DBConnection db;
        db.open(scratch.filePath("x.db"), DBConnection::OpenMode::CreateIfMissing);
        db.exec("CREATE TABLE Something (a INTEGER)");
        db.close();
        plainSqlite = readFile(scratch.filePath("x.db"));
    }
    const Case cases[] = {
        {"not sqlite", "", "Data/Data.mdb", "just some text, not a database\n", "Data/Data.mdb"},
        {"sqlite without our tables", "", "Data/Data.mdb", plainSqlite, "not a Pixlore catalogue"},
        {"named catalogue missing",
         "[Main]\nDatabase1=Catalogs\\Photos.mdb\n",
         "Catalogs/Photos.mdb",
         {},
         "Catalogs/Photos.mdb"},
        {"settings not text",
         QString::fromLatin1("\x01\x02", 2) + QChar(0) + "[Main]",
         "",
         {},
         "Pixlore.ini"},
        // An empty value names the home itself.
        {"empty Database1", "[Main]\nDatabase1=\n", "", {}, "Database1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        if (!c.iniText.isEmpty())
            writeFile(home.filePath("Pixlore.ini"), c.iniText.toUtf8());
        const QByteArray iniBefore = readFile(home.filePath("Pixlore.ini"));
        if (!c.content.isEmpty())
            writeFile(home.filePath(c.catalogue), c.content);

        const CliRun run = runCli({"--home", home.path(), "init"});
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.expectedInMessage)) << run.err.toStdString();
        EXPECT_TRUE(logOf(home.path()).contains(c.expectedInMessage));
        if (!c.content.isEmpty()) {
            EXPECT_EQ(readFile(home.filePath(c.catalogue)), c.content);
        } else if (!c.catalogue.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(home.filePath(c.catalogue)));
        }
        EXPECT_EQ(readFile(home.filePath("Pixlore.ini")), iniBefore);
        EXPECT_FALSE(QFileInfo::exists(home.path() + ".lock"));
    }
}

TEST(Startup, AHomeThatCannotBeCreatedFailsClearly)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "x");
    // Before the home is known there is no log: nothing is written at the root.
    const QByteArray rootLog = readFile("/Log.txt");
    const bool rootLogExisted = QFileInfo::exists("/Log.txt");
    const CliRun run = runCli({"--home", dir.filePath("file/home"), "init"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(dir.filePath("file/home")));
    EXPECT_EQ(QFileInfo::exists("/Log.txt"), rootLogExisted);
    EXPECT_EQ(readFile("/Log.txt"), rootLog);
}

TEST(Startup, UsageErrorsExitWithStatusTwo)
{
    EXPECT_EQ(runCli({"frobnicate"}).status, 2);
    EXPECT_EQ(runCli({"--bogus", "init"}).status, 2);
    EXPECT_EQ(runCli({}).status, 2);
    {
        // An empty home is refused, not taken for the default one.
        QTemporaryDir dataHome;
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        for (const QStringList& args : {QStringList{"--home", "", "init"},
                                        QStringList{"--home=", "init"}, QStringList{"--home"}}) {
            const CliRun run = runCli(args);
            EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
            EXPECT_TRUE(run.err.section(QLatin1Char('\n'), 0, 0).contains("--home"))
                << run.err.toStdString();
        }
        qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(QDir(dataHome.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList());
    }
    QTemporaryDir home;
    EXPECT_EQ(runCli({"--home", home.path(), "init", "extra"}).status, 2);
    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("init"));
    EXPECT_EQ(runCli({"--version"}).out.trimmed(), "pixlore-cli 1.2.0.0");
}

TEST(Startup, TheSessionSavesSettingsAtShutdown)
{
    TempHome home;
    AppSession session;
    ASSERT_TRUE(session.start(home.path()));
    EXPECT_TRUE(session.createdCatalogue());
    session.preferences().ThumbnailSize = 200;
    EXPECT_TRUE(session.shutdown());
    EXPECT_TRUE(
        QString::fromUtf8(readFile(home.file("Pixlore.ini"))).contains("ThumbnailSize=200"));
    EXPECT_FALSE(session.connection().isOpen());
}
