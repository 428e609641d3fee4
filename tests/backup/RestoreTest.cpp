/*
 * Tests restoring the catalogue from its backup. Through the real program, it covers a missing
 * backup, a backup that is not a sound catalogue, and a question answered No. Through AppSession
 * and restoreBackup, the same session keeps working on the restored file. Through
 * replaceCatalogueWithBackup on closed files, it covers a journal left by a killed process,
 * another connection still open, and a missing catalogue. The helpers build catalogues with init
 * plus addVolumeRows and produce broken backups.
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
#include <QLocale>
#include <QTemporaryDir>

using namespace testing_support;
using namespace backup_testing;

namespace
{

// A home made by the real program, holding a catalogue with one volume ("Alpha").
struct CliHome {
    QTemporaryDir dir;
    QString catalogue() const { return dir.filePath("Data/Data.mdb"); }
    QString backup() const { return dir.filePath("Data/Data_Backup.mdb"); }
    // Prefixes --home, so every run of the program works in this home.
    QStringList args(const QStringList& more) const
    {
        return QStringList{"--home", dir.path()} + more;
    }
};

// The catalogue comes from init and its rows are added directly, so no backup exists until a test
// writes one.
void makeCatalogue(CliHome& home, int thumbnailBytes = 500)
{
    ASSERT_EQ(runCli(home.args({"init"})).status, 0);
    addVolumeRows(home.catalogue(), "Alpha", 2, 10, thumbnailBytes);
}

// A valid SQLite file whose only table is unrelated. The connection's scope ends before the bytes
// are read, and the scratch folder goes away on return.
QByteArray sqliteWithoutCatalogueTables()
{
    QTemporaryDir scratch;
    {
        DBConnection db;
        db.open(scratch.filePath("x.db"), DBConnection::OpenMode::CreateIfMissing);
        db.exec("CREATE TABLE Something (a INTEGER)");
    }
    return readFile(scratch.filePath("x.db"));
}

// A real catalogue whose table pages after the first few are overwritten.
QByteArray catalogueWithDamagedPages(const QByteArray& sound)
{
    // Starting at page 4 (offset 16384), every third 4096-byte page that fits whole gets its first
    // 64 bytes overwritten. A 40960-byte file, for example, loses the starts of pages 4 and 7,
    // while page 0 with the header stays intact. A file of four pages or fewer comes back
    // unchanged.
    QByteArray damaged = sound;
    const int pageSize = 4096;
    for (int offset = 4 * pageSize; offset + pageSize <= damaged.size(); offset += 3 * pageSize)
        damaged.replace(offset, 64, QByteArray(64, '\xEE'));
    return damaged;
}

} // namespace

// A restore without a backup fails with status 1 before any question, even with --yes.
TEST(Restore, WithoutABackupNothingChangesAndNothingIsAsked)
{
    CliHome home;
    makeCatalogue(home);
    const QByteArray before = readFile(home.catalogue());

    const CliRun run = runCli(home.args({"--yes", "restore"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("There is no backup to restore: " + home.backup()))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("continue?"));
    EXPECT_EQ(readFile(home.catalogue()), before);
    // The failed restore must not create a backup either.
    EXPECT_FALSE(QFileInfo::exists(home.backup()));
    EXPECT_TRUE(readFile(home.dir.filePath("Log.txt")).contains("no backup to restore"));
}

// Each broken backup goes into a fresh home. The restore must refuse it, name the backup and what
// is wrong with it, and change neither file.
TEST(Restore, ABackupThatIsNotASoundCatalogueIsRefusedAndChangesNothing)
{
    CliHome source;
    // The sound backup written here supplies the bytes that are cut short and damaged below.
    makeCatalogue(source, 3000);
    ASSERT_EQ(runCli(source.args({"backup"})).status, 0);
    const QByteArray soundBackup = readFile(source.backup());

    const struct {
        const char* name;
        QByteArray backup;
        const char* finding;
    } cases[] = {
        {"a text file", "this is not a catalogue\n", "not a valid catalogue"},
        {"a database without the catalogue's tables", sqliteWithoutCatalogueTables(), "tables"},
        {"a catalogue cut short", soundBackup.left(soundBackup.size() / 2),
         "not a valid catalogue"},
        {"a catalogue with damaged pages", catalogueWithDamagedPages(soundBackup),
         "not a valid catalogue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliHome home;
        makeCatalogue(home);
        writeFile(home.backup(), c.backup);
        const QByteArray catalogueBefore = readFile(home.catalogue());

        const CliRun run = runCli(home.args({"--yes", "restore"}));
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.finding)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(home.backup())) << run.err.toStdString();
        EXPECT_EQ(readFile(home.catalogue()), catalogueBefore);
        // The broken backup itself is left as it was.
        EXPECT_EQ(readFile(home.backup()), c.backup);
        EXPECT_EQ(leftoverFiles(home.dir.filePath("Data")), QStringList());
    }
}

TEST(Restore, AnsweringNoChangesNoFile)
{
    CliHome home;
    makeCatalogue(home);
    ASSERT_EQ(runCli(home.args({"backup"})).status, 0);
    addVolumeRows(home.catalogue(), "Beta", 1, 5, 100);
    const QByteArray catalogue = readFile(home.catalogue());
    const QByteArray backup = readFile(home.backup());

    // With no terminal to ask on, the answer is No.
    const CliRun run = runCli(home.args({"restore"}));
    // The test expects 130 for a restore that was declined.
    EXPECT_EQ(run.status, 130);
    EXPECT_TRUE(run.err.contains("(the last exit)? All changes since will be lost."))
        << run.err.toStdString();
    EXPECT_EQ(readFile(home.catalogue()), catalogue);
    EXPECT_EQ(readFile(home.backup()), backup);
}

// Restores inside a running session. The catalogue goes back to the backup written at the last
// exit, and the same session carries on with it.
TEST(Restore, TheBackupReplacesTheCatalogueAndTheSessionGoesOnWithIt)
{
    TempHome home;
    const QString catalogue = home.file("Data/Data.mdb");
    {
        AppSession session;
        ASSERT_TRUE(session.start(home.path()));
        addVolumeRows(session.connection(), "Alpha", 2, 10, 500);
        ASSERT_TRUE(session.shutdown());
    }
    const QStringList backedUp = catalogueRows(catalogue);

    AppSession session;
    ASSERT_TRUE(session.start(home.path()));
    // Beta exists only in the open catalogue, so its absence after the restore shows the backup's
    // contents were put in.
    addVolumeRows(session.connection(), "Beta", 1, 5, 100);
    // The question names the time the backup was written.
    const RestoreQuestion question = restoreQuestion(catalogue);
    // Built the same way as the question: the backup file's modification time, formatted for the
    // current locale.
    const QString written = QLocale().toString(QFileInfo(backupPathFor(catalogue)).lastModified(),
                                               QStringLiteral("d MMM yyyy HH:mm"));
    EXPECT_EQ(question.text,
              QStringLiteral("Restore the catalogue as it was at %1 (the last exit)? All changes "
                             "since will be lost.")
                  .arg(written));
    EXPECT_EQ(question.caption, "Confirm");
    const RestoreOutcome outcome = restoreBackup(session, true);
    EXPECT_EQ(outcome.status, RestoreStatus::Restored);
    EXPECT_TRUE(outcome.notices.isEmpty());
    ASSERT_TRUE(session.connection().isOpen());
    EXPECT_EQ(
        QueryValue(session.connection(), "SELECT group_concat(VolumnName) FROM Volumns").toString(),
        "Alpha");
    // The session still holds the catalogue against other processes.
    CatalogueLock other(catalogue);
    // acquire(0) fails at once because the session still holds the lock.
    EXPECT_FALSE(other.acquire(0));

    ASSERT_TRUE(session.shutdown());
    // After shutdown the file on disc still holds exactly what had been backed up.
    EXPECT_EQ(catalogueRows(catalogue), backedUp);
    EXPECT_EQ(integrityCheck(catalogue), "ok");
    EXPECT_EQ(leftoverFiles(home.file("Data")), QStringList());
}

// A journal left beside the catalogue must never be replayed into the restored file, whether the
// old catalogue can still be read or not.
TEST(Restore, TheJournalOfTheReplacedCatalogueIsNeverReplayedIntoTheBackup)
{
    struct Case {
        const char* name;
        bool catalogueReadable;
    };
    for (const Case c : {Case{"a readable catalogue", true}, Case{"a damaged catalogue", false}}) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString catalogue = home.file("Data/Data.mdb");
        {
            AppSession session;
            ASSERT_TRUE(session.start(home.path()));
            addVolumeRows(session.connection(), "Alpha", 1, 10, 500);
            ASSERT_TRUE(session.shutdown());
        }
        const QStringList backedUp = catalogueRows(catalogue);
        {
            // A process that committed a new volume and was killed before it could merge
            // its journal into the catalogue.
            DBConnection db;
            db.open(catalogue);
            int done = 0;
            // SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE keeps close from merging the write-ahead log into
            // the file. wal_autocheckpoint=0 stops merges during the writes, so Beta is left only
            // in the -wal file.
            sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &done);
            db.exec("PRAGMA wal_autocheckpoint=0");
            addVolumeRows(db, "Beta", 3, 30, 2000);
        }
        // Proves there is a journal to replay.
        ASSERT_GT(fileSize(catalogue + "-wal"), 0);
        // Overwriting the main file leaves a catalogue that cannot be opened, next to a journal
        // that belongs to it.
        if (!c.catalogueReadable)
            writeFile(catalogue, "the catalogue's first pages were lost");

        EXPECT_NO_THROW(replaceCatalogueWithBackup(catalogue, backupPathFor(catalogue)));
        EXPECT_EQ(leftoverFiles(home.file("Data")), QStringList());
        EXPECT_EQ(integrityCheck(catalogue), "ok");
        // Only the backed-up rows; Beta from the journal must not appear.
        EXPECT_EQ(catalogueRows(catalogue), backedUp);
    }
}

// While another connection holds the catalogue open, the replacement must fail and leave
// everything as it was.
TEST(Restore, ACatalogueStillOpenInAnotherConnectionIsNotReplaced)
{
    TempHome home;
    const QString catalogue = home.file("Data/Data.mdb");
    {
        AppSession session;
        ASSERT_TRUE(session.start(home.path()));
        addVolumeRows(session.connection(), "Alpha", 1, 10, 500);
        ASSERT_TRUE(session.shutdown());
    }
    DBConnection reader;
    reader.open(catalogue);
    addVolumeRows(reader, "Beta", 1, 5, 100);
    const QStringList rows = catalogueRows(catalogue);

    try {
        replaceCatalogueWithBackup(catalogue, backupPathFor(catalogue));
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "the catalogue was replaced under an open connection";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.kind(), BackupError::Kind::Failed);
        EXPECT_TRUE(e.message().contains("still open")) << e.message().toStdString();
    }
    // The open connection still sees both Alpha and Beta.
    EXPECT_EQ(QueryValue(reader, "SELECT count(*) FROM Volumns").toInt(), 2);
    reader.close();
    EXPECT_EQ(catalogueRows(catalogue), rows);
    EXPECT_EQ(leftoverFiles(home.file("Data")), QStringList());
}

TEST(Restore, AMissingCatalogueIsPutBackFromTheBackup)
{
    CliHome home;
    makeCatalogue(home);
    ASSERT_EQ(runCli(home.args({"backup"})).status, 0);
    const QStringList rows = catalogueRows(home.backup());
    // With the catalogue gone, the backup's rows are the expected result.
    QFile::remove(home.catalogue());

    // Without its catalogue the program would start a new one; the restore runs on the
    // closed files.
    EXPECT_NO_THROW(replaceCatalogueWithBackup(home.catalogue(), home.backup()));
    EXPECT_EQ(catalogueRows(home.catalogue()), rows);
}

// Half-written copies named .partial, with their journals, must be removed by the next session
// start.
TEST(Restore, WhatAKilledRestoreOrBackupLeftIsRemovedAtTheNextStart)
{
    TempHome home;
    {
        // A first session creates the home and the Data folder the leftovers are written into.
        AppSession first;
        ASSERT_TRUE(first.start(home.path()));
        ASSERT_TRUE(first.shutdown());
    }
    const QStringList leftovers = {"Data.mdb.partial", "Data.mdb.partial-wal",
                                   "Data.mdb.partial-journal", "Data_Backup.mdb.partial"};
    for (const QString& name : leftovers)
        writeFile(home.file("Data/" + name), "half of a copy");

    AppSession session;
    ASSERT_TRUE(session.start(home.path()));
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(home.file("Data/" + name))) << name.toStdString();
}
