/*
 * Checks the modes and owners of the files the program writes. Umask sets the process umask for
 * one scope and puts the old one back, statOf and modeOf read permission bits, and startAndLeave
 * runs one session that writes the catalogue, its backup and the log. The tests run that session
 * under several umasks and on folders that already exist. As root, they also run backup and
 * restore on files owned by others.
 */
#include "BackupFixtures.h"

#include "app/AppHome.h"
#include "app/AppSession.h"
#include "app/Backup.h"
#include "app/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;
using namespace backup_testing;

namespace
{

// The process's umask for one test.
class Umask
{
public:
    // ::umask returns the mask it replaces, which the destructor puts back; copying is deleted so
    // that mask is restored exactly once.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_old;
};

struct stat statOf(const QString& path)
{
    // Zeroed, so a failed stat, already reported by the EXPECT, hands back zeros rather than
    // whatever was on the stack.
    struct stat st {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

mode_t modeOf(const QString& path)
{
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type, so a
    // regular file's 0100600 becomes 0600.
    return statOf(path).st_mode & 07777;
}

void setOwnership(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void expectOwnership(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, uid) << path.toStdString();
    EXPECT_EQ(st.st_gid, gid) << path.toStdString();
    EXPECT_EQ(st.st_mode & 07777, mode) << path.toStdString();
}

// A session started in `home` that leaves at once, writing its backup.
void startAndLeave(const QString& home)
{
    AppSession session;
    ASSERT_TRUE(session.start(home));
    // One log line makes sure Log.txt exists for the mode checks that follow.
    WriteLog(QStringLiteral("a line for the log"));
    ASSERT_TRUE(session.shutdown());
}

} // namespace

TEST(Permissions, WhatTheProgramCreatesIsPrivateWhateverTheUmask)
{
    // With a 0 umask a plain create gives 0777 folders and 0666 files, so getting 0700 and 0600
    // under every mask shows the program sets the modes itself.
    for (const mode_t mask : {mode_t(0), mode_t(002), mode_t(022)}) {
        SCOPED_TRACE(mask);
        TempHome scratch;
        const QString home = scratch.file("new/Pixlore");
        {
            // Restored at the end of this block, before the modes are checked.
            const Umask umask(mask);
            startAndLeave(home);
        }
        // The parent folder 'new' is also created by the program and must be private as well.
        EXPECT_EQ(modeOf(scratch.file("new")), 0700u);
        EXPECT_EQ(modeOf(home), 0700u);
        EXPECT_EQ(modeOf(home + "/Data"), 0700u);
        EXPECT_EQ(modeOf(home + "/Data/Data.mdb"), 0600u);
        EXPECT_EQ(modeOf(home + "/Data/Data_Backup.mdb"), 0600u);
        EXPECT_EQ(modeOf(home + "/Log.txt"), 0600u);
    }
}

TEST(Permissions, AnExistingFolderKeepsItsMode)
{
    TempHome scratch;
    const QString home = scratch.file("shared");
    ASSERT_TRUE(QDir().mkpath(home + "/Data"));
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/Data").constData(), 0775), 0);
    // Modes already set on folders the program did not create must come out as they went in.
    startAndLeave(home);
    EXPECT_EQ(modeOf(home), 0755u);
    EXPECT_EQ(modeOf(home + "/Data"), 0775u);
}

// A catalogue shared by a group: whoever backs it up, restores or compacts it, the files
// that replace it and its backup stay the owner's and the group's, with their modes.
TEST(Permissions, AReplacedCatalogueOrBackupKeepsItsOwnerGroupAndMode)
{
    // Giving a file to another uid with chown needs the superuser.
    if (!runningAsRoot())
        GTEST_SKIP() << "only the superuser can give files to another owner";
    TempHome home;
    startAndLeave(home.path());
    const QString catalogue = home.file("Data/Data.mdb");
    const QString backup = backupPathFor(catalogue);
    addVolumeRows(catalogue, "Alpha", 1, 5, 100);
    // Catalogue and backup get different owners, groups and modes, so a file that took on the
    // other's would show.
    setOwnership(catalogue, 4321, 4322, 0660);
    setOwnership(backup, 4331, 4332, 0640);

    EXPECT_EQ(BackupDatabase(catalogue), BackupOutcome::Written);
    expectOwnership(catalogue, 4321, 4322, 0660);
    expectOwnership(backup, 4331, 4332, 0640);

    // The restored catalogue is a new file in the old one's place, yet it keeps the old owner,
    // group and mode.
    replaceCatalogueWithBackup(catalogue, backup);
    expectOwnership(catalogue, 4321, 4322, 0660);

    // A first backup takes the catalogue's.
    ASSERT_TRUE(QFile::remove(backup));
    EXPECT_EQ(BackupDatabase(catalogue), BackupOutcome::Written);
    expectOwnership(backup, 4321, 4322, 0660);
}
