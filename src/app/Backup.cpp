#include "app/Backup.h"

#include "app/AppSession.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/Messages.h"
#include "app/PrivateFiles.h"
#include "app/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr const char* kBackupInfix = "_Backup";
// A file being prepared to replace another; one per target, so a run that was killed
// half-way leaves at most one of them, which the next run removes first.
constexpr const char* kPartialSuffix = ".partial";
constexpr qint64 kCopyChunk = 1 << 20;

// Names the state the catalogue returns to: the time the backup was written.
constexpr const char* kConfirmText =
    "Restore the catalogue as it was at %1 (the last exit)? All changes since will be lost.";
constexpr const char* kBackupTimeFormat = "d MMM yyyy HH:mm";
constexpr const char* kConfirmCaption = "Confirm";
constexpr const char* kNoBackupText =
    "There is no backup to restore: %1 does not exist. The catalogue was not changed.";
constexpr const char* kInvalidBackupText =
    "The backup %1 is not a valid catalogue: %2. The catalogue was not changed.";
constexpr const char* kRestoreFailedText =
    "The backup %1 could not be restored: %2. The catalogue was not changed.";
constexpr const char* kBackupFailedText = "The backup %1 could not be written: %2";
constexpr const char* kReplaceFailedText =
    "The backup %1 was written, but the catalogue %2 could not be replaced by its compacted "
    "copy: %3";
constexpr const char* kStillOpenText =
    "%1 is still open in another connection (its journal %2 remains)";
constexpr const char* kDamagedKeptText = "The catalogue is damaged; the last good backup was kept.";
constexpr const char* kDamagedNoBackupText =
    "The catalogue is damaged; it was not backed up, and there is no earlier backup.";

[[noreturn]] void failWith(const QString& message)
{
    throw BackupError(BackupError::Kind::Failed, message);
}

QString systemError()
{
    return systemErrorText(errno);
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString partialPathFor(const QString& path)
{
    return path + QLatin1String(kPartialSuffix);
}

QString walPathFor(const QString& path)
{
    return path + QStringLiteral("-wal");
}

QString shmPathFor(const QString& path)
{
    return path + QStringLiteral("-shm");
}

void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

void syncFile(const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString error = systemError();
        if (fd >= 0)
            ::close(fd);
        failWith(QStringLiteral("cannot write %1 to the disk: %2").arg(path, error));
    }
    ::close(fd);
}

// Makes a rename in the folder durable; folders that cannot be synced are left as they are.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(nativePath(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void renameOver(const QString& from, const QString& to)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        failWith(QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, systemError()));
    syncFolderOf(to);
}

// A file that replaces another takes on its owner, group and mode, so that a catalogue
// shared by a group stays the group's whoever wrote it last.
void keepOwnership(const QString& reference, const QString& path)
{
    if (!PrivateFiles::takeOverOwnership(reference, path))
        failWith(QStringLiteral("cannot set the permissions of %1: %2").arg(path, systemError()));
}

// Shares the blocks on filesystems that can (btrfs, XFS): an instant copy.
bool cloneFile(int from, int to)
{
    return ::ioctl(to, FICLONE, from) == 0;
}

void writeCopy(QFile& source, QFile& target)
{
    if (cloneFile(source.handle(), target.handle()))
        return;
    QByteArray buffer;
    while (!source.atEnd()) {
        buffer = source.read(kCopyChunk);
        if (buffer.isEmpty() && source.error() != QFile::NoError)
            failWith(
                QStringLiteral("cannot read %1: %2").arg(source.fileName(), source.errorString()));
        if (target.write(buffer) != buffer.size())
            failWith(
                QStringLiteral("cannot write %1: %2").arg(target.fileName(), target.errorString()));
    }
    if (!target.flush())
        failWith(
            QStringLiteral("cannot write %1: %2").arg(target.fileName(), target.errorString()));
}

// Copies `from` to a new file `to`; a failed copy leaves no `to` behind.
void copyFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        failWith(QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFile::ReadOwner | QFile::WriteOwner))
        failWith(QStringLiteral("cannot write %1: %2").arg(to, target.errorString()));
    try {
        writeCopy(source, target);
    } catch (const BackupError&) {
        target.close();
        QFile::remove(to);
        throw;
    }
}

