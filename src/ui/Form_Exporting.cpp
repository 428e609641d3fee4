#include "ui/Form_Exporting.h"

#include "app/DataProvider.h"
#include "app/PixloreError.h"
#include "export/Manage_HTMLExport.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace
{

ExportOutcome exportOnWorker(const QString& databasePath, qint64 volumeID, const QString& folder,
                             const QString& pageFileName, std::atomic<int>& pages,
                             const std::atomic<bool>& cancel)
{
    ExportOutcome outcome;
    try {
        DBConnection connection;
        connection.open(databasePath);
        THTMLExport exporter(connection, folder, volumeID);
        if (!pageFileName.isEmpty())
            exporter.setDefaultFileName(pageFileName);
        exporter.setOpener({});
        exporter.setProgress([&](int written) {
            pages = written;
            return !cancel;
        });
        outcome.written = exporter.Execute();
        outcome.cancelled = exporter.cancelled();
        outcome.topPage = exporter.topPagePath();
        outcome.pages = exporter.pageCount();
    } catch (const std::exception& error) {
        outcome.error = errorText(error);
    }
    return outcome;
}

} // namespace

ExportOutcome RunExportWithProgress(const QString& databasePath, qint64 volumeID,
                                    const QString& folder, const QString& pageFileName,
                                    QWidget* parent)
{
    std::atomic<int> pages{0};
    std::atomic<bool> cancel{false};

    QProgressDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Export to HTML File"));
    dialog.setLabelText(QStringLiteral("Exporting..."));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    dialog.setAccessibleName(QStringLiteral("Export to HTML File"));
    dialog.setRange(0, 0); // a busy bar: the number of pages is not known in advance
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        cancel = true;
        dialog.setLabelText(QStringLiteral("Stopping..."));
        dialog.show(); // stays up until the worker has stopped
    });

    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &dialog, [&] {
        if (!cancel)
            dialog.setLabelText(QStringLiteral("%1 pages written").arg(pages.load()));
    });
    ticker.start(100);

    QEventLoop loop;
    QFutureWatcher<ExportOutcome> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&] {
        return exportOnWorker(databasePath, volumeID, folder, pageFileName, pages, cancel);
    }));
    dialog.show();
    // The worker may ask a question through the message sink, which the GUI thread answers
    // from this loop: the GUI thread never blocks on the worker.
    if (!watcher.isFinished())
        loop.exec();
    ticker.stop();
    return watcher.result();
}
