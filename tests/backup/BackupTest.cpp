/*
 * Checks the backup's normal path. This covers where the backup file goes and that an exit writes
 * a compacted copy holding the catalogue's rows, then uses it as the catalogue too. It also covers
 * when BackupDatabase keeps an existing backup and when it rewrites it, that stale partial files
 * are ignored, and that a catalogue named in the settings file is backed up beside itself. Most
 * tests start an AppSession on a TempHome, add rows and shut down with or without the backup, then
 * compare row dumps, sizes and file identities. leaveCommittedJournal uses the SQLite API directly
 * to leave a commit only in the write-ahead journal.
 */
#include "BackupFixtures.h"

#include "app/AppSession.h"
#include "app/Backup.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace testing_support;
using namespace backup_testing;

namespace
{

// The default catalogue's place in a home.
QString cataloguePathIn(const TempHome& home)
{
    return home.file("Data/Data.mdb");
}

// Leaves a committed change in the catalogue's write-ahead journal, as a process that was
// killed after its commit does: the catalogue file itself is not written.
void leaveCommittedJournal(const QString& catalogue, const QString& volumeName)
{
    DBConnection db;
    db.open(catalogue);
    int done = 0;
    // Turns off the checkpoint SQLite runs when the last connection closes. Without this, closing
    // would copy the journal into the catalogue. done reports whether the setting took.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &done);
    ASSERT_EQ(done, 1);
    // No checkpoints after commits either, so the added rows stay in the -wal file.
    db.exec("PRAGMA wal_autocheckpoint=0");
    addVolumeRows(db, volumeName, 1, 3, 100);
    db.close();
    // A non-empty journal after close shows the change lives only there.
    ASSERT_GT(fileSize(catalogue + "-wal"), 0);
}

} // namespace

TEST(BackupPaths, TheBackupStandsBesideTheCatalogueWithBackupBeforeItsExtension)
{
    const struct {
        const char* catalogue;
        const char* backup;
    } cases[] = {
        {"/home/u/Data/Data.mdb", "/home/u/Data/Data_Backup.mdb"},
        {"/home/u/Catalogs/Photos.db", "/home/u/Catalogs/Photos_Backup.db"},
        {"/home/u/Catalogs/my.photos.sqlite", "/home/u/Catalogs/my.photos_Backup.sqlite"},
        {"/home/u/Catalogs/plain", "/home/u/Catalogs/plain_Backup"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backupPathFor(c.catalogue), QString(c.backup));
}

TEST(Backup, AnExitWritesACompactedBackupThatHoldsTheSameRowsAsTheCatalogue)
{
    TempHome home;
    const QString catalogue = cataloguePathIn(home);
    const QString backup = home.file("Data/Data_Backup.mdb");
    {
        // A run without the backup: a volume is added and another one deleted, which
        // leaves free pages behind.
        AppSession session;
        ASSERT_TRUE(session.start(home.path()));
        addVolumeRows(session.connection(), "Alpha", 2, 20, 2000);
        // Beta is much larger than Alpha: 200 files with 4000-byte thumbnails, about 800000 bytes,
        // against 40 files with 2000 bytes, about 80000.
        const qint64 beta = addVolumeRows(session.connection(), "Beta", 4, 50, 4000);
        session.connection().exec("DELETE FROM Volumns WHERE VolumnID = ?", {beta});
        AppSession::ShutdownOptions noBackup;
        noBackup.backup = false;
        ASSERT_TRUE(session.shutdown(noBackup));
    }
    ASSERT_FALSE(QFileInfo::exists(backup));
    // Taken while the pages Beta used are still in the file.
    const qint64 uncompactedSize = fileSize(catalogue);
    const QStringList rows = catalogueRows(catalogue);

    AppSession session;
    ASSERT_TRUE(session.start(home.path()));
    // Default shutdown options, so this exit writes the backup.
    ASSERT_TRUE(session.shutdown());

    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(integrityCheck(backup), "ok");
    EXPECT_EQ(integrityCheck(catalogue), "ok");
    EXPECT_EQ(catalogueRows(backup), rows);
    EXPECT_EQ(catalogueRows(catalogue), rows);
    // The compacted copy became the catalogue too.
    EXPECT_LT(fileSize(catalogue), uncompactedSize / 2);
    // Equal to the backup's size, because the compacted copy replaced the catalogue.
    EXPECT_EQ(fileSize(catalogue), fileSize(backup));
    EXPECT_EQ(leftoverFiles(home.file("Data")), QStringList());
    // No log file means the exit had nothing to report.
    EXPECT_FALSE(QFileInfo::exists(home.file("Log.txt")));

    // The backup opens as a catalogue in its own right.
    DBConnection db;
    db.open(backup);
    // An empty string means no catalogue table is missing.
    EXPECT_EQ(missingCatalogueTables(db), "");
    EXPECT_EQ(QueryValue(db, "SELECT VolumnName FROM Volumns").toString(), "Alpha");
}

TEST(Backup, AnUnchangedCatalogueKeepsItsBackupAndEveryChangeRewritesIt)
{
    struct Case {
        const char* name;
        std::function<void(const QString& catalogue, const QString& backup)> change;
        // Whether BackupDatabase must write a new backup after the change, rather than keep the
        // old one.
        bool rewritten;
    };
    const Case cases[] = {
        {"nothing happened", [](const QString&, const QString&) {}, false},
        {"a connection only read",
         [](const QString& catalogue, const QString&) {
             DBConnection db;
             db.open(catalogue);
             QueryValue(db, "SELECT count(*) FROM Files");
         },
         false},
        {"a session started and ended without its backup",
         [](const QString& catalogue, const QString&) {
             AppSession session;
             // The catalogue lives in Data under the home, so its folder plus "/.." is the test's
             // home.
             ASSERT_TRUE(session.start(QFileInfo(catalogue).absolutePath() + "/.."));
             AppSession::ShutdownOptions options;
             options.backup = false;
             session.shutdown(options);
         },
         false},
        {"an update that keeps the file's size",
         [](const QString& catalogue, const QString&) {
             DBConnection db;
             db.open(catalogue);
             db.exec("UPDATE Files SET FileName = 'IMG_X.JPG' WHERE FileName = 'IMG_1.JPG'");
         },
         true},
        // Within the step of a coarse clock (FAT and exFAT keep two seconds) a change
        // leaves the file's modification time as it was.
        {"a change that keeps the file's size and modification time",
         [](const QString& catalogue, const QString&) {
             struct stat before {
             };
             ASSERT_EQ(::stat(QFile::encodeName(catalogue).constData(), &before), 0);
             {
                 DBConnection db;
                 db.open(catalogue);
                 db.exec("UPDATE Files SET FileName = 'IMG_Y.JPG' WHERE FileName = 'IMG_2.JPG'");
             }
             ASSERT_EQ(fileSize(catalogue), qint64(before.st_size));
             // Puts back the access and modification times read before the update. The size and
             // times then match, and only the contents differ.
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(catalogue).constData(), times, 0),
                       0);
         },
         true},
        {"a change that is still in the journal",
         [](const QString& catalogue, const QString&) {
             leaveCommittedJournal(catalogue, "Gamma");
         },
         true},
        {"the backup was written to",
         [](const QString&, const QString& backup) {
             DBConnection db;
             db.open(backup);
             db.exec("UPDATE Volumns SET Description = 'edited'");
         },
         true},
        {"the backup was deleted",
         [](const QString&, const QString& backup) { QFile::remove(backup); }, true},
    };
    // Each case gets a fresh home whose backup was written by a normal exit, so it matches the
    // catalogue before the change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString catalogue = cataloguePathIn(home);
        const QString backup = home.file("Data/Data_Backup.mdb");
        {
            AppSession session;
            ASSERT_TRUE(session.start(home.path()));
            addVolumeRows(session.connection(), "Alpha", 2, 10, 500);
            ASSERT_TRUE(session.shutdown());
        }
        const QString backupBefore = fileIdentity(backup);
        c.change(catalogue, backup);

        const BackupOutcome outcome = BackupDatabase(catalogue);
        EXPECT_EQ(outcome, c.rewritten ? BackupOutcome::Written : BackupOutcome::Kept);
        // A kept backup has the same inode and modification time. A written one differs in at
        // least one of them.
        EXPECT_EQ(fileIdentity(backup) != backupBefore, c.rewritten);
        EXPECT_EQ(catalogueRows(backup), catalogueRows(catalogue));
        EXPECT_EQ(leftoverFiles(home.file("Data")), QStringList());
        // Once written, the same catalogue keeps that backup.
        EXPECT_EQ(BackupDatabase(catalogue), BackupOutcome::Kept);
    }
}

