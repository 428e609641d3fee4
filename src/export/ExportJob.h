#pragma once

#include "app/Job.h"

#include <QString>

#include <atomic>

// What an HTML export run as a job came to.
struct ExportOutcome {
    bool written = false;   // the export finished
    bool cancelled = false; // it was cancelled; the pages written so far stay
    QString error;          // why it failed, when it did
    QString topPage;        // the volume's page, when written
    int pages = 0;
};

// The HTML export of a volume (see THTMLExport) as a job with a connection of its own. When
// the volume's folder exists already the job stops at the question whether to replace it
// (see Job): Yes goes on, No ends the job with nothing written. Opens no page.
//
// Threads: as Job. The job's thread reads only what was fixed when the job was made; the
// page count may be read from any thread, and the outcome is taken by finish() on the owner's
// thread once the job has ended.
class ExportJob : public Job
{
    Q_OBJECT
public:
    ExportJob(const QString& databasePath, qint64 volumeID, const QString& folder,
              const QString& pageFileName, QObject* parent = nullptr);
    ~ExportJob() override;

    void start();
    int pagesWritten() const { return m_pages.load(); }
    // Called once the job has ended, on the owner's thread.
    ExportOutcome finish();

private:
    void run() override;

    const QString m_databasePath;
    const qint64 m_volumeID;
    const QString m_folder;
    const QString m_pageFileName;
    std::atomic<int> m_pages{0};
    ExportOutcome m_outcome; // the job thread's until it has ended
};
