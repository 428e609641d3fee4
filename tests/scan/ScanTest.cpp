/*
 * Drives whole adds through the ScanFixture helpers, or a TVolumnPopulator directly with a
 * progress callback that changes the tree or cancels mid-walk. It then checks the counts, the
 * stored rows, the log and the in-memory model. The cases cover dot names, reader threads,
 * timestamps and 64-bit sizes, links and FIFOs, unreadable and vanishing folders, trees deeper
 * than PATH_MAX, cancellation, failing writes and the unfinished-scan mark. The tests that use the
 * populator directly store the volume before running it on that volume.
 */
#include "ScanFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace testing_support;

TEST_F(ScanTest, StoresWhatFindSeesLessDotNamesWithFoldersBeforeTheirContents)
{
    file("top.txt");
    file("a/one.txt");
    file("a/b/two.jpg", "not really a jpeg");
    file("a/b/c/three.mp3");
    file("z/b/same-name-folder-elsewhere.txt");
    file(".cache");
    file(".hidden/secret.txt");
    file("a/.dotfile");
    folder("empty");

    auto v = newVolume();
    const AddVolumeResult r = add(*v);
    EXPECT_FALSE(r.cancelled);
    EXPECT_TRUE(r.error.isEmpty());
    // Six folders (a, a/b, a/b/c, z, z/b, empty) and five files; .cache, .hidden and a/.dotfile
    // are neither stored nor counted, as findPaths also leaves them out.
    EXPECT_EQ(r.counts.folders, 6);
    EXPECT_EQ(r.counts.files, 5);
    EXPECT_EQ(r.counts.errors, 0);
    EXPECT_EQ(storedPaths(db, v->ID), findPaths(root));

    // Every folder row records the walk's root as its path, and precedes its contents.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Folders WHERE Path <> ?", {root + "/"}), 0);
    // No child folder has an id below its parent's, so each parent was inserted before its
    // subfolders.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Folders c JOIN Folders p ON c.ParentFolderID = "
                    "p.FolderID WHERE c.FolderID < p.FolderID"),
              0);
    // No negative file id, and no file under a folder of another volume.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files f JOIN Folders p ON f.FolderID = p.FolderID "
                    "WHERE f.FileID < 0 OR f.VolumnID <> p.VolumnID"),
              0);
    // The model holds the same tree.
    EXPECT_EQ(v->FolderCount(), 6);
    EXPECT_EQ(v->FileCount(), 5);
    // Folders holds only the top-level ones: a, z and empty.
    EXPECT_EQ(v->Folders.size(), 3u);
    EXPECT_EQ(v->Name, "vol");
    EXPECT_EQ(v->Path, root + "/");
    // The volume takes the folder's name, and its path gains a trailing slash.
    EXPECT_EQ(v->VolumnType, "Folder");
}

TEST_F(ScanTest, ReaderThreadsDoNotChangeTheOrderOfRows)
{
    // Thirty files in three folders, alternating .jpg and .txt names, added once without readers
    // and once with two.
    for (int i = 0; i < 30; ++i)
        file(QString("d%1/f%2.%3").arg(i % 3).arg(i).arg(i % 2 ? "jpg" : "txt"));
    auto sequential = newVolume();
    add(*sequential, 0);
    auto parallel = newVolume();
    add(*parallel, 2);
    auto names = [&](int id) {
        QStringList list;
        SqlQuery q(db, "SELECT FileName FROM Files WHERE VolumnID = ? ORDER BY FileID", {id});
        while (q.next())
            list << q.text(0);
        return list;
    };
    // In FileID order, both adds give the same list of names.
    EXPECT_EQ(names(sequential->ID), names(parallel->ID));
    EXPECT_EQ(names(parallel->ID).size(), 30);
}

