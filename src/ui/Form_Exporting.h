#pragma once

#include "export/ExportJob.h"

#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <memory>

// The modal progress dialog of an HTML export: a busy bar, the pages written so far and
// Cancel, while the export runs as a job; the window keeps painting. When the job stops at
// its question (the volume's folder exists already) a box asks it over the dialog, and the
// answer resumes the job. Cancel (or Escape) cancels the job, a question included; the dialog
// stays, saying "Stopping...", until the job has ended, and closes then.
//
// Threads: the dialog and its job live on the GUI thread, which never waits on the job: the
// job's question and its end arrive as signals.
class TfrmExporting : public QProgressDialog
{
    Q_OBJECT
public:
    TfrmExporting(std::unique_ptr<ExportJob> job, QWidget* parent = nullptr);
    ~TfrmExporting() override;

    ExportOutcome outcome() const { return m_outcome; }
    // The box asking the job's question while it is open.
    QMessageBox* questionBox() const { return m_question; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void askQuestion();
    void jobEnded();

    std::unique_ptr<ExportJob> m_job;
    QTimer m_refresh;
    QPointer<QMessageBox> m_question;
    bool m_started = false;
    bool m_ended = false;
    ExportOutcome m_outcome;
};

// Exports a volume into `folder` under the progress dialog and returns what came of it.
// Opens nothing.
ExportOutcome runExportWithProgress(const QString& databasePath, qint64 volumeID,
                                    const QString& folder, const QString& pageFileName,
                                    QWidget* parent);
