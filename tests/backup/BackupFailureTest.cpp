/*
 * Checks that a backup or restore that cannot write leaves the catalogue and its backup as they
 * were and reports the failure. Two tests drive an in-process AppSession through RunningSession
 * and make the Data folder read-only for one call. They then check notices, the log, integrity,
 * rows, the backup's identity and partial files. Two more run the command-line program in a child,
 * first under a file-size limit and then on a small tmpfs, and compare the files byte for byte
 * before and after. A test skips when its read-only folder or tmpfs cannot be set up.
 */
#include "BackupFixtures.h"

#include "app/AppSession.h"
#include "app/Backup.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace testing_support;
using namespace backup_testing;

namespace
{

// Reads Log.txt from the home. The exit test expects the backup error there, because shutdown
// raises no notice for it.
QString logOf(const QString& home)
{
    return QString::fromUtf8(readFile(home + "/Log.txt"));
}

// A home with a catalogue (volume Alpha) and its backup, and then a second volume (Beta)
// added in a session that is still running.
struct RunningSession {
    TempHome home;
    AppSession session;
    QString catalogue;
    QString backup;
    // Inode and modification time of the backup written by the first session's exit. A later check
    // can then tell whether the file was replaced or written to, not just whether its rows
    // changed.
    QString backupIdentity;
    QStringList backupRows;

    // Returns false when either session fails to start, and each test asserts this before touching
    // a field. The backup is identified and read only after the first exit wrote it, so it holds
    // Alpha alone. The still-running session's catalogue also gains Beta.
    bool start()
    {
        catalogue = home.file("Data/Data.mdb");
        backup = home.file("Data/Data_Backup.mdb");
        {
            // A nested scope, so the first session is gone before the second one starts on the
            // same home.
            AppSession first;
            if (!first.start(home.path()))
                return false;
            addVolumeRows(first.connection(), "Alpha", 2, 20, 1000);
            first.shutdown();
        }
        backupIdentity = fileIdentity(backup);
        backupRows = catalogueRows(backup);
        if (!session.start(home.path()))
            return false;
        // Beta makes the running catalogue differ from the backup, so an exit or restore has real
        // work to do.
        addVolumeRows(session.connection(), "Beta", 1, 10, 500);
        return true;
    }
};

// Builds a catalogue outside any home, with one Alpha folder of `files` files, so it can be copied
// byte for byte onto a tmpfs. The parent folder is created first, because the file is created in
// it.
void createCatalogueFile(const QString& path, int files, int thumbnailBytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    DBConnection db;
    db.open(path, DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(db);
    addVolumeRows(db, "Alpha", 1, files, thumbnailBytes);
}

} // namespace

// The exit's backup cannot be written, yet shutdown still returns true and raises no notice. The
// failure only reaches the log, and the catalogue, the backup file and the folder stay as they
// were.
TEST(BackupFailure, AnExitWithAReadOnlyDataFolderOnlyLogsAndKeepsEveryFile)
{
    RunningSession run;
    ASSERT_TRUE(run.start());
    // Read through a second connection while the session still runs, so Beta is included.
    const QStringList rows = catalogueRows(run.catalogue);
    {
        // The folder is read-only only inside this block, so the checks below and the home's
        // cleanup run against a writable folder.
        ReadOnlyFolder readOnly(run.home.file("Data"));
        if (!readOnly.active())
            GTEST_SKIP() << readOnly.error().toStdString();
        EXPECT_TRUE(run.session.shutdown());
    }
    EXPECT_TRUE(run.session.takeNotices().isEmpty());
    EXPECT_TRUE(logOf(run.home.path()).contains("could not be written"))
        << logOf(run.home.path()).toStdString();
    EXPECT_EQ(integrityCheck(run.catalogue), "ok");
    EXPECT_EQ(catalogueRows(run.catalogue), rows);
    // The backup file itself, not only its contents, must still be the one the first session
    // wrote.
    EXPECT_EQ(fileIdentity(run.backup), run.backupIdentity);
    EXPECT_EQ(catalogueRows(run.backup), run.backupRows);
    EXPECT_EQ(QDir(run.home.file("Data")).entryList({"*.partial"}), QStringList());
}

// A restore that cannot write in the Data folder must fail. Its first notice must be an error, and
// the running catalogue must keep its rows.
TEST(BackupFailure, ARestoreIntoAReadOnlyDataFolderFailsAndKeepsTheCatalogue)
{
    RunningSession run;
    ASSERT_TRUE(run.start());
    const QStringList rows = catalogueRows(run.catalogue);
    RestoreOutcome outcome;
    {
        ReadOnlyFolder readOnly(run.home.file("Data"));
        if (!readOnly.active())
            GTEST_SKIP() << readOnly.error().toStdString();
        outcome = restoreBackup(run.session, true);
    }
    EXPECT_EQ(outcome.status, RestoreStatus::Failed);
    ASSERT_GE(outcome.notices.size(), 1);
    EXPECT_EQ(outcome.notices[0].kind, Notice::Kind::Error);
    EXPECT_TRUE(outcome.notices[0].text.contains("could not be restored"))
        << outcome.notices[0].text.toStdString();
    // The session ends with both shutdown options switched off before the files are read.
    run.session.shutdown(AppSession::ShutdownOptions{false, false});
    EXPECT_EQ(integrityCheck(run.catalogue), "ok");
    EXPECT_EQ(catalogueRows(run.catalogue), rows);
    // The backup must still hold Alpha only.
    EXPECT_EQ(catalogueRows(run.backup), run.backupRows);
    EXPECT_EQ(QDir(run.home.file("Data")).entryList({"*.partial"}), QStringList());
}

// The disk is "full" for the program through the largest file size it may write.
TEST(BackupFailure, AFullDiskDuringBackupOrRestoreLeavesBothFilesAsTheyWere)
{
    QTemporaryDir home;
    const QString catalogue = home.filePath("Data/Data.mdb");
    const QString backup = home.filePath("Data/Data_Backup.mdb");
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    // Alpha goes in through a separate connection after init, then the backup command copies it.
    // Beta is then added to the catalogue only, so the two files differ.
    addVolumeRows(catalogue, "Alpha", 4, 100, 4000);
    ASSERT_EQ(runCli({"--home", home.path(), "backup"}).status, 0);
    addVolumeRows(catalogue, "Beta", 1, 10, 100);
    const QByteArray catalogueBefore = readFile(catalogue);
    const QByteArray backupBefore = readFile(backup);
    // A quarter of the catalogue, e.g. 100000 bytes for a 400000-byte file, so writing a full copy
    // of either file runs into the limit.
    const qint64 limit = catalogueBefore.size() / 4;

    const struct {
        const char* command;
        const char* message;
    } cases[] = {{"backup", "could not be written"}, {"restore", "could not be restored"}};
    // Both commands run on the same home in turn. The restore therefore starts from whatever the
    // failed backup left, which must be the original files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const CliRun run =
            runCliWithFileSizeLimit({"--home", home.path(), "--yes", c.command}, limit);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(readFile(catalogue), catalogueBefore);
        EXPECT_EQ(readFile(backup), backupBefore);
        EXPECT_EQ(leftoverFiles(home.filePath("Data")), QStringList());
    }
}