TEST(Backup, FilesLeftByAnInterruptedBackupAreNotMistakenForItsOutput)
{
    TempHome home;
    const QString catalogue = cataloguePathIn(home);
    {
        AppSession session;
        ASSERT_TRUE(session.start(home.path()));
        addVolumeRows(session.connection(), "Alpha", 1, 10, 500);
        AppSession::ShutdownOptions noBackup;
        noBackup.backup = false;
        ASSERT_TRUE(session.shutdown(noBackup));
    }
    // Stale partial files with text in them. The backup must still be written and leave neither
    // file behind.
    writeFile(home.file("Data/Data_Backup.mdb.partial"), "half of an old backup");
    writeFile(home.file("Data/Data.mdb.partial"), "half of an old copy");

    EXPECT_EQ(BackupDatabase(catalogue), BackupOutcome::Written);
    EXPECT_EQ(catalogueRows(home.file("Data/Data_Backup.mdb")), catalogueRows(catalogue));
    EXPECT_EQ(leftoverFiles(home.file("Data")), QStringList());
}

TEST(Backup, ACatalogueNamedInTheSettingsIsBackedUpBesideItself)
{
    TempHome home;
    // The settings give the catalogue relative to the home, with a backslash as the separator.
    writeFile(home.file("Pixlore.ini"), "[Main]\nDatabase1=Catalogs\\Photos.db\n");
    const QString catalogue = home.file("Catalogs/Photos.db");
    QDir().mkpath(home.file("Catalogs"));
    {
        DBConnection db;
        db.open(catalogue, DBConnection::OpenMode::CreateIfMissing);
        createCatalogue(db);
        addVolumeRows(db, "Alpha", 1, 5, 100);
    }
    AppSession session;
    ASSERT_TRUE(session.start(home.path()));
    ASSERT_TRUE(session.shutdown());

    EXPECT_EQ(catalogueRows(home.file("Catalogs/Photos_Backup.db")), catalogueRows(catalogue));
    // No backup may appear at the default catalogue's place.
    EXPECT_FALSE(QFileInfo::exists(home.file("Data/Data_Backup.mdb")));
}
