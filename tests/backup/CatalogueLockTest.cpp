/*
 * Tests the lock that keeps two users off one catalogue. A second command-line process either
 * reports the holder's process and leaves the files unchanged, or waits and runs once the lock is
 * freed. An in-process session blocks both another lock object and the command line. Programs
 * started while the lock is held do not inherit it, and a lock file that is a symbolic link is
 * refused. The test process holds a CatalogueLock through acquire(0) while pixlore-cli runs as its
 * child.
 */
#include "BackupFixtures.h"

#include "app/AppSession.h"
#include "app/CatalogueLock.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

using namespace testing_support;
using namespace backup_testing;

namespace
{

// Runs init and returns the default catalogue path. An init failure is recorded, but the test goes
// on.
QString initHome(const QTemporaryDir& dir)
{
    EXPECT_EQ(runCli({"--home", dir.path(), "init"}).status, 0);
    return dir.filePath("Data/Data.mdb");
}

} // namespace

TEST(CatalogueLock, ASecondProcessReportsTheCatalogueInUseAndLeavesItAlone)
{
    QTemporaryDir dir;
    const QString catalogue = initHome(dir);
    addVolumeRows(catalogue, "Alpha", 1, 10, 500);
    const QByteArray before = readFile(catalogue);

    CatalogueLock held(catalogue);
    ASSERT_TRUE(held.acquire(0));
    for (const QStringList& command : {QStringList{"backup"}, QStringList{"--yes", "restore"}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const CliRun run = runCli(QStringList{"--home", dir.path()} + command);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("Catalogue in use: " + catalogue)) << run.err.toStdString();
        // The holder is named by this test's own process id.
        EXPECT_TRUE(run.err.contains(QStringLiteral("(process %1)").arg(::getpid())));
        EXPECT_EQ(readFile(catalogue), before);
        // Neither command gets far enough to create a backup.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("Data/Data_Backup.mdb")));
    }
    EXPECT_TRUE(readFile(dir.filePath("Log.txt")).contains("Catalogue in use"));

    held.release();
    // Once the lock is released, the same backup succeeds.
    EXPECT_EQ(runCli({"--home", dir.path(), "backup"}).status, 0);
}

TEST(CatalogueLock, ASecondProcessWaitsForTheFirstToLetGo)
{
    QTemporaryDir dir;
    const QString catalogue = initHome(dir);
    CatalogueLock held(catalogue);
    ASSERT_TRUE(held.acquire(0));

    QProcess second;
    second.setReadChannel(QProcess::StandardError);
    second.start(PIXLORE_CLI_PATH, {"--home", dir.path(), "backup"});
    QByteArray err;
    // Reads stderr until the waiting message appears or ten seconds pass with no output.
    while (!err.contains("Waiting for the catalogue") && second.waitForReadyRead(10000))
        err += second.readAllStandardError();
    ASSERT_TRUE(err.contains("Waiting for the catalogue " + catalogue.toUtf8())) << err.data();

    held.release();
    // Up to 30 seconds for the waiting process to take the lock and finish its backup.
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().data();
    EXPECT_TRUE(second.readAllStandardOutput().contains("Backup written"));
}

TEST(CatalogueLock, TheDesktopAndTheCommandLineNeverWorkOnTheCatalogueAtOnce)
{
    TempHome home;
    const QString catalogue = home.file("Data/Data.mdb");
    AppSession desktop;
    ASSERT_TRUE(desktop.start(home.path()));
    addVolumeRows(desktop.connection(), "Alpha", 2, 20, 1000);

    // In the same process a second lock is refused too: the lock is per open file.
    CatalogueLock other(catalogue);
    QString error;
    EXPECT_FALSE(other.acquire(0, &error));
    EXPECT_TRUE(error.startsWith("Catalogue in use: " + catalogue)) << error.toStdString();

    const CliRun refused = runCli({"--home", home.path(), "backup"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("Catalogue in use")) << refused.err.toStdString();
    addVolumeRows(desktop.connection(), "Beta", 1, 5, 100);
    ASSERT_TRUE(desktop.shutdown());
    const QStringList rows = catalogueRows(catalogue);

    // The desktop's exit wrote a backup with Beta in it, so restoring gives back the same rows.
    const CliRun restore = runCli({"--home", home.path(), "--yes", "restore"});
    EXPECT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(integrityCheck(catalogue), "ok");
    EXPECT_EQ(catalogueRows(catalogue), rows);
}

TEST(CatalogueLock, ProgramsWeStartDoNotInheritTheLock)
{
    QTemporaryDir dir;
    const QString catalogue = dir.filePath("Data.mdb");
    CatalogueLock held(catalogue);
    ASSERT_TRUE(held.acquire(0));

    // A child that lives on after we let go, as a browser opened from the program would.
    QProcess child;
    // cat keeps running until its write channel is closed, so the child outlives the release.
    child.start("cat", {});
    ASSERT_TRUE(child.waitForStarted());
    held.release();

    CatalogueLock next(catalogue);
    // The child is still running here, and the lock must be free anyway.
    EXPECT_TRUE(next.acquire(0));
    child.closeWriteChannel();
    child.waitForFinished();
}

TEST(CatalogueLock, ALockFileThatIsALinkIsRefusedAndItsTargetLeftAlone)
{
    QTemporaryDir dir;
    const QString catalogue = initHome(dir);
    const QString lockPath = CatalogueLock::lockPathFor(catalogue);
    const QString victim = dir.filePath("someone else's file.txt");
    writeFile(victim, "precious\n");
    // init left a lock file. It is swapped for a symbolic link to an unrelated file.
    ASSERT_TRUE(QFile::remove(lockPath));
    ASSERT_TRUE(QFile::link(victim, lockPath));

    const CliRun run = runCli({"--home", dir.path(), "list"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(lockPath)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("symbolic link")) << run.err.toStdString();
    EXPECT_EQ(readFile(victim), "precious\n");
    // The link itself stays in place.
    EXPECT_TRUE(QFileInfo(lockPath).isSymLink());
}
