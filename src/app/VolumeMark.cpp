#include "app/VolumeMark.h"

#include "app/DataProvider.h"
#include "app/Log.h"

namespace
{

// The first half of the marks' lock keys, which keeps them apart from other locks of the
// database ("PXLV"); the second half is the volume's key.
constexpr int kMarkClass = 0x50584C56;

} // namespace

VolumeMark::VolumeMark(DBConnection& connection, qint64 volumnID)
    : m_connection(connection), m_volumnID(volumnID)
{
    if (connection.engine() != DBConnection::Engine::PostgreSql) {
        m_held = true;
        return;
    }
    m_held = QueryValue(connection,
                        QStringLiteral(
                            "SELECT pg_try_advisory_lock(CAST(? AS INTEGER), CAST(? AS INTEGER))"),
                        {kMarkClass, volumnID})
                 .toBool();
}

VolumeMark::~VolumeMark()
{
    try {
        release();
    } catch (const SqlError& e) {
        // The server lets go of it with the connection at the latest.
        WriteLog(e.message());
    }
}

void VolumeMark::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_connection.engine() != DBConnection::Engine::PostgreSql || !m_connection.isOpen())
        return;
    QueryValue(m_connection,
               QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS INTEGER), CAST(? AS INTEGER))"),
               {kMarkClass, m_volumnID});
}

QString volumeBusyText(const QString& name)
{
    return QStringLiteral("The volume %1 is being added, updated or deleted on another desktop. "
                          "Try again when that is done.")
        .arg(name);
}
