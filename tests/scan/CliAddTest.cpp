#include "TestSupport.h"

#include "app/DataProvider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace testing_support;

namespace {

int countRows(const QString& catalogue, const QString& sql)
{
    DBConnection db;
    db.open(catalogue);
    return QueryValue(db, sql).toInt();
}

} // namespace

TEST(CliAdd, CataloguesAFolderAndPrintsItsSummary)
{
    QTemporaryDir home, tree;
    writeFile(tree.filePath("a.txt"), "hello");
    writeFile(tree.filePath("sub/b.mp3"), QByteArray(200, 'x'));
    writeFile(tree.filePath(".hidden"), "x");
    const CliRun run = runCli({"--home", home.path(), "add", tree.path(), "--category",
                               "Music", "--type", "music", "--name", "My disc", "--description",
                               "first"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Volume 1: 1 folders, 2 files, 0 errors\n");
    const QString catalogue = home.filePath("Data/Data.mdb");
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Files"), 2);
    EXPECT_EQ(countRows(catalogue, "SELECT ImageIndex FROM Categories WHERE [Name] = 'Music'"), 1);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Volumns WHERE VolumnName = 'My disc' "
                                   "AND Description = 'first' AND [Type] = 'Folder'"),
              1);
    // A later add into the same category reuses it.
    EXPECT_EQ(runCli({"--home", home.path(), "add", tree.path(), "--category", "Music"}).status, 0);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Categories"), 1);
}

TEST(CliAdd, WrongUsageAndMissingFoldersAreRefused)
{
    QTemporaryDir home;
    EXPECT_EQ(runCli({"--home", home.path(), "add"}).status, 2);
    EXPECT_EQ(runCli({"--home", home.path(), "add", "/tmp", "--type", "pictures"}).status, 2);
    EXPECT_EQ(runCli({"--home", home.path(), "add", "/tmp", "--bogus"}).status, 2);
    const CliRun missing =
        runCli({"--home", home.path(), "add", home.filePath("nowhere"), "--category", "C"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("nowhere"));
    // Without --category and without any category there is nowhere to put the volume.
    EXPECT_EQ(runCli({"--home", home.path(), "add", "/tmp"}).status, 1);
}

TEST(CliAdd, InterruptCancelsTheScanAndRemovesTheVolume)
{
    QTemporaryDir home, tree;
    for (int d = 0; d < 300; ++d) {
        const QString dir = tree.filePath(QString("d%1").arg(d));
        QDir().mkpath(dir);
        for (int f = 0; f < 100; ++f)
            writeFile(dir + QString("/f%1.txt").arg(f), "x");
    }
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    const QString catalogue = home.filePath("Data/Data.mdb");

    QProcess cli;
    cli.start(PIXLORE_CLI_PATH, {"--home", home.path(), "add", tree.path(), "--category", "C"});
    ASSERT_TRUE(cli.waitForStarted());
    // The volume's row is stored before the walk starts: interrupt once it is there.
    QElapsedTimer timer;
    timer.start();
    bool started = false;
    while (!started && timer.elapsed() < 60000 && cli.state() == QProcess::Running) {
        started = countRows(catalogue, "SELECT COUNT(*) FROM Volumns") > 0;
        if (!started)
            cli.waitForFinished(5);
    }
    ASSERT_TRUE(started);
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(60000));
    if (cli.exitCode() == 0)
        GTEST_SKIP() << "the scan finished before the interrupt arrived";
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Volumns"), 0);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Files"), 0);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Folders"), 0);
}