// Before a file is renamed over the catalogue, its write-ahead journal must be gone: a
// journal left beside the new file would be replayed into it. Closing the last connection
// merges the journal and deletes it; a journal that survives that, even an empty one,
// belongs to a connection that is still open, and the catalogue must then not be replaced.
// A catalogue that cannot be opened at all takes its journal with it only when
// `discardIfUnreadable`.
void settleJournal(const QString& path, bool discardIfUnreadable)
{
    const QString wal = walPathFor(path);
    if (QFileInfo::exists(wal)) {
        try {
            if (!QFileInfo::exists(path))
                throw SqlError(QStringLiteral("Could not find file '%1'.").arg(path), QString());
            DBConnection connection;
            connection.open(path);
            connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const SqlError& e) {
            if (!discardIfUnreadable)
                failWith(e.message());
            QFile::remove(wal);
        }
    }
    if (QFileInfo::exists(wal))
        failWith(QString::fromLatin1(kStillOpenText).arg(path, wal));
    QFile::remove(shmPathFor(path));
}

// Renames the complete file `partial` over `target`, with `target`'s owner and mode.
void installFile(const QString& partial, const QString& target, bool discardUnreadable)
{
    keepOwnership(target, partial);
    syncFile(partial);
    settleJournal(target, discardUnreadable);
    renameOver(partial, target);
}

// Puts a complete, synced copy of `from` in place of `target` with one rename.
void replaceWithCopy(const QString& from, const QString& target)
{
    const QString partial = partialPathFor(target);
    removeDatabaseFiles(partial);
    try {
        copyFile(from, partial);
        installFile(partial, target, false);
    } catch (const BackupError&) {
        removeDatabaseFiles(partial);
        throw;
    }
}

// The copy is made in an empty private file, which the engine fills as it would a new one.
void vacuumInto(const QString& source, const QString& destination)
{
    if (!PrivateFiles::createFile(destination))
        failWith(QStringLiteral("cannot write %1: %2").arg(destination, systemError()));
    DBConnection connection;
    connection.open(source);
    connection.exec(QStringLiteral("VACUUM INTO ?"), {destination});
}

// The compacted copy comes out with a rollback journal; it gets the catalogue's journal
// mode now, so that the first open after a backup does not have to write it.
void prepareCompactedCopy(const QString& path)
{
    DBConnection connection;
    connection.open(path);
}

// What makes the file at `path` unfit to be a catalogue, or "": it is read the way the
// program opens a catalogue, and every page is checked.
QString catalogueProblem(const QString& path)
{
    try {
        DBConnection connection;
        connection.open(path);
        const QString missing = missingCatalogueTables(connection);
        if (!missing.isEmpty())
            return QStringLiteral("the tables %1 are missing").arg(missing);
        return connection.damageFinding();
    } catch (const SqlError& e) {
        return e.message();
    }
}

[[noreturn]] void failDamaged(const QString& destination, const QString& finding)
{
    const QString text =
        QFileInfo(destination).isFile()
            ? QString::fromLatin1(kDamagedKeptText) +
                  QStringLiteral(" Use %1 to put it back.").arg(restoreCommandText())
            : QString::fromLatin1(kDamagedNoBackupText);
    throw BackupError(BackupError::Kind::DamagedCatalogue,
                      text + QStringLiteral("\n(%1)").arg(finding));
}

void checkCatalogue(const QString& path, const QString& shownPath)
{
    const QString problem = catalogueProblem(path);
    if (problem.isEmpty())
        return;
    removeDatabaseFiles(path);
    throw BackupError(BackupError::Kind::InvalidBackup,
                      QString::fromLatin1(kInvalidBackupText).arg(shownPath, problem));
}