TEST_F(ScanTest, ModificationTimesKeepTwoSecondResolutionAndSizesAreSixtyFourBit)
{
    file("odd.txt");
    // 31 seconds, an odd number; the stored time is 30, rounded down to an even second.
    const QDateTime odd(QDate(2005, 3, 1), QTime(10, 20, 31));
    QFile f(root + "/odd.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(odd, QFileDevice::FileModificationTime));
    f.close();
    QFile sparse(root + "/big.bin");
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // 3 shifted left by 30 gives 3 GiB.
    ASSERT_TRUE(sparse.resize(qint64(3) << 30)); // sparse: no disk space used
    sparse.close();

    auto v = newVolume();
    add(*v);
    EXPECT_EQ(
        QueryValue(db, "SELECT DateModified FROM Files WHERE FileName = 'odd.txt'").toString(),
        "2005-03-01 10:20:30");
    EXPECT_EQ(QueryValue(db, "SELECT [Size] FROM Files WHERE FileName = 'big.bin'").toLongLong(),
              qint64(3) << 30);
    // TotalSize adds odd.txt's one byte to the 3 GiB.
    EXPECT_EQ(v->TotalSize(), (qint64(3) << 30) + 1);
}

TEST_F(ScanTest, LinksFifosAndOddNamesNeitherHangNorCrash)
{
    file("real.txt", "12345");
    folder("dir");
    // dir/loop points back at the root, so following it would walk the tree again.
    ASSERT_EQ(symlink("..", (root + "/dir/loop").toUtf8().constData()), 0);
    ASSERT_EQ(symlink("real.txt", (root + "/link.txt").toUtf8().constData()), 0);
    ASSERT_EQ(symlink("missing", (root + "/broken.txt").toUtf8().constData()), 0);
    ASSERT_EQ(mkfifo((root + "/song.mp3").toUtf8().constData(), 0644), 0);
    // The bytes 0xff and 0xfe are not valid UTF-8, so the file is created through fopen on the raw
    // bytes rather than through a QString path.
    const QByteArray badName = root.toUtf8() + "/bad-\xff\xfe-name.jpg";
    QFile bad(QString::fromUtf8(badName));
    {
        FILE* out = fopen(badName.constData(), "w");
        ASSERT_NE(out, nullptr);
        fputs("x", out);
        fclose(out);
    }

    auto v = newVolume();
    const AddVolumeResult r = add(*v);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.counts.folders, 1); // dir; the loop link is not followed
    EXPECT_EQ(r.counts.files, 4);   // real, link, FIFO, odd name
    EXPECT_EQ(r.counts.errors, 1);  // the broken link
    // The link is stored with its target's size of 5 bytes, and the FIFO is stored as a file
    // without the walk waiting on it.
    EXPECT_EQ(QueryValue(db, "SELECT [Size] FROM Files WHERE FileName = 'link.txt'").toInt(), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files WHERE FileName = 'song.mp3'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files WHERE FileName LIKE 'bad-%-name.jpg'"), 1);
}

TEST_F(ScanTest, AFolderThatCannotBeOpenedIsStoredWithoutContentsCountedAndLogged)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens every folder (CliAdd covers it as another user)";
    file("locked/inside.txt");
    file("open/seen.txt");
    chmod((root + "/locked").toUtf8().constData(), 0);
    auto v = newVolume();
    const AddVolumeResult r = add(*v);
    // Restored right after the add, so the temporary tree can be removed even if a check fails.
    chmod((root + "/locked").toUtf8().constData(), 0755);
    // Two folders, one file from open and one error; locked keeps its own row but has no contents.
    EXPECT_EQ(r.counts.folders, 2);
    EXPECT_EQ(r.counts.files, 1);
    EXPECT_EQ(r.counts.errors, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Folders WHERE FolderName = 'locked'"), 1);
    EXPECT_TRUE(readFile(home.file("Log.txt")).contains((root + "/locked/").toUtf8()));
}

TEST_F(ScanTest, TreesDeeperThanThePathLimitAreWalkedToTheBottom)
{
    // 2,100 levels: paths of over 4,200 bytes, beyond PATH_MAX and beyond the directories
    // the walk keeps open at a time; a file at the bottom and one on the way back up.
    constexpr int kDepth = 2100;
    // Thousands of directories are made and removed far faster in memory than on a disk.
    QTemporaryDir memory((QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath()) +
                         "/pixlore-deep-XXXXXX");
    root = memory.path();
    // The tree is built with mkdirat and openat relative to the last folder's descriptor, because
    // a full path to the bottom would pass PATH_MAX and be refused.
    int fd = open(root.toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::vector<int> fds{fd};
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(mkdirat(fds.back(), "d", 0755), 0);
        // At depth 100 a file is placed beside the next 'd', so one file is met on the way back
        // up.
        if (i == 100)
            close(openat(fds.back(), "beside.txt", O_CREAT | O_WRONLY, 0644));
        const int next = openat(fds.back(), "d", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        // Only one descriptor stays open at a time: the parent is closed once the child is open.
        close(fds.back());
        fds.back() = next;
    }
    close(openat(fds.back(), "bottom.txt", O_CREAT | O_WRONLY, 0644));
    // A picture is opened by its path, which the system refuses there: stored without its
    // texts and thumbnail, and counted as an error.
    const int picture = openat(fds.back(), "bottom.jpg", O_CREAT | O_WRONLY, 0644);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(&buffer, "JPG"));
    }
    ASSERT_EQ(write(picture, jpeg.constData(), size_t(jpeg.size())), jpeg.size());
    close(picture);
    close(fds.back());

    auto v = newVolume();
    const AddVolumeResult r = add(*v);
    // All 2,100 'd' folders are counted, plus three files: beside.txt, bottom.txt and bottom.jpg;
    // the picture is the one error.
    EXPECT_EQ(r.counts.folders, kDepth);
    EXPECT_EQ(r.counts.files, 3);
    EXPECT_EQ(r.counts.errors, 1);
    EXPECT_TRUE(readFile(home.file("Log.txt")).contains("bottom.jpg"));
    // bottom.txt must lie in the folder with the highest id, which is the deepest one, since
    // parents are stored first.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files f JOIN Folders d ON f.FolderID = d.FolderID "
                    "WHERE f.FileName = 'bottom.txt' AND d.FolderID = (SELECT MAX(FolderID) "
                    "FROM Folders)"),
              1);

    // Remove the tree the same way: rm and QDir stop at the path limit too.
    std::function<void(int)> removeBelow = [&](int dir) {
        // Recurses through descriptors and removes each 'd' after its contents; at levels without
        // the three file names those unlinks just fail.
        const int sub = openat(dir, "d", O_RDONLY | O_DIRECTORY);
        if (sub >= 0) {
            removeBelow(sub);
            close(sub);
            unlinkat(dir, "d", AT_REMOVEDIR);
        }
        unlinkat(dir, "beside.txt", 0);
        unlinkat(dir, "bottom.txt", 0);
        unlinkat(dir, "bottom.jpg", 0);
    };
    int top = open(root.toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    removeBelow(top);
    close(top);
}

