#include "search/DuplicatesJob.h"

#include "app/DataProvider.h"

DuplicatesJob::DuplicatesJob(const QString& databasePath, const DuplicateQuery& query,
                             QObject* parent)
    : Job(parent), m_databasePath(databasePath), m_query(query)
{
}

DuplicatesJob::~DuplicatesJob()
{
    stopThread();
}

void DuplicatesJob::start()
{
    startThread(QStringLiteral("duplicates"));
}

void DuplicatesJob::run()
{
    try {
        DBConnection connection;
        connection.open(m_databasePath);
        // The comparison of a large catalogue runs long: a cancel stops it where it is.
        const std::atomic<bool>& cancel = cancelRequest();
        connection.setCancelCheck([&cancel] { return cancel.load(); });
        DigestStore store(connection);
        if (!store.hasTable()) {
            m_outcome.noDigests = true;
            return;
        }
        m_outcome.groups = store.duplicateGroups(m_query);
    } catch (const std::exception& error) {
        // A cancel interrupts the query, which then fails: that is the cancel, not an error.
        if (!cancelled())
            m_outcome.error = errorText(error);
    }
    m_outcome.cancelled = cancelled();
    if (m_outcome.cancelled)
        m_outcome.groups.clear();
}

DuplicatesOutcome DuplicatesJob::finish()
{
    wait();
    return std::move(m_outcome);
}