// Whether two files hold the same bytes, read side by side; stops at the first difference.
bool sameContent(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (true) {
        const QByteArray chunkA = a.read(kCopyChunk);
        const QByteArray chunkB = b.read(kCopyChunk);
        if (chunkA != chunkB)
            return false;
        if (chunkA.isEmpty())
            return a.error() == QFile::NoError && b.error() == QFile::NoError && a.atEnd();
    }
}

bool hasJournalContent(const QString& path)
{
    return QFileInfo(walPathFor(path)).size() > 0;
}

ErrorKind errorKindOf(BackupError::Kind kind)
{
    switch (kind) {
    case BackupError::Kind::NoBackup:
        return ErrorKind::Usage;
    case BackupError::Kind::InvalidBackup:
        return ErrorKind::Format;
    case BackupError::Kind::DamagedCatalogue:
        return ErrorKind::Catalogue;
    case BackupError::Kind::Failed:
        break;
    }
    return ErrorKind::Io;
}

Notice loggedError(const QString& message)
{
    WriteLog(message);
    return {Notice::Kind::Error, message};
}

} // namespace

BackupError::BackupError(Kind kind, const QString& message)
    : PixloreError(errorKindOf(kind), message), m_kind(kind)
{
}

QString serverBackupReason()
{
    return QStringLiteral("The catalogue is kept by its PostgreSQL server, which backs it up: "
                          "use pg_dump to write a backup and pg_restore to put one back.");
}

QString backupPathFor(const QString& cataloguePath)
{
    const QFileInfo info(cataloguePath);
    const QString suffix = info.suffix();
    const QString name = info.completeBaseName() + QLatin1String(kBackupInfix) +
                         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return info.dir().filePath(name);
}

void removePartialCopies(const QString& cataloguePath)
{
    removeDatabaseFiles(partialPathFor(cataloguePath));
    removeDatabaseFiles(partialPathFor(backupPathFor(cataloguePath)));
}

bool hasBackup(const QString& cataloguePath)
{
    return QFileInfo(backupPathFor(cataloguePath)).isFile();
}

void CompactDatabaseFile(const QString& source, const QString& destination)
{
    if (!QFileInfo(source).isFile())
        failWith(QString::fromLatin1(kBackupFailedText)
                     .arg(destination, QStringLiteral("Could not find file '%1'.").arg(source)));
    const QString compacted = partialPathFor(destination);
    removeDatabaseFiles(compacted);
    try {
        vacuumInto(source, compacted);
        prepareCompactedCopy(compacted);
        // The compaction copies damaged pages without a word: the copy is checked before
        // it may replace the last good backup.
        const QString problem = catalogueProblem(compacted);
        if (!problem.isEmpty())
            failDamaged(destination, QStringLiteral("%1: %2").arg(source, problem));
        keepOwnership(source, compacted);
        installFile(compacted, destination, true);
    } catch (const SqlError& e) {
        removeDatabaseFiles(compacted);
        // Damaged pages can stop the compaction with any error, a full disk among them.
        if (e.isDamage() || !catalogueProblem(source).isEmpty())
            failDamaged(destination, QStringLiteral("%1: %2").arg(source, e.message()));
        failWith(QString::fromLatin1(kBackupFailedText).arg(destination, e.message()));
    } catch (const BackupError& e) {
        removeDatabaseFiles(compacted);
        if (e.kind() == BackupError::Kind::DamagedCatalogue)
            throw;
        failWith(QString::fromLatin1(kBackupFailedText).arg(destination, e.message()));
    }
    try {
        replaceWithCopy(destination, source);
    } catch (const BackupError& e) {
        failWith(QString::fromLatin1(kReplaceFailedText).arg(destination, source, e.message()));
    }
}

void copyCatalogueFileUnchanged(const QString& source, const QString& destination)
{
    if (!PrivateFiles::createFile(destination))
        throw SqlError(QStringLiteral("Cannot write %1: %2").arg(destination, systemError()),
                       QString());
    DBConnection connection;
    connection.open(source, DBConnection::OpenMode::ReadOnly);
    connection.exec(QStringLiteral("VACUUM INTO ?"), {destination});
}

