#include "ui/Form_Exporting.h"

#include <QMessageBox>
#include <QTimer>

TfrmExporting::TfrmExporting(std::unique_ptr<ExportJob> job, QWidget* parent)
    : QProgressDialog(parent), m_job(std::move(job))
{
    setWindowTitle(QStringLiteral("Export to HTML File"));
    setLabelText(QStringLiteral("Exporting..."));
    setCancelButtonText(QStringLiteral("Cancel"));
    setAccessibleName(QStringLiteral("Export to HTML File"));
    setRange(0, 0); // a busy bar: the number of pages is not known in advance
    setWindowModality(Qt::WindowModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    // Cancel stops the job; the dialog itself stays until the job has ended. (The dialog
    // ties its own cancel(), which hides it, to canceled() by name.)
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    connect(this, &QProgressDialog::canceled, this, [this] { reject(); });
    connect(m_job.get(), &Job::questionAsked, this, [this] { askQuestion(); });
    connect(m_job.get(), &Job::ended, this, [this] { jobEnded(); });
    m_refresh.setInterval(100);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (!m_job->cancelled())
            setLabelText(QStringLiteral("%1 pages written").arg(m_job->pagesWritten()));
    });
}

TfrmExporting::~TfrmExporting() = default;

void TfrmExporting::showEvent(QShowEvent* event)
{
    QProgressDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_job->start();
    m_refresh.start();
}

void TfrmExporting::askQuestion()
{
    const std::optional<JobQuestion> question = m_job->pendingQuestion();
    if (!question || m_question)
        return;
    // Opened, not run: the GUI thread goes on serving the window, and the answer resumes
    // the job whenever it comes.
    m_question = new QMessageBox(QMessageBox::Question, question->caption, question->text,
                                 QMessageBox::Yes | QMessageBox::No, this);
    m_question->setDefaultButton(QMessageBox::No);
    m_question->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_question, &QMessageBox::finished, this,
            [this](int result) { m_job->answer(result == QMessageBox::Yes); });
    m_question->open();
}

void TfrmExporting::reject()
{
    if (m_ended) {
        QProgressDialog::reject();
        return;
    }
    m_job->cancel();
    if (m_question)
        m_question->close();
    setLabelText(QStringLiteral("Stopping..."));
}

void TfrmExporting::jobEnded()
{
    m_refresh.stop();
    m_ended = true;
    if (m_question)
        m_question->close();
    m_outcome = m_job->finish();
    accept();
}

ExportOutcome runExportWithProgress(const QString& databasePath, qint64 volumeID,
                                    const QString& folder, const QString& pageFileName,
                                    QWidget* parent)
{
    TfrmExporting dialog(std::make_unique<ExportJob>(databasePath, volumeID, folder, pageFileName),
                         parent);
    dialog.exec();
    return dialog.outcome();
}
