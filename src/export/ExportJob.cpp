/*
 * Runs the HTML export of one volume on the job's own thread. start() launches the thread, and
 * run() opens a database connection of its own, sets up THTMLExport and stores what came of it in
 * m_outcome. finish() waits for the thread and then hands that outcome back. The progress callback
 * stores the page count in the atomic and stops the exporter once the job is cancelled.
 */
#include "export/ExportJob.h"

#include "app/DataProvider.h"
#include "export/Manage_HTMLExport.h"

ExportJob::ExportJob(const QString& databasePath, qint64 volumeID, const QString& folder,
                     const QString& pageFileName, QObject* parent)
    : Job(parent), m_databasePath(databasePath), m_volumeID(volumeID), m_folder(folder),
      m_pageFileName(pageFileName)
{
}

ExportJob::~ExportJob()
{
    stopThread();
}

void ExportJob::start()
{
    startThread(QStringLiteral("html export"));
}

void ExportJob::run()
{
    try {
        DBConnection connection;
        connection.open(m_databasePath);
        THTMLExport exporter(connection, m_folder, m_volumeID);
        if (!m_pageFileName.isEmpty())
            exporter.setDefaultFileName(m_pageFileName);
        // An empty opener replaces the exporter's default of openPageInBrowser.
        exporter.setOpener({});
        exporter.setConfirm([this](const JobQuestion& question) { return ask(question); });
        exporter.setProgress([this](int written) {
            m_pages = written;
            return !cancelled();
        });
        m_outcome.written = exporter.Execute();
        // Cancellation is reported when the exporter stopped itself or when the job was cancelled
        // after Execute returned.
        m_outcome.cancelled = exporter.cancelled() || cancelled();
        m_outcome.topPage = exporter.topPagePath();
        m_outcome.pages = exporter.pageCount();
    } catch (const std::exception& error) {
        m_outcome.error = errorText(error);
    }
}

ExportOutcome ExportJob::finish()
{
    wait();
    return m_outcome;
}
