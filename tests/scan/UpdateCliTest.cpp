/*
 * Tests the command-line program's update command, and the offer to update that add makes, by
 * running the program as a child process against a temporary home whose catalogue is
 * Data/Data.mdb. Each test builds a small tree, catalogues it with add, changes the tree or the
 * catalogue, then runs update. It checks the exit status, the printed summary or error, and the
 * rows read back through a separate connection. In the summary, each stored file and each stored
 * folder counts as one row. Runs that need a folder the program cannot read go through
 * runCliUnprivileged, because a root process reads every folder; those tests skip when setpriv is
 * not found.
 */
#include "MountedFolders.h"
#include "TestSupport.h"

#include "app/DataProvider.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{

// Opens a fresh connection for every query, so it reads what the separate command-line process has
// already written.
QVariant queryValue(const QString& catalogue, const QString& sql)
{
    DBConnection db;
    db.open(catalogue);
    return QueryValue(db, sql);
}

// Runs the command line as an unprivileged user when the test runs as root, who reads every
// folder whatever its mode; false in `ran` when that cannot be done.
CliRun runCliUnprivileged(const QStringList& args, bool& ran)
{
    // ran starts true, and only a missing setpriv below clears it; a run as a non-root user goes
    // straight through runCli.
    ran = true;
    if (geteuid() != 0)
        return runCli(args);
    if (QStandardPaths::findExecutable("setpriv").isEmpty()) {
        ran = false;
        return {};
    }
    // setpriv starts the program with other real and effective user and group ids and no extra
    // groups, so the folder modes the tests set apply to it.
    QProcess cli;
    cli.start("setpriv",
              QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", PIXLORE_CLI_PATH} +
                  args);
    // Waits up to 120 seconds; a run that ends abnormally reports status -1 instead of an exit
    // code.
    cli.waitForFinished(120000);
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

} // namespace