// A real full disk: a small tmpfs holding the whole home.
TEST(BackupFailure, AFullFilesystemStopsTheBackupWithoutHarmAtEitherStep)
{
    // Room beyond two catalogues' worth on the tmpfs. Requiring the catalogue to be over 3 × 512
    // KiB means this slack is under a third of a copy. For a 2 MiB catalogue the tmpfs is 4.5 MiB,
    // which fits two copies but not three.
    constexpr qint64 kSlack = 512 * 1024;
    QTemporaryDir scratch;
    // Built in scratch, outside any tmpfs, so building it cannot run out of room.
    const QString made = scratch.filePath("made/Data.mdb");
    createCatalogueFile(made, 400, 4000);
    const QByteArray catalogueBytes = readFile(made);
    const qint64 size = catalogueBytes.size();
    ASSERT_GT(size, 3 * kSlack);

    const struct {
        const char* name;
        bool oldBackup; // an old backup takes the room the compacted copy would need
        const char* message;
    } cases[] = {
        {"no room for the compacted copy", true, "could not be written"},
        {"no room for the catalogue's copy", false, "could not be replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate home per case, named from the case's bool, so each case mounts a fresh tmpfs.
        const QString home = scratch.filePath(QStringLiteral("home-%1").arg(c.oldBackup));
        // Room for the catalogue, one more file of its size and the slack. With an old backup
        // present, the compacted copy has no room. Without one, the backup fits but a further copy
        // of the catalogue does not.
        SmallTmpfs tmpfs(home, 2 * size + kSlack);
        if (!tmpfs.active())
            GTEST_SKIP() << tmpfs.error().toStdString();
        writeFile(home + "/Data/Data.mdb", catalogueBytes);
        // An old backup of the same size that no longer holds the catalogue.
        QByteArray oldBackup = catalogueBytes;
        // Flipping the low bit of the last byte keeps the size the same while the bytes no longer
        // match the catalogue.
        oldBackup[oldBackup.size() - 1] = char(oldBackup.back() ^ 1);
        if (c.oldBackup)
            writeFile(home + "/Data/Data_Backup.mdb", oldBackup);
        const QStringList rows = catalogueRows(home + "/Data/Data.mdb");

        const CliRun run = runCli({"--home", home, "backup"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(readFile(home + "/Data/Data.mdb"), catalogueBytes);
        EXPECT_EQ(leftoverFiles(home + "/Data"), QStringList());
        // With an old backup the first step failed, so that file must survive byte for byte.
        // Without one the backup step succeeded, so its copy must hold the catalogue's rows even
        // though the later step failed.
        if (c.oldBackup)
            EXPECT_EQ(readFile(home + "/Data/Data_Backup.mdb"), oldBackup);
        else
            EXPECT_EQ(catalogueRows(home + "/Data/Data_Backup.mdb"), rows);
    }
}
