/*
 * Tests the command-line program on a damaged catalogue. Every command fails with status 1 and
 * points to restore, the last good backup stays byte for byte, and restoring from it brings the
 * good rows back. DamagedHome builds a catalogue, backs it up with the program, then overwrites
 * one page of the catalogue. It then removes the log so only the run under test writes to it.
 * Without an earlier backup, BackupDatabase throws a damaged-catalogue error and writes nothing.
 */
#include "BackupFixtures.h"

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

// Overwrites all of one b-tree page but its header, as a failing disk or a stray write
// would: the file still opens, and the compaction copies what it can read of it.
QByteArray damagedCopyOf(const QByteArray& catalogue)
{
    // Bytes 12296 up to 16383 are set to 0xff. That is the fourth 4096-byte block minus its first
    // 8 bytes, 4088 bytes in all. A shorter file is changed only up to its end.
    constexpr int kFrom = 3 * 4096 + 8;
    constexpr int kTo = 4 * 4096;
    QByteArray damaged = catalogue;
    for (int i = kFrom; i < kTo && i < damaged.size(); ++i)
        damaged[i] = char(0xff);
    return damaged;
}

// A home whose catalogue (volume Alpha) has a good backup, and then was damaged.
struct DamagedHome {
    QTemporaryDir dir;
    QString catalogue;
    QString backup;
    QStringList goodRows;
    QByteArray goodBackup;
    QByteArray damaged;

    // ASSERT failures inside this void member only return from make, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. Alpha gets 4 folders of 60 files, 240 in all.
    void make()
    {
        catalogue = dir.filePath("Data/Data.mdb");
        backup = dir.filePath("Data/Data_Backup.mdb");
        ASSERT_EQ(runCli({"--home", dir.path(), "init"}).status, 0);
        addVolumeRows(catalogue, "Alpha", 4, 60, 300);
        ASSERT_EQ(runCli({"--home", dir.path(), "backup"}).status, 0);
        goodRows = catalogueRows(catalogue);
        goodBackup = readFile(backup);
        damaged = damagedCopyOf(readFile(catalogue));
        writeFile(catalogue, damaged);
        // The damage must show in integrity_check, or the tests below would prove nothing.
        ASSERT_NE(integrityCheck(catalogue), "ok");
        QFile::remove(dir.filePath("Log.txt"));
    }
    QString log() const { return QString::fromUtf8(readFile(dir.filePath("Log.txt"))); }
};

} // namespace

TEST(DamagedCatalogue, EveryCommandSaysSoKeepsTheLastGoodBackupAndNeverAborts)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("a.txt"), "a file to add");
    const struct {
        const char* name;
        QStringList args;
        // Marks the commands whose failure message must also say the last good backup was kept.
        bool endsWithBackup;
    } cases[] = {
        {"backup", {"backup"}, true},
        {"add", {"add", folder.path(), "--category", "New"}, true},
        {"delete-volume", {"--yes", "delete-volume", "1"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedHome home;
        ASSERT_NO_FATAL_FAILURE(home.make());

        const CliRun run = runCli(QStringList{"--home", home.dir.path()} + c.args);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        // Rules out a run that ended through terminate instead of reporting an error.
        EXPECT_FALSE(run.err.contains("terminate")) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("Backup written")) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("damaged")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Use pixlore-cli restore")) << run.err.toStdString();
        if (c.endsWithBackup) {
            EXPECT_TRUE(
                run.err.contains("The catalogue is damaged; the last good backup was kept."))
                << run.err.toStdString();
        }
        EXPECT_TRUE(home.log().contains("damaged")) << home.log().toStdString();
        EXPECT_EQ(readFile(home.backup), home.goodBackup);
        EXPECT_EQ(leftoverFiles(home.dir.filePath("Data")), QStringList());
    }
}

TEST(DamagedCatalogue, TheKeptBackupRestoresTheCatalogue)
{
    DamagedHome home;
    ASSERT_NO_FATAL_FAILURE(home.make());
    // A failed backup run comes first, so the restore uses the backup that survived it.
    ASSERT_EQ(runCli({"--home", home.dir.path(), "backup"}).status, 1);

    const CliRun run = runCli({"--home", home.dir.path(), "--yes", "restore"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(integrityCheck(home.catalogue), "ok");
    EXPECT_EQ(catalogueRows(home.catalogue), home.goodRows);
}

TEST(DamagedCatalogue, WithoutAnEarlierBackupNoneIsWrittenAndTheCatalogueIsLeftAlone)
{
    DamagedHome home;
    ASSERT_NO_FATAL_FAILURE(home.make());
    ASSERT_TRUE(QFile::remove(home.backup));
    // BackupDatabase must throw. Returning at all counts as a failure.
    try {
        BackupDatabase(home.catalogue);
        ADD_FAILURE() << "a damaged catalogue was backed up";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.kind(), BackupError::Kind::DamagedCatalogue);
        EXPECT_TRUE(e.message().startsWith("The catalogue is damaged"))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.backup));
    EXPECT_EQ(readFile(home.catalogue), home.damaged);
    EXPECT_EQ(leftoverFiles(home.dir.filePath("Data")), QStringList());
}