TEST(CliUpdate, UpdatesAVolumeByNameOrKeyAtItsPathOrAnother)
{
    // tree holds the catalogued disc, copies holds a second place with the same content, and home
    // holds the catalogue and the log.
    QTemporaryDir home, tree, copies;
    const QString disc = tree.filePath("disc");
    writeFile(disc + "/a.txt", "hello");
    writeFile(disc + "/sub/b.txt", "world");
    writeFile(disc + "/sub/c.txt", "gone soon");
    const QString catalogue = home.filePath("Data/Data.mdb");
    // The volume is named after its folder, "disc", and as the first volume it can be addressed as
    // 1; its rows are a.txt, sub, sub/b.txt and sub/c.txt.
    ASSERT_EQ(runCli({"--home", home.path(), "add", disc, "--category", "C"}).status, 0);
    {
        DBConnection db;
        db.open(catalogue);
        // A description written by hand, which the update must keep on b.txt because that file
        // does not change.
        db.exec("UPDATE Files SET Description = 'mine' WHERE FileName = 'b.txt'");
    }

    writeFile(disc + "/new.txt", "new");
    QFile::remove(disc + "/sub/c.txt");
    // Worked: of the four stored rows, c.txt is gone and new.txt is new, which leaves a.txt, sub
    // and b.txt: 1 added, 1 removed, 3 unchanged.
    const CliRun byName = runCli({"--home", home.path(), "update", "disc"});
    ASSERT_EQ(byName.status, 0) << byName.err.toStdString();
    EXPECT_EQ(byName.out, "1 added, 0 changed, 1 removed, 3 unchanged\n");
    EXPECT_EQ(
        queryValue(catalogue, "SELECT Description FROM Files WHERE FileName = 'b.txt'").toString(),
        "mine");
    EXPECT_TRUE(QString::fromUtf8(readFile(home.filePath("Log.txt")))
                    .contains("disc updated: 1 added, 0 changed, 1 removed, 3 unchanged"));

    // A copy with the same dates elsewhere, as a disc mounted at another place.
    const QString copy = copies.filePath("mounted-elsewhere");
    QProcess cp;
    // cp -a keeps the modification times, so no file in the copy looks changed.
    cp.start("cp", {"-a", disc, copy});
    ASSERT_TRUE(cp.waitForFinished());
    // Addressed by key 1 with an explicit path, the four rows now stored (a.txt, sub, b.txt,
    // new.txt) all match the copy.
    const CliRun atPath = runCli({"--home", home.path(), "update", "1", copy});
    ASSERT_EQ(atPath.status, 0) << atPath.err.toStdString();
    EXPECT_EQ(atPath.out, "0 added, 0 changed, 0 removed, 4 unchanged\n");
    // The catalogue's backup was written as after every command that changes it.
    EXPECT_TRUE(QFile::exists(home.filePath("Data/Data_Backup.mdb")));

    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    // Usage mistakes exit with 2; a volume or path that cannot be used exits with 1.
    const Case cases[] = {
        {{"update"}, 2, "update needs a VOLUME"},
        {{"update", "1", disc, "extra"}, 2, "update needs a VOLUME"},
        {{"update", "--bogus"}, 2, "unknown option"},
        {{"update", "nosuch"}, 1, "There is no volume 'nosuch'"},
        {{"update", "1", tree.filePath("missing")}, 1, "is not a folder that can be read"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(QStringList{"--home", home.path()} + c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // The stored path that is gone fails without touching the volume.
    QDir(disc).removeRecursively();
    // No path is given, so the stored path is used, and it no longer exists; the three stored
    // files (a.txt, b.txt, new.txt) must remain.
    const CliRun gone = runCli({"--home", home.path(), "update", "disc"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(gone.err.contains("The volume was left as it was.")) << gone.err.toStdString();
    EXPECT_EQ(queryValue(catalogue, "SELECT COUNT(*) FROM Files").toInt(), 3);
}

TEST(CliUpdate, AddingACataloguedPlaceAgainOffersAnUpdate)
{
    QTemporaryDir home, tree;
    writeFile(tree.filePath("a.txt"), "a");
    const QString catalogue = home.filePath("Data/Data.mdb");
    auto volumes = [&] { return queryValue(catalogue, "SELECT COUNT(*) FROM Volumns").toInt(); };
    ASSERT_EQ(runCli({"--home", home.path(), "add", tree.path(), "--category", "Cards"}).status, 0);
    writeFile(tree.filePath("b.txt"), "b");
    // The question names the volume by the folder's name and gives its category.
    const QString question = "This disc is already catalogued as " + QDir(tree.path()).dirName() +
                             " (category Cards). Update it instead?";

    // No terminal and no --yes: the answer is No and a new volume is added.
    const CliRun no = runCli({"--home", home.path(), "add", tree.path()});
    ASSERT_EQ(no.status, 0) << no.err.toStdString();
    EXPECT_TRUE(no.err.contains(question)) << no.err.toStdString();
    // The second volume catalogues a.txt and b.txt.
    EXPECT_TRUE(no.out.startsWith("Volume 2: ")) << no.out.toStdString();
    EXPECT_EQ(volumes(), 2);

    // --yes: the latest volume at that place is updated instead.
    writeFile(tree.filePath("c.txt"), "c");
    // --yes accepts the offer: volume 2, the latest at this place, gains c.txt beside a.txt and
    // b.txt, and no third volume is made.
    const CliRun yes = runCli({"--home", home.path(), "--yes", "add", tree.path()});
    ASSERT_EQ(yes.status, 0) << yes.err.toStdString();
    EXPECT_EQ(yes.out, "1 added, 0 changed, 0 removed, 2 unchanged\n");
    EXPECT_EQ(volumes(), 2);
    EXPECT_EQ(queryValue(catalogue, "SELECT COUNT(*) FROM Files WHERE VolumnID = 2").toInt(), 3);

    // --new: never asked, always a new volume.
    const CliRun fresh = runCli({"--home", home.path(), "--yes", "add", tree.path(), "--new"});
    ASSERT_EQ(fresh.status, 0) << fresh.err.toStdString();
    EXPECT_FALSE(fresh.err.contains(question));
    // The third volume holds the three top-level files and no folders.
    EXPECT_TRUE(fresh.out.startsWith("Volume 3: 0 folders, 3 files")) << fresh.out.toStdString();
}

TEST(CliUpdate, AFolderThatCannotBeReadKeepsWhatIsStoredBelowIt)
{
    QTemporaryDir home, tree;
    writeFile(tree.filePath("open/gone.txt"), "x");
    writeFile(tree.filePath("open/kept.txt"), "x");
    writeFile(tree.filePath("locked/inside.txt"), "x");
    writeFile(tree.filePath("locked/deeper/below.txt"), "x");
    // The unprivileged user must be able to write the home and to list and enter every folder of
    // the tree.
    for (const QString& dir : {home.path(), tree.path(), tree.filePath("open"),
                               tree.filePath("locked"), tree.filePath("locked/deeper")})
        chmod(dir.toUtf8().constData(), 0777);
    bool ran = false;
    const CliRun add =
        runCliUnprivileged({"--home", home.path(), "add", tree.path(), "--category", "C"}, ran);
    if (!ran)
        GTEST_SKIP() << "needs setpriv to drop root";
    ASSERT_EQ(add.status, 0) << add.err.toStdString();

    QFile::remove(tree.filePath("open/gone.txt"));
    // Mode 0 makes locked unreadable to the unprivileged update. The next line restores the mode
    // right after the run, before any assertion can end the test, so the temporary folder can
    // still be removed.
    chmod(tree.filePath("locked").toUtf8().constData(), 0);
    const CliRun update = runCliUnprivileged({"--home", home.path(), "update", "1"}, ran);
    chmod(tree.filePath("locked").toUtf8().constData(), 0777);
    ASSERT_EQ(update.status, 0) << update.err.toStdString();
    // Nothing is known of what the locked folder holds now: its rows stay as they were.
    EXPECT_EQ(update.out,
              "0 added, 0 changed, 1 removed, 3 unchanged, 3 could not be read and were kept\n");
    const QString catalogue = home.filePath("Data/Data.mdb");
    EXPECT_EQ(queryValue(catalogue, "SELECT group_concat(FileName, ' ') FROM (SELECT FileName "
                                    "FROM Files ORDER BY FileName)")
                  .toString(),
              "below.txt inside.txt kept.txt");
    EXPECT_EQ(queryValue(catalogue, "SELECT COUNT(*) FROM Folders").toInt(), 3);
    // The log names the folder that could not be read, with a trailing slash.
    EXPECT_TRUE(readFile(home.filePath("Log.txt")).contains(tree.filePath("locked/").toUtf8()));
}

// What an update could not see is never taken for deleted, and what it adds is linked by the
// full keys: a tiny tree is catalogued with descriptions, one thing is done to it, and the
// update must keep every described row and leave no row that the tree cannot reach.
TEST(CliUpdate, AnUpdateKeepsWhatItCannotSeeAndLinksWhatItAdds)
{
    // The paths of the rows the tree reaches from the volume's root, in order.
    const char* const kStoredPaths =
        "WITH RECURSIVE p(id, path) AS (SELECT FolderID, FolderName FROM Folders WHERE "
        "ParentFolderID = 0 UNION ALL SELECT f.FolderID, p.path || '/' || f.FolderName FROM "
        "Folders f JOIN p ON f.ParentFolderID = p.id), rows(n) AS (SELECT path FROM p UNION ALL "
        "SELECT FileName FROM Files WHERE FolderID = 0 UNION ALL SELECT p.path || '/' || FileName "
        "FROM Files JOIN p ON Files.FolderID = p.id) SELECT group_concat(n, ' ') FROM (SELECT n "
        "FROM rows ORDER BY n)";
    bool ran = true;
    // Only checks whether the program can run as an unprivileged user; the result of the run is
    // not used.
    runCliUnprivileged({"--version"}, ran);
    if (!ran)
        GTEST_SKIP() << "needs setpriv to drop root";
    struct Case {
        const char* name;
        bool mountTree; // the tree is a tmpfs of its own (when the test may mount)
        std::function<void(const QString& tree, DBConnection& db,
                           std::optional<SmallTmpfs>& medium)>
            change;
        int status;
        const char* message; // in the output, or in the error when the status is not 0
        const char* rows;    // the paths of the volume's files and folders afterwards
    };
    // The five rows of the untouched tree, in the order kStoredPaths sorts them.
    const char* const all = "a.txt d d/b.txt d/e d/e/c.txt";
    const Case cases[] = {
        {"the medium is no longer mounted", true,
         [](const QString&, DBConnection& db, std::optional<SmallTmpfs>& medium) {
             // Without the right to mount, the place is stored as the root of a mount.
             if (!medium)
                 db.exec("UPDATE VolumeMedia SET MountRoot = 1, Device = 'tmpfs', "
                         "FsType = 'tmpfs'");
             // Drops the mount when there is one. Either way the update finds a plain folder where
             // a mount root was stored, and it must fail with all five rows kept.
             medium.reset();
         },
         1, "Nothing is mounted at", all},
        {"a folder can be listed but not searched", false,
         [](const QString& tree, DBConnection&, std::optional<SmallTmpfs>&) {
             // Mode 0444 lets d be listed but not entered. Worked: a.txt and d are unchanged, and
             // b.txt, e and c.txt below d are kept unread.
             chmod((tree + "/d").toUtf8().constData(), 0444);
         },
         0, "0 added, 0 changed, 0 removed, 2 unchanged, 3 could not be read and were kept\n", all},
        {"new rows get keys beyond 32 bits", false,
         [](const QString& tree, DBConnection& db, std::optional<SmallTmpfs>&) {
             // Moves both tables' next keys past 2^32. The three new rows, new, deeper and n.txt,
             // must still link to their parents, which the orphan checks below confirm.
             db.exec("UPDATE sqlite_sequence SET seq = 4294967296 WHERE name IN ('Folders', "
                     "'Files')");
             writeFile(tree + "/d/new/deeper/n.txt", "n");
         },
         0, "3 added, 0 changed, 0 removed, 5 unchanged\n",
         "a.txt d d/b.txt d/e d/e/c.txt d/new d/new/deeper d/new/deeper/n.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home, parent;
        const QString tree = parent.filePath("disc");
        std::optional<SmallTmpfs> medium;
        // Only root can mount, so otherwise the first case marks the stored place as a mount root
        // itself.
        if (c.mountTree && runningAsRoot()) {
            // A tmpfs of 1 << 20 bytes mounted at the tree's path; its folders are then written
            // into it.
            medium.emplace(tree, 1 << 20);
            ASSERT_TRUE(medium->active()) << medium->error().toStdString();
        }
        writeFile(tree + "/a.txt", "a");
        writeFile(tree + "/d/b.txt", "b");
        writeFile(tree + "/d/e/c.txt", "c");
        // The temporary folders are made open to every user, so the unprivileged add and update
        // can write the home and read the tree.
        for (const QString& dir : {home.path(), parent.path(), tree, tree + "/d", tree + "/d/e"})
            chmod(dir.toUtf8().constData(), 0777);
        const CliRun add =
            runCliUnprivileged({"--home", home.path(), "add", tree, "--category", "C"}, ran);
        ASSERT_EQ(add.status, 0) << add.err.toStdString();
        const QString catalogue = home.filePath("Data/Data.mdb");
        {
            DBConnection db;
            db.open(catalogue);
            // Two files and one folder are described, and every case must end with those three
            // descriptions still in place.
            db.exec("UPDATE Files SET Description = 'mine' WHERE FileName IN ('b.txt', 'c.txt')");
            db.exec("UPDATE Folders SET Description = 'mine' WHERE FolderName = 'e'");
            // The change runs inside this block, with the same connection that set the
            // descriptions.
            c.change(tree, db, medium);
        }

        const CliRun update = runCliUnprivileged({"--home", home.path(), "update", "disc"}, ran);
        // Gives d back its search right after the second case, so the temporary folder can be
        // removed.
        chmod((tree + "/d").toUtf8().constData(), 0777);
        EXPECT_EQ(update.status, c.status) << update.err.toStdString();
        // On success the message is looked for in the output, otherwise in the error text.
        EXPECT_TRUE((c.status == 0 ? update.out : update.err).contains(c.message))
            << update.out.toStdString() << update.err.toStdString();
        EXPECT_EQ(queryValue(catalogue, kStoredPaths).toString(), c.rows);
        EXPECT_EQ(
            queryValue(catalogue, "SELECT COUNT(*) FROM Files WHERE Description = 'mine'").toInt(),
            2);
        EXPECT_EQ(queryValue(catalogue, "SELECT COUNT(*) FROM Folders WHERE Description = 'mine'")
                      .toInt(),
                  1);
        // No file or folder may point to a parent folder that no longer exists, whether or not the
        // update went through.
        EXPECT_EQ(queryValue(catalogue, "SELECT COUNT(*) FROM Files WHERE FolderID <> 0 AND "
                                        "FolderID NOT IN (SELECT FolderID FROM Folders)")
                      .toInt(),
                  0);
        EXPECT_EQ(queryValue(catalogue, "SELECT COUNT(*) FROM Folders WHERE ParentFolderID <> 0 "
                                        "AND ParentFolderID NOT IN (SELECT FolderID FROM Folders)")
                      .toInt(),
                  0);
    }
}
