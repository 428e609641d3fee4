#include "search/DuplicatesJob.h"

#include "app/DataProvider.h"

#include <sqlite3.h>

namespace
{

// Makes the statements running on `connection` stop with an error soon after `cancel` is
// set: the engine asks every few thousand steps of its program whether to go on.
void stopOnCancel(DBConnection& connection, const std::atomic<bool>& cancel)
{
    constexpr int kStepsBetweenChecks = 10000;
    sqlite3_progress_handler(
        connection.handle(), kStepsBetweenChecks,
        [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(&cancel));
}

} // namespace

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
        stopOnCancel(connection, cancelRequest());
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
