#include "app/AppSession.h"

#include "app/AppHome.h"
#include "app/Backup.h"
#include "app/DBUtils.h"
#include "app/Log.h"
#include "app/Messages.h"
#include "app/PrivateFiles.h"
#include "app/ServerLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>
#include <utility>

namespace
{

std::function<ShutdownBackupResult(const AppSession&)> g_backupStep = backupAtShutdown;

constexpr const char* kUpgradedNotice = "Your existing database has been upgraded.";
constexpr const char* kReadOnlyNotice =
    "The catalogue %1 cannot be written, so it was opened read-only: it can be browsed, "
    "searched and exported, but not changed.";
constexpr const char* kReadOnlyRefusal =
    "The catalogue %1 cannot be written (it was opened read-only): %2 is not possible.";

bool canWriteIn(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

// A database on a server that holds none of the catalogue's tables: a new, empty one.
bool holdsNoCatalogue(DBConnection& connection)
{
    for (const char* table : {"Categories", "Volumns", "Folders", "Files", "Thumbnails"}) {
        if (connection.hasTable(QLatin1String(table)))
            return false;
    }
    return true;
}

} // namespace

AppSession::~AppSession()
{
    m_connection.close();
}

void AppSession::setBackupStep(std::function<ShutdownBackupResult(const AppSession&)> step)
{
    g_backupStep = std::move(step);
}

Notices AppSession::takeNotices()
{
    return std::exchange(m_notices, Notices());
}

void AppSession::fail(const QString& message)
{
    WriteLog(message);
    m_notices.append({Notice::Kind::Error, message});
}

bool AppSession::prepareHome()
{
    if (!PrivateFiles::makePath(m_homeDir)) {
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
    const QString path = databasePath();
    // The server keeps several programs on one catalogue apart itself.
    if (isServerLocation(path))
        return true;
    if (QFileInfo(path).isDir()) {
        // An empty Database1 names the home itself.
        fail(m_preferences.DatabaseFromSettings
                 ? QStringLiteral("The setting Database1 of %1 names the folder %2, not a "
                                  "catalogue file.")
                       .arg(AppHome::iniPath(), path)
                 : QStringLiteral("The catalogue %1 is a folder, not a file.").arg(path));
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_preferences.DatabaseFromSettings)
        PrivateFiles::makePath(folder);
    if (!QFileInfo(folder).isDir())
        return true; // opening the catalogue reports the missing folder
    if (!canWriteIn(folder) && !QFileInfo::exists(CatalogueLock::lockPathFor(path)))
        return true; // a read-only folder (a disc): no program can write the catalogue
    m_lock = std::make_unique<CatalogueLock>(path);
    QString error;
    if (m_lock->acquire(CatalogueLock::kSessionWaitMs, &error)) {
        removePartialCopies(path);
        return true;
    }
    m_lock.reset();
    fail(error);
    return false;
}

bool AppSession::openCatalogue()
{
    const QString path = databasePath();
    m_createdCatalogue = false;
    m_readOnly = false;
    const bool onServer = isServerLocation(path);
    const bool firstStart =
        !onServer && !QFileInfo::exists(path) && !m_preferences.DatabaseFromSettings;
    try {
        if (firstStart) {
            // First start: the default catalogue is created, empty, in the current layout.
            if (!PrivateFiles::makePath(QFileInfo(path).absolutePath()))
                throw SqlError(QStringLiteral("Cannot create the folder %1.")
                                   .arg(QFileInfo(path).absolutePath()),
                               QString());
            m_connection.open(path, DBConnection::OpenMode::CreateIfMissing);
            createCatalogue(m_connection);
            m_createdCatalogue = true;
            return true;
        }
        m_connection.open(path);
        if (onServer && holdsNoCatalogue(m_connection)) {
            // An empty database on a server becomes the catalogue, as the file of a first
            // start does.
            createCatalogue(m_connection);
            m_createdCatalogue = true;
        }
        const QString missing = missingCatalogueTables(m_connection);
        if (!missing.isEmpty()) {
            m_connection.close();
            fail(QStringLiteral("%1 is not a Pixlore catalogue: the tables %2 are missing.")
                     .arg(path, missing));
            return false;
        }
        if (UpgradeDatabase(m_connection))
            m_notices.append({Notice::Kind::Information, QString::fromLatin1(kUpgradedNotice)});
        m_readOnly = m_connection.isReadOnly();
        if (m_readOnly) {
            m_notices.append(
                {Notice::Kind::Information, QString::fromLatin1(kReadOnlyNotice).arg(path)});
        } else {
            ensureCatalogueIndexes(m_connection);
            // What a killed scan left is removed before anything reads the catalogue.
            removeUnfinishedScans(m_connection);
        }
        return true;
    } catch (const SqlError& e) {
        m_connection.close();
        if (firstStart) {
            // Never leave a half-created catalogue behind.
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
        }
        fail(catalogueErrorText(e));
        return false;
    }
}

QString AppSession::readOnlyRefusal(const QString& what) const
{
    return QString::fromLatin1(kReadOnlyRefusal).arg(databasePath(), what);
}

bool AppSession::start(const QString& explicitHome, const QString& catalogue)
{
    m_catalogue = catalogue;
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
    bool sound = true;
    // A catalogue on a server is backed up by the server's own tools.
    if (m_started && options.backup && !m_readOnly && g_backupStep &&
        !isServerLocation(databasePath())) {
        const ShutdownBackupResult backup = g_backupStep(*this);
        if (backup.damaged) {
            fail(backup.error);
            sound = false;
        } else if (!backup.error.isEmpty()) {
            WriteLog(backup.error);
        }
    }
    m_lock.reset();
    m_started = false;
    if (!options.savePreferences)
        return sound;
    QString error;
    if (!m_preferences.Save(m_homeDir, &error)) {
        fail(error);
        return false;
    }
    return sound;
}
