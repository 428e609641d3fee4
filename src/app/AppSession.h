#pragma once

#include "app/Backup.h"
#include "app/CatalogueLock.h"
#include "app/DataProvider.h"
#include "app/Messages.h"
#include "app/Preferences.h"

#include <QString>

#include <functional>
#include <memory>

// One run of Pixlore, shared by the desktop program and pixlore-cli: the home, the
// settings and the open catalogue. start() brings them up in order, shutdown() takes them
// down. Their errors are logged; errors and notices wait in takeNotices() for the front end
// to show.
class AppSession
{
public:
    AppSession() = default;
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Resolves the home (see AppHome), creates it when missing, loads Pixlore.ini, locks
    // the catalogue against other Pixlore processes (see CatalogueLock), opens it
    // (creating the default one on a first start) and upgrades an older layout. A
    // catalogue that cannot be written (a read-only home, a disc) is opened read-only
    // with a notice. False after a failure; the message has been logged and waits, after
    // the notices of the steps that went well, in takeNotices().
    // A `catalogue` given is used in place of the settings' one for this run only (it is
    // not saved); a server location whose database holds no catalogue gets a new one.
    bool start(const QString& explicitHome = QString(), const QString& catalogue = QString());

    struct ShutdownOptions {
        bool backup = true;          // compact the catalogue into its backup
        bool savePreferences = true; // write Pixlore.ini back
    };
    // Closes the catalogue, writes the backup (errors only logged, except a damaged
    // catalogue, which waits in takeNotices() too), lets go of the catalogue's lock and
    // saves the settings. False when the settings could not be saved or the backup found
    // the catalogue damaged (the error waits in takeNotices()).
    bool shutdown(const ShutdownOptions& options);
    bool shutdown() { return shutdown(ShutdownOptions{}); }

    bool isStarted() const { return m_started; }
    QString homeDir() const { return m_homeDir; }
    TPixlorePreferences& preferences() { return m_preferences; }
    const TPixlorePreferences& preferences() const { return m_preferences; }
    DBConnection& connection() { return m_connection; }
    QString databasePath() const
    {
        return m_catalogue.isEmpty() ? m_preferences.DatabasePath : m_catalogue;
    }
    // True when this start created the catalogue file (a first start).
    bool createdCatalogue() const { return m_createdCatalogue; }
    // The catalogue cannot be written: it can be browsed, searched and exported, and every
    // command that would change it (adding, updating, deleting, describing, moving,
    // backup and restore) must be refused. The end of the session writes no backup.
    bool isReadOnly() const { return m_readOnly; }
    // "The catalogue <path> cannot be written: <what> is not possible." for such commands.
    QString readOnlyRefusal(const QString& what) const;

    // Closes and reopens the catalogue file (after a restore put another file in place);
    // its errors and notices wait in takeNotices() as those of start().
    bool reopenCatalogue();

    // The errors and notices of start(), reopenCatalogue() and shutdown() since the last
    // call, in the order they arose, for the front end to show; the list is emptied.
    Notices takeNotices();

    // Called by shutdown() with the catalogue closed.
    // backupAtShutdown (app/Backup.h) unless replaced; an empty step skips it.
    static void setBackupStep(std::function<ShutdownBackupResult(const AppSession&)> step);

private:
    void fail(const QString& message);
    bool prepareHome();
    bool lockCatalogue();
    bool openCatalogue();

    bool m_started = false;
    bool m_createdCatalogue = false;
    bool m_readOnly = false;
    QString m_homeDir;
    TPixlorePreferences m_preferences;
    QString m_catalogue; // the location given to start(), in place of the settings' one
    DBConnection m_connection;
    std::unique_ptr<CatalogueLock> m_lock;
    Notices m_notices;
};
