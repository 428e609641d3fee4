#pragma once

#include "app/Messages.h"
#include "app/PixloreError.h"

#include <QString>

class AppSession;

// Backup and restore of the catalogue in use. The backup stands beside the catalogue as
// "<name>_Backup<ext>" (Data/Data_Backup.mdb by default). Files are only ever replaced by
// renaming a complete, synced copy over them, so the catalogue and its backup are never
// absent or half-written, whatever stops the program. Every function here expects the
// catalogue to be closed by every connection of the process and the session's
// CatalogueLock to be held, so that no other process has it open either.

class BackupError : public PixloreError
{
public:
    enum class Kind { Failed, NoBackup, InvalidBackup, DamagedCatalogue };
    BackupError(Kind kind, const QString& message);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A catalogue on a server has no backup file beside it: the server's own tools keep its
// copies. The reason backup and restore are not offered there, for the front ends to show.
QString serverBackupReason();

// "<folder>/<name>_Backup<ext>" for "<folder>/<name><ext>".
QString backupPathFor(const QString& cataloguePath);
bool hasBackup(const QString& cataloguePath);
// Removes what a restore, backup or compaction that was killed half-way left beside the
// catalogue and its backup. Only while no other program works on the catalogue.
void removePartialCopies(const QString& cataloguePath);

// Writes a compacted copy of `source` (VACUUM INTO a temporary file beside `destination`,
// checked page by page, synced, then renamed over it) and puts the same compacted copy in
// place of `source`, so that both files hold the same catalogue. When compacting fails
// nothing has changed; when only the second step fails, `destination` is complete and
// `source` is as it was. A damaged `source` never replaces the last good backup: that is
// BackupError::Kind::DamagedCatalogue, with "The catalogue is damaged; the last good backup
// was kept." and the way back to it. Throws BackupError.
void CompactDatabaseFile(const QString& source, const QString& destination);

// Writes the catalogue held in the file `source` (with what its journal holds) as the new
// file `destination`, one consistent view of it, reading `source` read-only so that it stays
// as it is, byte for byte. `destination` must not exist. Throws SqlError.
void copyCatalogueFileUnchanged(const QString& source, const QString& destination);

// True when the backup still holds exactly the catalogue: the two files hold the same bytes
// and no journal beside either holds changes that are not in it yet.
bool backupIsCurrent(const QString& cataloguePath);

enum class BackupOutcome { Written, Kept };
// The backup of the catalogue at `cataloguePath`; an unchanged catalogue keeps its backup.
// Throws BackupError.
BackupOutcome BackupDatabase(const QString& cataloguePath);

struct ShutdownBackupResult {
    QString error;        // "" after a success
    bool damaged = false; // the catalogue was found damaged: the user must hear of it
};
// The backup step of the session's shutdown.
ShutdownBackupResult backupAtShutdown(const AppSession& session);

// Puts a copy of the backup in place of the catalogue: the copy is checked to be a sound
// catalogue first, and the old catalogue (with any journal it left) stays until the copy
// replaces it in one rename. Throws BackupError (NoBackup, InvalidBackup, Failed); the
// catalogue is unchanged then.
void replaceCatalogueWithBackup(const QString& cataloguePath, const QString& backupPath);

enum class RestoreStatus { Restored, NoBackup, Declined, InvalidBackup, Failed };

// The question the front end asks before restoreBackup (No the default answer): whether
// to go back to the catalogue as it was when the backup was written, losing all changes
// since. An empty text when there is no backup: restoreBackup refuses without a question.
struct RestoreQuestion {
    QString text;
    QString caption;
};
RestoreQuestion restoreQuestion(const QString& cataloguePath);

struct RestoreOutcome {
    RestoreStatus status;
    Notices notices; // the errors to show, in order, logged already
};

// The Restore Backup command once the user has answered restoreQuestion: refuses when
// there is no backup, does nothing unless confirmed, else closes the session's catalogue,
// replaces it with the backup and reopens it (the reopening's notices follow the
// restore's). After Restored the caller reloads whatever it shows of the catalogue.
RestoreOutcome restoreBackup(AppSession& session, bool confirmed);
