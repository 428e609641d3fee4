#include "app/CatalogueListener.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/PgEngine.h"

#include <QSqlError>
#include <QStringList>

namespace
{

// The notices of one transaction arrive together; a short wait lets a burst of them (a
// category and its volumes, an import) come in before the window reads the catalogue.
constexpr int kBurstMs = 30;
// How often the connection is looked at, to tell a server that went away.
constexpr int kWatchMs = 1000;

} // namespace

bool readChangeNotice(const QString& payload, const QString& ownWriter, CatalogueChanges& changes)
{
    // "<kind> <key> <writer>"; the writer is an application name, which may hold blanks.
    const QStringList parts = payload.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return false;
    bool isKey = false;
    const qint64 key = parts[1].toLongLong(&isKey);
    if (!isKey || key <= 0)
        return false;
    const QString& kind = parts[0];
    if (kind != QLatin1String("category") && kind != QLatin1String("volume"))
        return false;
    const QString writer = parts.mid(2).join(QLatin1Char(' '));
    if (!ownWriter.isEmpty() && writer == ownWriter)
        return true;
    if (kind == QLatin1String("category"))
        changes.categories = true;
    else
        changes.volumes.insert(key);
    return true;
}

CatalogueListener::CatalogueListener(const QString& location, QObject* parent)
    : QObject(parent), m_connection(std::make_unique<DBConnection>())
{
    m_connection->open(location);
    QSqlDriver* driver = m_connection->serverDriver();
    if (!driver)
        throw SqlError(QStringLiteral("The catalogue %1 is not on a server: there is nothing to "
                                      "listen to.")
                           .arg(location),
                       QString());
    const QString channel = QLatin1String(kCatalogueChangesChannel);
    if (!driver->subscribeToNotification(channel))
        throw SqlError(QStringLiteral("Cannot listen to the catalogue %1: %2")
                           .arg(location, driver->lastError().text()),
                       QString());
    connect(driver,
            qOverload<const QString&, QSqlDriver::NotificationSource, const QVariant&>(
                &QSqlDriver::notification),
            this, &CatalogueListener::heard);
    m_burst.setSingleShot(true);
    m_burst.setInterval(kBurstMs);
    connect(&m_burst, &QTimer::timeout, this, [this] {
        if (!m_pending.isEmpty())
            Q_EMIT changed();
    });
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &CatalogueListener::checkConnection);
    m_watch.start();
}

CatalogueListener::~CatalogueListener() = default;

CatalogueChanges CatalogueListener::take()
{
    return std::exchange(m_pending, CatalogueChanges());
}

bool CatalogueListener::isListening() const
{
    return m_connection && m_connection->isOpen();
}

void CatalogueListener::heard(const QString& channel, QSqlDriver::NotificationSource source,
                              const QVariant& payload)
{
    // This connection never writes, so a notice of its own is never one to act on.
    if (channel != QLatin1String(kCatalogueChangesChannel) || source == QSqlDriver::SelfSource)
        return;
    if (!readChangeNotice(payload.toString(), serverSessionName(), m_pending))
        WriteLog(QStringLiteral("A change notice of the catalogue was not understood: %1")
                     .arg(payload.toString()));
    if (!m_pending.isEmpty() && !m_burst.isActive())
        m_burst.start();
}

void CatalogueListener::checkConnection()
{
    if (!m_connection || m_connection->serverAlive())
        return;
    m_watch.stop();
    // The connection goes with its driver, and with it the driver's watch on the socket.
    m_connection.reset();
    Q_EMIT lost();
}
