#pragma once

#include <QString>

class QWidget;

// What an HTML export run from the window came to.
struct ExportOutcome {
    bool written = false;   // the export finished
    bool cancelled = false; // Cancel stopped it; the pages written so far stay
    QString error;          // why it failed, when it did
    QString topPage;        // the volume's page, when written
    int pages = 0;
};

// Exports a volume into `folder` on a worker thread with a connection of its own, while a
// modal progress dialog counts the pages and offers Cancel; the window keeps painting. The
// question about an existing folder reaches the user through the message sink. Opens nothing.
//
// Threads: called on the GUI thread, which serves its events until the worker has ended
// (so the worker's question is answered meanwhile). The worker shares only the page count
// and the cancel flag with it, both atomic; the outcome crosses back as a value once the
// worker has ended.
ExportOutcome RunExportWithProgress(const QString& databasePath, qint64 volumeID,
                                    const QString& folder, const QString& pageFileName,
                                    QWidget* parent);
