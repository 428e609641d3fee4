#include "app/AppSession.h"

#include "app/AppHome.h"
#include "app/Backup.h"
#include "app/DBUtils.h"
#include "app/Log.h"
#include "app/Messages.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>

namespace
{
std::function<QString(const AppSession&)> g_backupStep = BackupAtShutdown;
}

AppSession::~AppSession()
{
    m_connection.close();
}

void AppSession::setBackupStep(std::function<QString(const AppSession&)> step)
{
    g_backupStep = std::move(step);
}

void AppSession::fail(const QString& message)
{
    WriteLog(message);
    ShowError(message);
}

bool AppSession::prepareHome()
{
    if (!QDir().mkpath(m_homeDir)) {
        fail(QStringLiteral("Cannot create the folder %1.").arg(m_homeDir));
        return false;
    }
    AppHome::setDir(m_homeDir);
    if (!m_preferences.Load(m_homeDir)) {
        fail(QStringLiteral("The settings file %1 cannot be read: it is not a text file.")
                 .arg(AppHome::iniPath()));
        return false;
    }
    return true;
}

bool AppSession::lockCatalogue()
{
    const QString path = m_preferences.DatabasePath;
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_preferences.DatabaseFromSettings)
        QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        return true; // opening the catalogue reports the missing folder
    m_lock = std::make_unique<CatalogueLock>(path);
    QString error;
    if (m_lock->acquire(CatalogueLock::kSessionWaitMs, &error))
        return true;
    m_lock.reset();
    fail(error);
    return false;
}

bool AppSession::openCatalogue()
{
    const QString path = m_preferences.DatabasePath;
    m_createdCatalogue = false;
    const bool firstStart = !QFileInfo::exists(path) && !m_preferences.DatabaseFromSettings;
    try {
        if (firstStart) {
            // First start: the default catalogue is created, empty, in the current layout.
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                throw SqlError(QStringLiteral("Cannot create the folder %1.")
                                   .arg(QFileInfo(path).absolutePath()),
                               QString());
            m_connection.open(path, DBConnection::OpenMode::CreateIfMissing);
            CreateCatalogue(m_connection);
            m_createdCatalogue = true;
            return true;
        }
        m_connection.open(path);
        const QString missing = MissingCatalogueTables(m_connection);
        if (!missing.isEmpty()) {
            m_connection.close();
            fail(QStringLiteral("%1 is not a Pixlore catalogue: the tables %2 are missing.")
                     .arg(path, missing));
            return false;
        }
        UpgradeDatabase(m_connection);
        EnsureCatalogueIndexes(m_connection);
        // What a killed scan left is removed before anything reads the catalogue.
        RemoveUnfinishedScans(m_connection);
        return true;
    } catch (const SqlError& e) {
        m_connection.close();
        if (firstStart) {
            // Never leave a half-created catalogue behind.
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
        }
        fail(e.message());
        return false;
    }
}

bool AppSession::start(const QString& explicitHome)
{
    // A write beyond the file-size limit fails with EFBIG, which the catalogue reports as a
    // write error, instead of ending the program in the middle of a write.
    std::signal(SIGXFSZ, SIG_IGN);
    m_homeDir = AppHome::resolveForProcess(explicitHome);
    if (!prepareHome() || !lockCatalogue())
        return false;
    if (!openCatalogue()) {
        m_lock.reset();
        return false;
    }
    m_started = true;
    return true;
}

bool AppSession::reopenCatalogue()
{
    m_connection.close();
    m_started = openCatalogue();
    return m_started;
}

bool AppSession::shutdown(const ShutdownOptions& options)
{
    m_connection.close();
    if (m_started && options.backup && g_backupStep) {
        const QString error = g_backupStep(*this);
        if (!error.isEmpty())
            WriteLog(error);
    }
    m_lock.reset();
    m_started = false;
    if (!options.savePreferences)
        return true;
    QString error;
    if (!m_preferences.Save(m_homeDir, &error)) {
        fail(error);
        return false;
    }
    return true;
}
