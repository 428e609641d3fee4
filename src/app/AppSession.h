#pragma once

#include "app/CatalogueLock.h"
#include "app/DataProvider.h"
#include "app/Preferences.h"

#include <QString>

#include <functional>
#include <memory>

// One run of Pixlore, shared by the desktop program and pixlore-cli: the home, the
// settings and the open catalogue. start() brings them up in order, shutdown() takes them
// down. Errors of start() are logged and shown through the message sink.
class AppSession
{
public:
    AppSession() = default;
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Resolves the home (see AppHome), creates it when missing, loads Pixlore.ini, locks
    // the catalogue against other Pixlore processes (see CatalogueLock), opens it
    // (creating the default one on a first start) and upgrades an older layout. False
    // after a failure; the message has been logged and shown.
    bool start(const QString& explicitHome = QString());

    struct ShutdownOptions {
        bool backup = true;          // compact the catalogue into its backup
        bool savePreferences = true; // write Pixlore.ini back
    };
    // Closes the catalogue, writes the backup (errors only logged), lets go of the
    // catalogue's lock and saves the settings.
    // False when the settings could not be saved (the error has been shown).
    bool shutdown(const ShutdownOptions& options);
    bool shutdown() { return shutdown(ShutdownOptions{}); }

    bool isStarted() const { return m_started; }
    QString homeDir() const { return m_homeDir; }
    TPixlorePreferences& preferences() { return m_preferences; }
    const TPixlorePreferences& preferences() const { return m_preferences; }
    DBConnection& connection() { return m_connection; }
    QString databasePath() const { return m_preferences.DatabasePath; }
    // True when this start created the catalogue file (a first start).
    bool createdCatalogue() const { return m_createdCatalogue; }

    // Closes and reopens the catalogue file (after a restore put another file in place).
    bool reopenCatalogue();

    // Called by shutdown() with the catalogue closed; returns an error text or "".
    // BackupAtShutdown (app/Backup.h) unless replaced; an empty step skips it.
    static void setBackupStep(std::function<QString(const AppSession&)> step);

private:
    void fail(const QString& message);
    bool prepareHome();
    bool lockCatalogue();
    bool openCatalogue();

    bool m_started = false;
    bool m_createdCatalogue = false;
    QString m_homeDir;
    TPixlorePreferences m_preferences;
    DBConnection m_connection;
    std::unique_ptr<CatalogueLock> m_lock;
};
