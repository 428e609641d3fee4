#pragma once

#include "app/Job.h"
#include "model/DigestStore.h"

#include <QString>

#include <vector>

// What a search for duplicates came to.
struct DuplicatesOutcome {
    std::vector<DuplicateGroup> groups; // largest waste first
    bool cancelled = false;
    // The catalogue keeps no content digests (opened read-only before its upgrade): no
    // duplicates can be told, which is no error.
    bool noDigests = false;
    QString error; // why it failed, when it did
};

// The duplicates of the catalogue (see DigestStore::duplicateGroups) found as a job with a
// connection of its own, so that the window stays free while a large catalogue is compared.
// cancel() stops the query where it is.
//
// Threads: as Job. The job's thread reads only what was fixed when the job was made; the
// outcome is taken by finish() on the owner's thread once the job has ended.
class DuplicatesJob : public Job
{
    Q_OBJECT
public:
    DuplicatesJob(const QString& databasePath, const DuplicateQuery& query,
                  QObject* parent = nullptr);
    ~DuplicatesJob() override;

    void start();
    // Called once the job has ended, on the owner's thread; waits for it otherwise.
    DuplicatesOutcome finish();

private:
    void run() override;

    const QString m_databasePath;
    const DuplicateQuery m_query;
    DuplicatesOutcome m_outcome; // the job thread's until it has ended
};
