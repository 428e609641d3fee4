// Runs of the real program killed with SIGKILL at random moments. The suite runs a few
// iterations; scripts/kill-scan-loop.sh runs many (PIXLORE_KILL_ITERATIONS).
#include "BackupFixtures.h"

#include "app/Backup.h"
#include "app/DataProvider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace testing_support;
using namespace backup_testing;

namespace
{

// Iteration count that all three tests hand to killIterations for an ordinary suite run.
constexpr int kSuiteIterations = 4;

// Outcome of runAndKill. The default value (not finished, status -1, no output) comes back when
// the program could not be started.
struct KilledRun {
    bool finished = false; // the run ended on its own before the kill
    // Exit code of a normal exit, or -1 when the process was killed or crashed.
    int status = -1;
    // Standard output written before the end, read in full once the process is gone.
    QString out;
};

// Starts pixlore-cli and kills it after `delayMs` unless it has ended by then.
KilledRun runAndKill(const QStringList& args, int delayMs)
{
    QProcess process;
    process.start(PIXLORE_CLI_PATH, args);
    KilledRun run;
    if (!process.waitForStarted())
        return run;
    // waitForFinished returns true only if the program exits within delayMs, so an early exit is
    // never killed.
    run.finished = process.waitForFinished(delayMs);
    if (!run.finished) {
        // On Unix kill() sends SIGKILL, so the program gets no chance to clean up. The second wait
        // reaps it, so its exit status and buffered output can be read.
        process.kill();
        process.waitForFinished();
    }
    // A killed process reports CrashExit, whose exit code means nothing, hence -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

// A kill point between half the program's bare start-up and the end of a full run, so
// that most kills land in the work itself.
int killPoint(QRandomGenerator& random, int startupMs, int fullRunMs)
{
    // The delay runs from startupMs/2 to fullRunMs inclusive, because bounded(n) gives 0..n-1. For
    // example, startupMs 80 and fullRunMs 500 give a from of 40 and bounded(461), so the delay
    // falls between 40 and 500 ms.
    const int from = startupMs / 2;
    // qMax keeps the bound at least 1 when the full run measured shorter than half the start-up;
    // the delay is then just from.
    return from + int(random.bounded(quint32(qMax(1, fullRunMs - from + 1))));
}

// Text for SCOPED_TRACE. A QRandomGenerator built from the same seed draws the same delays, so a
// failing iteration can be run again.
std::string killTrace(quint32 seed, int iteration, int delayMs, int fullRunMs)
{
    return QStringLiteral("seed %1, iteration %2, killed after %3 of %4 ms")
        .arg(seed)
        .arg(iteration)
        .arg(delayMs)
        .arg(fullRunMs)
        .toStdString();
}

// Wall time of one complete run through runCli. A failed run is only EXPECTed, so a time is still
// returned. An init on an existing home serves as the measure of bare start-up.
int timedRunMs(const QStringList& args)
{
    QElapsedTimer timer;
    timer.start();
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return int(timer.elapsed());
}

qint64 volumeIdFrom(const QString& addOutput)
{
    // MultilineOption lets ^ match at each line start, so the line is found anywhere in the
    // output; "Volume 12: ..." yields 12.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Volume (\\d+):"), QRegularExpression::MultilineOption)
            .match(addOutput);
    // Gives 0 when no such line was printed, as after a scan killed before it reported its volume.
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// A tree of small files, with a few real images when the shared test data is there.
void makeTree(const QString& root, int folders, int filesPerFolder)
{
    // Writes folders × filesPerFolder small text files, e.g. 50 × 80 = 4000 for the tree whose
    // scan is killed.
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("%1/folder %2").arg(root).arg(f);
        for (int i = 0; i < filesPerFolder; ++i)
            writeFile(QStringLiteral("%1/note %2.txt").arg(folder).arg(i),
                      QByteArray("note ") + QByteArray::number(i));
    }
    if (!haveTestdata())
        return;
    const QString camera = testdataDir() + "/camera/jpg/";
    const QStringList images = QDir(camera).entryList({"*.jpg", "*.JPG"}, QDir::Files);
    // QFile::copy does not create folders, so the images folder is made first; at most eight
    // images are copied.
    QDir().mkpath(root + "/images");
    for (int i = 0; i < images.size() && i < 8; ++i)
        QFile::copy(camera + images[i], root + "/images/" + images[i]);
}

// Opens its own connection on each call and reads the first value of the query's result as an int.
int countRows(const QString& catalogue, const QString& sql)
{
    DBConnection db;
    db.open(catalogue);
    return QueryValue(db, sql).toInt();
}

int volumeFileCount(const QString& catalogue, qint64 volumnID)
{
    return countRows(
        catalogue, QStringLiteral("SELECT COUNT(*) FROM Files WHERE VolumnID = %1").arg(volumnID));
}

} // namespace

// Kills a backup, checks both files, then lets a second backup finish the job.
TEST(Kill, ABackupKilledAtAnyPointCostsNeitherTheCatalogueNorItsBackup)
{
    QTemporaryDir home;
    const QString catalogue = home.filePath("Data/Data.mdb");
    const QString backup = home.filePath("Data/Data_Backup.mdb");
    const QStringList backupArgs{"--home", home.path(), "backup"};
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    addVolumeRows(catalogue, "Alpha", 20, 100, 3000);
    // A second init on the now existing home measures start-up. The backup run, which also writes
    // the first backup file, measures a full run.
    const int startupMs = timedRunMs({"--home", home.path(), "init"});
    const int fullRunMs = timedRunMs(backupArgs);

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const int iterations = killIterations(kSuiteIterations);
    for (int i = 0; i < iterations; ++i) {
        // A new volume each round makes the catalogue differ from the backup, so an old backup and
        // a new one can be told apart.
        addVolumeRows(catalogue, QStringLiteral("Step %1").arg(i), 1, 5, 200);
        const QStringList rows = catalogueRows(catalogue);
        const QStringList backupRows = catalogueRows(backup);
        const int delay = killPoint(random, startupMs, fullRunMs);
        SCOPED_TRACE(killTrace(seed, i, delay, fullRunMs));

        // Whether the run finished or was killed does not matter, since the checks below must hold
        // either way.
        runAndKill(backupArgs, delay);

        ASSERT_EQ(integrityCheck(catalogue), "ok");
        // The backup only reads the catalogue, so a kill must not change its rows.
        ASSERT_EQ(catalogueRows(catalogue), rows);
        ASSERT_EQ(integrityCheck(backup), "ok");
        const QStringList nowInBackup = catalogueRows(backup);
        // The backup is whole: either the one from before this run or a copy of the current
        // catalogue, never a mix of the two.
        ASSERT_TRUE(nowInBackup == backupRows || nowInBackup == rows);
        // The next run finds the catalogue free and finishes the job.
        const CliRun next = runCli(backupArgs);
        ASSERT_EQ(next.status, 0) << next.err.toStdString();
        // No 'Waiting' on stderr shows the killed run left nothing holding the catalogue.
        ASSERT_FALSE(next.err.contains("Waiting"));
        ASSERT_EQ(catalogueRows(backup), rows);
        // Nor may the killed copy leave any temporary file behind in Data.
        ASSERT_EQ(leftoverFiles(home.filePath("Data")), QStringList());
    }
}

// Kills a scan that adds a volume and checks that the volume added before it survives.
TEST(Kill, AScanKilledAtAnyPointKeepsEveryVolumeThatHadFinished)
{
    QTemporaryDir sources;
    makeTree(sources.filePath("finished"), 3, 20);
    // The sources are made once for all iterations: 3 × 20 files for the finished volume and 50 ×
    // 80 for the one whose scan is killed.
    makeTree(sources.filePath("killed"), 50, 80);

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int startupMs = 0;
    int fullScanMs = 0;
    const int iterations = killIterations(kSuiteIterations);
    for (int i = 0; i < iterations; ++i) {
        // A fresh home each iteration, so every kill starts from a catalogue holding 'Finished',
        // plus 'Measured' in the first iteration.
        QTemporaryDir home;
        const QString catalogue = home.filePath("Data/Data.mdb");
        auto addArgs = [&](const QString& folder, const QString& name) {
            return QStringList{"--home",     home.path(), "add",    sources.filePath(folder),
                               "--category", "Tests",     "--name", name};
        };
        const CliRun finished = runCli(addArgs("finished", "Finished"));
        ASSERT_EQ(finished.status, 0) << finished.err.toStdString();
        const qint64 finishedId = volumeIdFrom(finished.out);
        ASSERT_GT(finishedId, 0) << finished.out.toStdString();
        // Rows of the finished volume, compared after the kill and again after the next two runs.
        const QStringList finishedRows = volumeRows(catalogue, finishedId);
        // Timing is measured once, in the first iteration's home, and reused afterwards.
        if (fullScanMs == 0) {
            startupMs = timedRunMs({"--home", home.path(), "init"});
            fullScanMs = timedRunMs(addArgs("killed", "Measured"));
        }

        const int delay = killPoint(random, startupMs, fullScanMs);
        SCOPED_TRACE(killTrace(seed, i, delay, fullScanMs));
        // The output is kept, because a volume id in it means the program had reported the volume
        // before the kill.
        const KilledRun killed = runAndKill(addArgs("killed", "Killed"), delay);

        ASSERT_EQ(integrityCheck(catalogue), "ok");
        ASSERT_EQ(volumeRows(catalogue, finishedId), finishedRows);
        // There may be no backup yet when no run has written one; if there is, the kill must not
        // have damaged it.
        if (hasBackup(catalogue)) {
            ASSERT_EQ(integrityCheck(backupPathFor(catalogue)), "ok");
        }
        // The next start removes what the killed scan stored, unless that scan had finished:
        // no part of a volume is ever listed.
        const CliRun list = runCli({"--home", home.path(), "list"});
        ASSERT_EQ(list.status, 0) << list.err.toStdString();
        const qint64 killedId = volumeIdFrom(killed.out);
        // The name appears in the listing only if the killed scan's volume survived the next
        // start.
        const bool listed = list.out.contains("Killed");
        // 'Killed' is listed only when its scan had committed its last row before the kill.
        const QString killedRows = QStringLiteral(
            "SELECT COUNT(*) FROM Volumns v JOIN Files f ON f.VolumnID = v.VolumnID WHERE "
            "v.VolumnName = 'Killed'");
        // The catalogue is free and usable again: a new scan completes.
        const CliRun again = runCli(addArgs("killed", "Again"));
        ASSERT_EQ(again.status, 0) << again.err.toStdString();
        const qint64 againId = volumeIdFrom(again.out);
        // A listed 'Killed' must hold as many files as 'Again', a complete scan of the same
        // folder. Otherwise no row named 'Killed' may remain at all.
        if (listed)
            ASSERT_EQ(countRows(catalogue, killedRows), volumeFileCount(catalogue, againId));
        else
            ASSERT_EQ(countRows(catalogue, "SELECT COUNT(*) FROM Volumns WHERE VolumnName = "
                                           "'Killed'"),
                      0);
        // Once the scan printed its volume line, the volume had been stored in full, so it must
        // have been listed.
        if (killedId > 0) {
            ASSERT_TRUE(listed) << "a scan that reported its volume must keep it";
        }
        ASSERT_EQ(integrityCheck(catalogue), "ok");
        // The finished volume is checked again, after the list and the new scan.
        ASSERT_EQ(volumeRows(catalogue, finishedId), finishedRows);
        ASSERT_EQ(leftoverFiles(home.filePath("Data")), QStringList());
    }
}

// Kills an update of one volume and checks that the update was applied wholly or not at all.
TEST(Kill, AnUpdateKilledAtAnyPointLeavesTheVolumeAsItWasOrWhollyUpdated)
{
    QTemporaryDir sources, home;
    const QString disc = sources.filePath("disc");
    makeTree(disc, 40, 60);
    const QString catalogue = home.filePath("Data/Data.mdb");
    const CliRun added = runCli({"--home", home.path(), "add", disc, "--category", "Tests"});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    const qint64 volumeId = volumeIdFrom(added.out);
    {
        DBConnection db;
        db.open(catalogue);
        // Each row gets a description carrying its own id. An update that rewrote unchanged rows
        // would lose it, which the final check detects.
        db.exec("UPDATE Files SET Description = 'kept ' || FileID");
        db.exec("UPDATE Folders SET Description = 'kept ' || FolderID");
    }
    const QStringList updateArgs{"--home", home.path(), "update", QString::number(volumeId)};
    // Each round changes files of one folder, removes another and adds a third; folders 15
    // to 24 are never touched.
    auto changeTree = [&](int round) {
        // Round r rewrites the notes of folder r % 15, removes folder 39 - r % 15 and adds folder
        // 'added r'. Round 3, for example, rewrites folder 3, removes folder 36 and adds 'added
        // 3'.
        for (int i = 0; i < 60; ++i)
            writeFile(QStringLiteral("%1/folder %2/note %3.txt").arg(disc).arg(round % 15).arg(i),
                      QByteArray("changed in round ") + QByteArray::number(round));
        QDir(QStringLiteral("%1/folder %2").arg(disc).arg(39 - round % 15)).removeRecursively();
        for (int i = 0; i < 60; ++i)
            writeFile(QStringLiteral("%1/added %2/note %3.txt").arg(disc).arg(round).arg(i), "new");
    };
    // Round 0 is applied before the measured update, so the timed run has real work to do.
    const int startupMs = timedRunMs({"--home", home.path(), "init"});
    changeTree(0);
    const int fullRunMs = timedRunMs(updateArgs);

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const int iterations = killIterations(kSuiteIterations);
    // Rounds start at 1 because round 0 was already used for timing.
    for (int i = 1; i <= iterations; ++i) {
        changeTree(i);
        // The volume's rows before the kill. Afterwards they either still match, or the update had
        // finished.
        const QStringList before = volumeRows(catalogue, volumeId);
        const int delay = killPoint(random, startupMs, fullRunMs);
        SCOPED_TRACE(killTrace(seed, i, delay, fullRunMs));
        runAndKill(updateArgs, delay);

        ASSERT_EQ(integrityCheck(catalogue), "ok");
        const QStringList after = volumeRows(catalogue, volumeId);
        // Either nothing happened, or everything did: then a new update has nothing to do.
        const CliRun next = runCli(updateArgs);
        ASSERT_EQ(next.status, 0) << next.err.toStdString();
        // Changed rows mean the killed update had committed, so it must have committed everything,
        // and the next update finds no difference on disc.
        if (after != before) {
            ASSERT_TRUE(next.out.startsWith("0 added, 0 changed, 0 removed"))
                << next.out.toStdString();
        }
        ASSERT_EQ(leftoverFiles(home.filePath("Data")), QStringList());
    }
    // Descriptions of what was never changed came through every round.
    DBConnection db;
    db.open(catalogue);
    // Folder 20 lies in the untouched range 15 to 24, so all 60 of its notes must still carry
    // their descriptions.
    EXPECT_EQ(QueryValue(db,
                         "SELECT COUNT(*) FROM Files WHERE FolderID IN (SELECT FolderID FROM "
                         "Folders WHERE FolderName = 'folder 20') AND Description LIKE 'kept %'")
                  .toInt(),
              60);
}