TEST_F(ScanTest, AFolderGoneBeforeItIsEnteredIsAnErrorNamedInTheLog)
{
    file("a/one.txt");
    file("b/two.txt");
    auto v = newVolume();
    ASSERT_TRUE(v->Store());
    TVolumnPopulator populator(v->Path, db);
    populator.Volumn = v.get();
    populator.ProgressInterval = std::chrono::milliseconds(0);
    QString removed;
    populator.OnProgress = [&](const ScanProgress& p) {
        // The first folder the walk meets is removed just before it is entered.
        const QString name = p.path.section('/', -1);
        // Only the first of a or b that appears in a progress report is removed, and the other one
        // stays.
        if (removed.isEmpty() && (name == "a" || name == "b")) {
            removed = name;
            QDir(root + "/" + name).removeRecursively();
        }
    };
    populator.Execute();
    // Both folders are still counted, the surviving folder's file is stored, and the vanished
    // folder is one error, logged with its path and trailing slash.
    EXPECT_EQ(populator.FolderCount, 2);
    EXPECT_EQ(populator.FileCount, 1);
    EXPECT_EQ(populator.ErrorCount, 1);
    const QByteArray log = readFile(home.file("Log.txt"));
    EXPECT_TRUE(log.contains((root + "/" + removed + "/").toUtf8())) << log.toStdString();
}

TEST_F(ScanTest, AnEmptyRootEndsAtOnceAndAMissingRootStoresNothing)
{
    auto empty = newVolume();
    const AddVolumeResult r = add(*empty);
    EXPECT_EQ(r.counts.folders + r.counts.files + r.counts.errors, 0);
    // An empty root still keeps its volume row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Volumns WHERE VolumnID = ?", {empty->ID}), 1);

    auto gone = newVolume();
    // A root that does not exist is not reported as a cancel, and no folders or files are counted.
    gone->Path = root + "/no-such-folder/";
    const AddVolumeResult g = add(*gone);
    EXPECT_FALSE(g.cancelled);
    EXPECT_EQ(g.counts.folders + g.counts.files, 0);
}

TEST_F(ScanTest, CancelAtDepthStopsQuicklyAndRemovesTheVolumeWithItsRows)
{
    QString deep;
    // Forty nested levels, each holding two files.
    for (int i = 0; i < 40; ++i) {
        deep += QString("level%1/").arg(i);
        file(deep + "a.txt");
        file(deep + "b.txt");
    }
    auto v = newVolume();
    ASSERT_TRUE(v->Store());
    TVolumnPopulator populator(v->Path, db);
    populator.Volumn = v.get();
    populator.ProgressInterval = std::chrono::milliseconds(0);
    int reportsAfterCancel = 0;
    populator.OnProgress = [&](const ScanProgress& p) {
        if (populator.Cancelled)
            ++reportsAfterCancel;
        // The cancel is set at the first report inside level20, and any later report is counted.
        if (p.path.contains("level20/"))
            populator.Cancelled = true;
    };
    populator.Execute();
    EXPECT_TRUE(populator.Cancelled);
    EXPECT_LE(reportsAfterCancel, 1); // only the closing report
    // level0 to level20 make 21 folders, so fewer than 23 shows the walk stopped within a level or
    // two of the cancel.
    EXPECT_LT(populator.FolderCount, 23);
    // Run alone, the populator leaves the rows it wrote; Delete on the volume removes them with
    // it.
    v->Delete();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Volumns"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Folders"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files"), 0);
}

