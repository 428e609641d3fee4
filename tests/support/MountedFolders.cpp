/*
 * Changes folders for the length of a test: ReadOnlyFolder stops writes into one and SmallTmpfs
 * mounts a size-limited tmpfs on one. Each constructor tries its change, sets active() only when
 * it worked and otherwise leaves a reason in error(); each destructor undoes just what was done.
 * Mount commands go through runProgram with a 30-second limit, and any status but 0, including -1
 * for a failed start or a timeout, counts as failure.
 */
#include "MountedFolders.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace testing_support
{

namespace
{

int run(const QString& program, const QStringList& args)
{
    RunOptions options;
    options.timeoutMs = 30000;
    return runProgram(program, args, options).status;
}

bool canCreateFileIn(const QString& folder)
{
    // The probe file is removed at once, so the check leaves the folder as it found it.
    QFile probe(folder + QStringLiteral("/.write-probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : m_folder(folder)
{
    if (runningAsRoot()) {
        // The folder is bind-mounted onto itself and the bind is then remounted read-only, because
        // permission bits do not stop root.
        m_mounted = run("mount", {"--bind", folder, folder}) == 0;
        if (!m_mounted || run("mount", {"-o", "remount,ro,bind", folder}) != 0) {
            m_error = QStringLiteral("cannot mount %1 read-only").arg(folder);
            return;
        }
    } else if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup)) {
        m_error = QStringLiteral("cannot change the permissions of %1").arg(folder);
        return;
    }
    // Either way the result is tested by really writing, since a change that reported success can
    // still leave the folder writable; active() is true only when the write fails.
    m_active = !canCreateFileIn(folder);
    if (!m_active)
        m_error = QStringLiteral("%1 is still writable").arg(folder);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // A lazy unmount (-l) detaches even while files there are still open; without a mount, owner
    // write permission is given back.
    if (m_mounted)
        run("umount", {"-l", m_folder});
    else
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup);
}

SmallTmpfs::SmallTmpfs(const QString& folder, qint64 bytes) : m_folder(folder)
{
    if (!runningAsRoot()) {
        m_error = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    QDir().mkpath(folder);
    // A size without a suffix is in bytes: 65536 makes a 64 KiB filesystem, so writes past that
    // fail for lack of space.
    m_active = run("mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(bytes), "tmpfs",
                             folder}) == 0;
    if (!m_active)
        m_error = QStringLiteral("cannot mount a tmpfs on %1").arg(folder);
}

SmallTmpfs::~SmallTmpfs()
{
    // Only a tmpfs that was really mounted is unmounted.
    if (m_active)
        run("umount", {"-l", m_folder});
}

} // namespace testing_support
