/*
 * Runs the command-line program as a child process against temporary home and tree folders. It
 * checks the add command's printed summary, its exit codes and the rows it leaves in the catalogue
 * at Data/Data.mdb below the home. Each test reads the catalogue back through countRows, after the
 * program has run or while it is still running. The interrupt test polls the catalogue until the
 * volume row appears and only then sends SIGINT. The file-size test limits the child's writes so
 * that the scan fails part-way. Both then check that no partial volume, file, folder or
 * unfinished-scan mark is left.
 */
#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{

// Opens a fresh connection on each call, so it sees whatever another process has committed by
// then. It returns the first column of the first row as an int, which serves both COUNT(*) queries
// and single values such as ImageIndex.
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
    const CliRun run = runCli({"--home", home.path(), "add", tree.path(), "--category", "Music",
                               "--type", "music", "--name", "My disc", "--description", "first"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Expects one folder (sub) and two files, a.txt and sub/b.mp3; .hidden is left out of both the
    // printed counts and the Files table.
    EXPECT_EQ(run.out, "Volume 1: 1 folders, 2 files, 0 errors\n");
    const QString catalogue = home.filePath("Data/Data.mdb");
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Files"), 2);
    // This query returns a value rather than a count: the Music category created by --category
    // must have ImageIndex 1.
    EXPECT_EQ(countRows(catalogue, "SELECT ImageIndex FROM Categories WHERE [Name] = 'Music'"), 1);
    // --name and --description land in the volume row, and its Type column is 'Folder' even though
    // --type music was given.
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Volumns WHERE VolumnName = 'My disc' "
                                   "AND Description = 'first' AND [Type] = 'Folder'"),
              1);
    // A later add into the same category reuses it.
    EXPECT_EQ(runCli({"--home", home.path(), "add", tree.path(), "--category", "Music"}).status, 0);
    // There is still one Categories row after the second add, so looking up the name did not
    // insert a second 'Music'.
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Categories"), 1);
}

TEST(CliAdd, WrongUsageAndMissingFoldersAreRefused)
{
    QTemporaryDir home;
    // Status 2 marks a usage error: here a missing folder argument, an unknown --type value and an
    // unknown option.
    EXPECT_EQ(runCli({"--home", home.path(), "add"}).status, 2);
    EXPECT_EQ(runCli({"--home", home.path(), "add", "/tmp", "--type", "pictures"}).status, 2);
    EXPECT_EQ(runCli({"--home", home.path(), "add", "/tmp", "--bogus"}).status, 2);
    // Status 1 marks a well-formed command that fails: the folder does not exist, and the error
    // text names it.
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
    // Sixty one-byte files in three folders, so the hold at the 25th file falls inside the walk
    // and not at its end.
    for (int d = 0; d < 3; ++d) {
        const QString dir = tree.filePath(QString("d%1").arg(d));
        QDir().mkpath(dir);
        for (int f = 0; f < 20; ++f)
            writeFile(dir + QString("/f%1.txt").arg(f), "x");
    }
    // init creates the catalogue first, so the polling below can open it before the child has
    // written anything.
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    const QString catalogue = home.filePath("Data/Data.mdb");

    // The scan stops at its 25th file until it is cancelled: the interrupt always comes while
    // it runs.
    const HoldScansAtFile hold(25);
    // Started through QProcess directly rather than through runCli, so the test can signal the
    // child while it is still running.
    QProcess cli;
    cli.start(PIXLORE_CLI_PATH, {"--home", home.path(), "add", tree.path(), "--category", "C"});
    ASSERT_TRUE(cli.waitForStarted());
    // The volume's row is stored before the walk starts: interrupt once it is there.
    QElapsedTimer timer;
    timer.start();
    bool started = false;
    // Polls for up to a minute and stops early if the child exits; waitForFinished(5) serves as a
    // 5 ms pause that also notices the exit.
    while (!started && timer.elapsed() < 60000 && cli.state() == QProcess::Running) {
        started = countRows(catalogue, "SELECT COUNT(*) FROM Volumns") > 0;
        if (!started)
            cli.waitForFinished(5);
    }
    ASSERT_TRUE(started);
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(60000));
    // A normal exit with code 130 shows that the program caught SIGINT and ended on its own,
    // rather than being ended by the signal.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    // The cancel removes the volume row that the polling saw, together with every Files and
    // Folders row written before the interrupt.
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Volumns"), 0);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Files"), 0);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Folders"), 0);
}