TEST_F(ScanTest, TheJobsCancelRemovesTheVolume)
{
    for (int i = 0; i < 200; ++i)
        file(QString("d%1/f%2.txt").arg(i % 10).arg(i));
    auto v = newVolume();
    // No ScanSettings are given, so the job uses its defaults.
    AddVolumeJob job(db, *v);
    job.cancel(); // before the walk looks at its first entry
    // start() still succeeds after a cancel; finish() then reports the cancel and removes the
    // volume.
    ASSERT_TRUE(job.start());
    const AddVolumeResult r = job.finish();
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Volumns"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FileDigests"), 0);
    // One entry in the log for the cancelled scan.
    EXPECT_EQ(logText().count("cancelled"), 1) << logText().toStdString();
    EXPECT_TRUE(logText().contains("The scan of ")) << logText().toStdString();
}

TEST_F(ScanTest, EntriesVanishingDuringTheWalkAreCountedAndTheWalkGoesOn)
{
    file("a/first.txt");
    file("b/doomed.txt");
    file("c/sub/x.txt");
    auto v = newVolume();
    ASSERT_TRUE(v->Store());
    TVolumnPopulator populator(v->Path, db);
    populator.Volumn = v.get();
    populator.ProgressInterval = std::chrono::milliseconds(0);
    populator.OnProgress = [&](const ScanProgress& p) {
        // Whatever the directory order, remove the other folders' contents as soon as the
        // walk enters the first one.
        if (p.path.endsWith("first.txt") || p.path.endsWith("doomed.txt") ||
            p.path.endsWith("/x.txt")) {
            // Removes the two files other than the one just reported, matching each by its path
            // after the first three characters, such as 'first.txt' from '/a/first.txt'.
            for (const char* victim : {"/a/first.txt", "/b/doomed.txt", "/c/sub/x.txt"}) {
                if (!p.path.endsWith(QString(victim).mid(3)))
                    QFile::remove(root + victim);
            }
            QDir(root + "/c/sub").removeRecursively();
        }
    };
    populator.Execute();
    EXPECT_FALSE(populator.Cancelled);
    EXPECT_TRUE(populator.FatalError.isEmpty());
    // How many files survive depends on the directory order, so only at least one file or error is
    // required; the stored rows must still equal the file count.
    EXPECT_GE(populator.FileCount + populator.ErrorCount, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files WHERE VolumnID = ?", {v->ID}),
              populator.FileCount.load());
}

TEST_F(ScanTest, AFailingCatalogueWriteEndsTheScanWithOneLoggedMessageAndNoVolume)
{
    for (int i = 0; i < 5; ++i)
        file(QString("f%1.txt").arg(i));
    file("boom.txt");
    // The trigger refuses only the insert of boom.txt, with the disk-full message.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Files WHEN NEW.FileName = 'boom.txt' "
            "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    auto v = newVolume();
    const AddVolumeResult r = add(*v);
    EXPECT_FALSE(r.cancelled);
    EXPECT_TRUE(r.discarded);
    EXPECT_TRUE(r.error.contains("the disk is full"));
    // home.sink.messages stays empty, so the failure was not shown as a message.
    EXPECT_EQ(home.sink.messages.size(), 0u); // no box per row
    const QString log = QString::fromUtf8(readFile(home.file("Log.txt")));
    // The error is logged exactly once.
    EXPECT_EQ(log.count("the disk is full"), 1);
    // A volume that ended early could pass for the whole one: it is gone with its rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Volumns"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM UnfinishedScans"), 0);
}