bool backupIsCurrent(const QString& cataloguePath)
{
    const QString backupPath = backupPathFor(cataloguePath);
    struct stat catalogue {
    };
    struct stat backup {
    };
    if (::stat(nativePath(cataloguePath).constData(), &catalogue) != 0 ||
        ::stat(nativePath(backupPath).constData(), &backup) != 0)
        return false;
    if (!S_ISREG(catalogue.st_mode) || !S_ISREG(backup.st_mode) ||
        (catalogue.st_dev == backup.st_dev && catalogue.st_ino == backup.st_ino) ||
        catalogue.st_size != backup.st_size)
        return false;
    // Committed changes may still wait in a journal beside either file.
    if (hasJournalContent(cataloguePath) || hasJournalContent(backupPath))
        return false;
    // Only the bytes themselves tell: modification times come in steps as coarse as two
    // seconds on the FAT and exFAT media of portable use, and the engine does not count
    // its changes in the file's header in this journal mode.
    return sameContent(cataloguePath, backupPath);
}

BackupOutcome BackupDatabase(const QString& cataloguePath)
{
    if (backupIsCurrent(cataloguePath))
        return BackupOutcome::Kept;
    CompactDatabaseFile(cataloguePath, backupPathFor(cataloguePath));
    return BackupOutcome::Written;
}

ShutdownBackupResult backupAtShutdown(const AppSession& session)
{
    try {
        BackupDatabase(session.databasePath());
        return {};
    } catch (const BackupError& e) {
        return {e.message(), e.kind() == BackupError::Kind::DamagedCatalogue};
    }
}

void replaceCatalogueWithBackup(const QString& cataloguePath, const QString& backupPath)
{
    if (!QFileInfo(backupPath).isFile())
        throw BackupError(BackupError::Kind::NoBackup,
                          QString::fromLatin1(kNoBackupText).arg(backupPath));
    const QString partial = partialPathFor(cataloguePath);
    removeDatabaseFiles(partial);
    try {
        copyFile(backupPath, partial);
        // The copy is checked before the old catalogue's journal is touched, so a refused
        // backup leaves everything as it was.
        checkCatalogue(partial, backupPath);
        installFile(partial, cataloguePath, true);
    } catch (const BackupError& e) {
        removeDatabaseFiles(partial);
        if (e.kind() != BackupError::Kind::Failed)
            throw;
        throw BackupError(BackupError::Kind::Failed,
                          QString::fromLatin1(kRestoreFailedText).arg(backupPath, e.message()));
    }
}

RestoreQuestion restoreQuestion(const QString& cataloguePath)
{
    if (!hasBackup(cataloguePath))
        return {};
    const QDateTime written = QFileInfo(backupPathFor(cataloguePath)).lastModified();
    return {QString::fromLatin1(kConfirmText)
                .arg(QLocale().toString(written, QLatin1String(kBackupTimeFormat))),
            QString::fromLatin1(kConfirmCaption)};
}

RestoreOutcome restoreBackup(AppSession& session, bool confirmed)
{
    const QString cataloguePath = session.databasePath();
    const QString backupPath = backupPathFor(cataloguePath);
    if (!hasBackup(cataloguePath))
        return {RestoreStatus::NoBackup,
                {loggedError(QString::fromLatin1(kNoBackupText).arg(backupPath))}};
    if (!confirmed)
        return {RestoreStatus::Declined, {}};

    session.connection().close();
    RestoreOutcome outcome{RestoreStatus::Restored, {}};
    try {
        replaceCatalogueWithBackup(cataloguePath, backupPath);
    } catch (const BackupError& e) {
        outcome.notices.append(loggedError(e.message()));
        outcome.status = e.kind() == BackupError::Kind::InvalidBackup ? RestoreStatus::InvalidBackup
                         : e.kind() == BackupError::Kind::NoBackup    ? RestoreStatus::NoBackup
                                                                      : RestoreStatus::Failed;
    }
    // Whatever happened, the session goes on with the catalogue now in place.
    const bool reopened = session.reopenCatalogue();
    outcome.notices.append(session.takeNotices());
    if (!reopened)
        outcome.status = RestoreStatus::Failed;
    return outcome;
}