TEST(CliAdd, AFolderThatCannotBeReadIsCountedAsAnErrorAndLogged)
{
    // Root reads every folder: run the command as an unprivileged user when the test is root.
    QStringList prefix;
    // Under root, the command is run through setpriv with another user and group and no
    // supplementary groups, so the permission bits below take effect.
    if (geteuid() == 0) {
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            GTEST_SKIP() << "needs setpriv to drop root";
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    QTemporaryDir home, tree;
    writeFile(tree.filePath("open/seen.txt"), "x");
    writeFile(tree.filePath("locked/hidden-inside.txt"), "x");
    // Both temporary folders are opened to everyone, so a child running as another user can write
    // the catalogue in home and read the tree.
    for (const QString& dir : {home.path(), tree.path()})
        chmod(dir.toUtf8().constData(), 0777);
    // With mode 0, locked cannot be listed by any user other than root.
    chmod(tree.filePath("locked").toUtf8().constData(), 0);

    // Builds the same add arguments either way; with the prefix, setpriv is the program, and the
    // CLI path and its arguments follow setpriv's options.
    auto add = [&](const QString& path) {
        const QStringList args = {"--home", home.path(), "add", path, "--category", "C"};
        return prefix.isEmpty() ? runCli(args)
                                : runProgram(prefix.first(),
                                             prefix.mid(1) + QStringList{PIXLORE_CLI_PATH} + args);
    };
    const CliRun run = add(tree.path());
    // The unreadable folder as the volume's root: nothing could be seen, so nothing is added.
    const CliRun root = add(tree.filePath("locked"));
    // The permissions are restored before any ASSERT can return early, so QTemporaryDir can still
    // delete the locked folder.
    chmod(tree.filePath("locked").toUtf8().constData(), 0755);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Two folders (open and locked), one file (seen.txt) and one error for the folder that could
    // not be listed; the log names locked with its trailing slash.
    EXPECT_EQ(run.out, "Volume 1: 2 folders, 1 files, 1 errors\n");
    EXPECT_TRUE(readFile(home.filePath("Log.txt")).contains(tree.filePath("locked/").toUtf8()));
    // Adding the unreadable folder as the root fails with status 1 and stores nothing, so only the
    // first run's volume is counted below.
    EXPECT_EQ(root.status, 1) << root.out.toStdString();
    EXPECT_TRUE(root.err.contains(tree.filePath("locked/") + " cannot be read: Permission denied"))
        << root.err.toStdString();
    const QString catalogue = home.filePath("Data/Data.mdb");
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Volumns"), 1);
}

TEST(CliAdd, AScanEndedByAFileSizeLimitLeavesNoVolumeBehind)
{
    QTemporaryDir home, tree;
    // Forty folders of a hundred long-named files each; the first add below stores only folder 0,
    // as the volume 'Kept'.
    for (int d = 0; d < 40; ++d) {
        for (int f = 0; f < 100; ++f)
            writeFile(
                tree.filePath(QString("folder %1/a rather long file name %2.txt").arg(d).arg(f)),
                "x");
    }
    ASSERT_EQ(runCli({"--home", home.path(), "add", tree.filePath("folder 0"), "--category", "C",
                      "--name", "Kept"})
                  .status,
              0);
    const QString catalogue = home.filePath("Data/Data.mdb");
    // The limit is the larger of the catalogue and its -wal file after the first add, plus 96 KiB;
    // for example, a 200 KiB catalogue gives a 296 KiB limit. The child can start writing but is
    // refused part-way through the larger scan.
    const qint64 limit =
        qMax(QFileInfo(catalogue).size(), QFileInfo(catalogue + "-wal").size()) + 96 * 1024;

    // Writes beyond the limit raise SIGXFSZ, whose default ends the program mid-write.
    QProcess cli;
    // The modifier runs in the child after fork and before exec: SIGXFSZ is reset to its default
    // action, and both the soft and hard RLIMIT_FSIZE are set to the limit, so the test process
    // keeps its own limits.
    cli.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit rl{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &rl);
    });
    cli.start(PIXLORE_CLI_PATH,
              {"--home", home.path(), "add", tree.path(), "--category", "C", "--name", "Cut"});
    ASSERT_TRUE(cli.waitForFinished(120000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    // The run ends through a normal exit with code 1, and standard error says the scan ended
    // early; the program was not killed by a signal.
    EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("the scan ended early")) << err.toStdString();

    // Whether the volume went at once or goes at this next start, it is not listed.
    const CliRun list = runCli({"--home", home.path(), "list"});
    // The list run is a fresh start without the limit. After it, 'Kept' remains with its 100
    // files, 'Cut' is gone and no UnfinishedScans row is left.
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains("Kept"));
    EXPECT_FALSE(list.out.contains("Cut")) << list.out.toStdString();
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Volumns"), 1);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Files"), 100);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM UnfinishedScans"), 0);
}

TEST(CliAdd, AVolumeWhoseScanNeverFinishedIsRemovedAtTheNextStartWithANotice)
{
    QTemporaryDir home, tree;
    writeFile(tree.filePath("a/b.txt"), "x");
    ASSERT_EQ(
        runCli({"--home", home.path(), "add", tree.path(), "--category", "C", "--name", "Whole"})
            .status,
        0);
    const QString catalogue = home.filePath("Data/Data.mdb");
    {
        // What a scan killed part-way leaves: a volume with some rows, still marked.
        DBConnection db;
        db.open(catalogue);
        db.exec("INSERT INTO Volumns (CategoryID, VolumnName, Path) VALUES (1, 'Half', '/x/')");
        // lastInsertId gives the new VolumnID that the folder row, the file row and the mark all
        // refer to; the log line checked below expects it to be 2, since 'Whole' took 1.
        const qint64 half = db.lastInsertId();
        db.exec("INSERT INTO Folders (VolumnID, ParentFolderID, FolderName) VALUES (?, 0, 'f')",
                {half});
        db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (?, 0, 'g')", {half});
        markScanUnfinished(db, half);
    }
    // Starting the program for list removes the marked volume with its rows before listing, and
    // leaves 'Whole' untouched.
    const CliRun list = runCli({"--home", home.path(), "list"});
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains("Whole"));
    EXPECT_FALSE(list.out.contains("Half"));
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Volumns"), 1);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Folders"), 1);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Files"), 1);
    EXPECT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM UnfinishedScans"), 0);
    const QString log = QString::fromUtf8(readFile(home.filePath("Log.txt")));
    EXPECT_TRUE(log.contains("The scan of the volume 'Half' (2) did not finish"))
        << log.toStdString();
    // Once removed it is gone for good: the next start has nothing to say.
    ASSERT_EQ(runCli({"--home", home.path(), "list"}).status, 0);
    // 'did not finish' is counted across the whole log, so this shows the second start added no
    // further notice.
    EXPECT_EQ(QString::fromUtf8(readFile(home.filePath("Log.txt"))).count("did not finish"), 1);
}