TEST_F(ScanTest, AScanIsMarkedUnfinishedUntilItsLastRowIsCommitted)
{
    file("a/b.txt");
    auto v = newVolume();
    AddVolumeJob job(db, *v);
    ASSERT_TRUE(job.start());
    // wait() returns once the walk ends, before finish() hands the volume over.
    job.wait();
    // The walk has ended but the caller has not taken the volume yet: a kill now would
    // leave a complete volume, and the mark is already gone with its last commit.
    EXPECT_EQ(count("SELECT COUNT(*) FROM UnfinishedScans"), 0);
    const AddVolumeResult r = job.finish();
    EXPECT_FALSE(r.discarded);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files WHERE VolumnID = ?", {v->ID}), 1);

    // A scan that is still running is marked (a populator without its job is not).
    auto running = newVolume();
    AddVolumeJob held(db, *running);
    held.cancel();
    // The cancel makes the walk end at once, but the mark exists from start() until finish()
    // discards the volume.
    ASSERT_TRUE(held.start());
    EXPECT_EQ(count("SELECT COUNT(*) FROM UnfinishedScans WHERE VolumnID = ?", {running->ID}), 1);
    EXPECT_TRUE(held.finish().discarded);
    EXPECT_EQ(count("SELECT COUNT(*) FROM UnfinishedScans"), 0);
}

// Every folder below the volume, depth first.
static std::vector<TFolder*> foldersOf(TVolumn& v)
{
    // pending is used as a stack: pop a folder, record it, then push its subfolders.
    std::vector<TFolder*> all;
    std::vector<TFolder*> pending;
    for (auto& f : v.Folders)
        pending.push_back(f.get());
    while (!pending.empty()) {
        TFolder* f = pending.back();
        pending.pop_back();
        all.push_back(f);
        for (auto& sub : f->SubFolders)
            pending.push_back(sub.get());
    }
    return all;
}

TEST_F(ScanTest, TheFoldersAWalkBuiltUseTheOwnersConnectionOnceTheWalkHasEnded)
{
    file("a/one.txt");
    file("a/b/two.txt");
    file("c/three.txt");
    struct Case {
        const char* name;
        bool jobGoesFirst; // the job is gone before the volume is used, finish() never called
    };
    for (const Case c :
         {Case{"walk ended, not finished yet", false}, Case{"job gone without finishing", true}}) {
        SCOPED_TRACE(c.name);
        auto v = newVolume();
        auto job = std::make_unique<AddVolumeJob>(db, *v);
        ASSERT_TRUE(job->start());
        ASSERT_TRUE(job->wait());
        // In the second case the job is destroyed without finish() ever being called.
        if (c.jobGoesFirst)
            job.reset();

        // The walk's own connection has closed with it: nothing the walk built may still use it.
        const std::vector<TFolder*> folders = foldersOf(*v);
        ASSERT_EQ(folders.size(), 3u);
        // The volume and every folder the walk built must report the test's db as their
        // connection.
        EXPECT_EQ(&v->connection(), &db);
        for (TFolder* f : folders)
            EXPECT_EQ(&f->connection(), &db) << f->Name.toStdString();
        // Stops here if any folder points at another connection, since the writes below would go
        // through it.
        ASSERT_FALSE(HasFailure());

        // Reading and writing through the records reaches the catalogue.
        TFolder* b = *std::find_if(folders.begin(), folders.end(),
                                   [](TFolder* f) { return f->Name == "b"; });
        // Reading b's files and storing its description go through that connection and reach the
        // catalogue.
        ASSERT_EQ(b->Files().size(), 1u);
        EXPECT_EQ(b->Files()[0]->Name, "two.txt");
        b->Description = "kept";
        b->Store();
        EXPECT_EQ(QueryValue(db, "SELECT Description FROM Folders WHERE FolderID = ?", {b->ID})
                      .toString(),
                  "kept");
        // Only the first case still has a job to finish, and finishing keeps the volume.
        if (job) {
            EXPECT_FALSE(job->finish().discarded);
        }
    }
}

TEST(ScanProgressText, LongPathsAreShortenedForTheDialog)
{
    // 52 characters is the longest volume path kept whole. 53 becomes the first 17, '...' and the
    // last 32, which is 52 again.
    const QString p52 = QString(52, 'a');
    const QString p53 = QString(17, 'h') + QString(4, 'm') + QString(32, 't');
    EXPECT_EQ(shortVolumePathText(p52), p52);
    EXPECT_EQ(shortVolumePathText(p53), QString(17, 'h') + "..." + QString(32, 't'));
    EXPECT_EQ(shortVolumePathText(p53).size(), 52);
    // The status text allows 70: 71 becomes the first 17, '...' and the last 50, which is 70.
    const QString p70 = QString(70, 'b');
    const QString p71 = QString(17, 'h') + QString(4, 'm') + QString(50, 't');
    EXPECT_EQ(shortStatusPathText(p70), p70);
    EXPECT_EQ(shortStatusPathText(p71), QString(17, 'h') + "..." + QString(50, 't'));
    EXPECT_EQ(shortStatusPathText(p71).size(), 70);
}
