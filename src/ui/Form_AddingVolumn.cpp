/*
 * Runs a volume walk, adding or updating, on a worker job under a modal progress dialog. A Walk
 * bundles the caption, the path to show, a factory for the job and a finishing step. The dialog
 * starts the job once it is shown and copies the job's progress into the labels every kRefreshMs.
 * When the job's ended signal arrives, it runs the finishing step, records the outcome and closes.
 * While the walk runs, Cancel, Escape and closing the window only ask the job to stop.
 * ShowAddingVolumn and showUpdatingVolumn build the two kinds of Walk and return what each
 * produced.
 */
#include "ui/Form_AddingVolumn.h"

#include "app/FileNames.h"
#include "app/Messages.h"
#include "app/Preferences.h"
#include "cataloguing/AddVolume.h"
#include "cataloguing/UpdateVolume.h"
#include "model/Manage_Objects.h"
#include "ui/DialogKit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace
{

QLabel* boldCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Each counter starts at "0" and reserves the width of seven digits, so counts up to 9,999,999 do
// not make the row shift as they grow.
QLabel* counter(const QString& name, QWidget* parent)
{
    QLabel* label = dialogkit::valueLabel(name, parent);
    label->setText(QStringLiteral("0"));
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    return label;
}

} // namespace

// Every 90 ms the timer moves the brightest dot one of twelve places and repaints, so one full
// turn takes 1.08 s.
BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(48, 48);
    setAccessibleName(QStringLiteral("Searching"));
    m_timer.setInterval(90);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void BusyIndicator::start()
{
    m_timer.start();
    update();
}

void BusyIndicator::stop()
{
    m_timer.stop();
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor color = palette().color(QPalette::Highlight);
    // Half a pixel is added so the wheel sits at the true middle: rect().center() of the 48-pixel
    // square is (23, 23), and the centre used is (23.5, 23.5).
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    for (int i = 0; i < 12; ++i) {
        // The dot at the current step is the brightest; the others fade behind it.
        const int age = (m_step - i + 12) % 12;
        QColor dot = color;
        // While running, alpha drops by 1/13 per step behind the current dot: age 0 gives 1.0 and
        // age 11 about 0.15, so no dot vanishes. When stopped, every dot is drawn at 0.25.
        dot.setAlphaF(isRunning() ? 1.0 - age / 13.0 : 0.25);
        painter.setBrush(dot);
        // The dots are 30° apart. Because y grows downwards, dot 0 sits straight above the centre
        // and later dots go clockwise. Each dot is 17 px out and 3.5 px in radius.
        const double angle = i * M_PI / 6.0;
        const QPointF at = centre + QPointF(std::sin(angle), -std::cos(angle)) * 17.0;
        painter.drawEllipse(at, 3.5, 3.5);
    }
}

// Delegates to the Walk constructor. Both lambdas hold the volume by reference, so the volume must
// outlive the dialog.
TfrmAddingVolumn::TfrmAddingVolumn(TVolumn& volumn, const TPixlorePreferences& preferences,
                                   QWidget* parent)
    : TfrmAddingVolumn(
          Walk{QStringLiteral("Adding Volumn"), volumn.Path,
               [&volumn](const ScanSettings& settings) {
                   return std::make_unique<AddVolumeJob>(volumn.connection(), volumn, settings);
               },
               [](VolumeJob& job, QString& error) {
                   // A scan that ended early has left no volume: like a cancel, with the
                   // error shown.
                   const AddVolumeResult result = static_cast<AddVolumeJob&>(job).finish();
                   error = result.error;
                   return result.discarded;
               }},
          preferences, parent)
{
}

// The window flags give a title bar without the usual close and system buttons where the platform
// honours the hint. m_preferences is kept by reference and must outlive the dialog.
TfrmAddingVolumn::TfrmAddingVolumn(Walk walk, const TPixlorePreferences& preferences,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_walk(std::move(walk)), m_preferences(preferences)
{
    setWindowTitle(m_walk.caption);
    setModal(true);

    m_ui.Animate1 = new BusyIndicator(this);
    m_ui.lblVolumn = dialogkit::elidedValueLabel(QStringLiteral("Volumn"), this);
    m_ui.txtStatus = dialogkit::elidedValueLabel(QStringLiteral("Examining"), this);
    m_ui.txtFolders = counter(QStringLiteral("Folders"), this);
    m_ui.txtFiles = counter(QStringLiteral("Files"), this);
    m_ui.txtErrors = counter(QStringLiteral("Errors"), this);
    m_ui.btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_ui.btnCancel->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_ui.Animate1, 0, Qt::AlignTop);
    auto* volumnRow = new QHBoxLayout;
    volumnRow->addWidget(boldCaption(QStringLiteral("Volumn:"), this));
    volumnRow->addWidget(m_ui.lblVolumn, 1);
    top->addLayout(volumnRow, 1);

    auto* counters = new QHBoxLayout;
    counters->addWidget(boldCaption(QStringLiteral("Folders:"), this));
    counters->addWidget(m_ui.txtFolders);
    counters->addWidget(boldCaption(QStringLiteral("Files:"), this));
    counters->addWidget(m_ui.txtFiles);
    counters->addWidget(boldCaption(QStringLiteral("Errors:"), this));
    counters->addWidget(m_ui.txtErrors);
    counters->addStretch(1);
    counters->addWidget(m_ui.btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_ui.txtStatus);
    layout->addLayout(counters);
    setFixedWidth(460);
    // The width is fixed first and the height then taken from the layout's hint, so the dialog
    // cannot be resized.
    setFixedHeight(sizeHint().height());

    // The volume's path as it was chosen, shortened for the label; the label elides
    // further in the middle should the shortened text still not fit.
    m_ui.lblVolumn->setFullText(shortVolumePathText(fileNameText(m_walk.path)));

    connect(m_ui.btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { UpdateProgress(); });
}

TfrmAddingVolumn::~TfrmAddingVolumn() = default;

void TfrmAddingVolumn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent comes again after every hide and show, for example after a minimise, but the job
    // must be made and started only once.
    if (m_started)
        return;
    m_started = true;
    // Starts the walk once the dialog is on screen.
    QTimer::singleShot(0, this, [this] { RunScan(); });
}

void TfrmAddingVolumn::RunScan()
{
    // The scan settings are read from the preferences at the moment the walk starts, not when the
    // dialog was built.
    m_job = m_walk.makeJob(ScanSettings::fromPreferences(m_preferences));
    connect(m_job.get(), &Job::ended, this, [this] { walkEnded(); });
    // On a failed start the error is shown only when the job gave one. m_finished is set so that a
    // later Escape or close passes straight through. The base reject is called to close without
    // turning this into a cancel request.
    if (!m_job->start()) {
        m_startError = m_job->startError();
        if (!m_startError.isEmpty())
            ShowError(m_startError);
        m_finished = true;
        m_outcome = AddVolumnOutcome::NotStarted;
        QDialog::reject();
        return;
    }
    // A Cancel pressed between showing and this deferred start found no job to stop; the request
    // was kept and is passed on now.
    if (m_cancelRequested)
        m_job->cancel();
    m_ui.Animate1->start();
    m_refresh.start();
}

void TfrmAddingVolumn::UpdateProgress()
{
    // Nothing is shown until a job exists.
    if (!m_job)
        return;
    const ScanProgress progress = m_job->progress();
    m_ui.txtStatus->setFullText(shortStatusPathText(progress.path));
    m_ui.txtFolders->setText(QString::number(progress.folders));
    m_ui.txtFiles->setText(QString::number(progress.files));
    m_ui.txtErrors->setText(QString::number(progress.errors));
}

void TfrmAddingVolumn::btnCancelClick()
{
    // Once the walk has ended, cancelling has no meaning. Disabling the button shows the request
    // was taken and keeps repeated clicks from doing anything more.
    if (m_finished)
        return;
    m_cancelRequested = true;
    if (m_job)
        m_job->cancel();
    m_ui.btnCancel->setEnabled(false);
}

void TfrmAddingVolumn::walkEnded()
{
    // The worker has ended, so finishing here never waits on it.
    m_refresh.stop();
    m_ui.btnCancel->setEnabled(false);
    // The refresh timer's last tick may be up to 50 ms old, so the counters are read once more to
    // show the walk's final numbers.
    UpdateProgress();
    // The signal is sent before finishJob runs, so listeners hear of the stop before the finishing
    // step acts on the volume.
    Q_EMIT walkStopped();
    QString error;
    const bool cancelled = m_walk.finishJob(*m_job, error);
    m_ui.Animate1->stop();
    m_finished = true;
    // Whether the walk counts as cancelled is decided only by the Walk's finishing step; for an
    // add, an early-ended scan also counts as cancelled.
    m_outcome = cancelled ? AddVolumnOutcome::Cancelled : AddVolumnOutcome::Added;
    if (!error.isEmpty())
        ShowError(error);
    accept();
}

// Escape ends up here. While the walk runs it becomes a cancel request, and the dialog closes only
// through walkEnded.
void TfrmAddingVolumn::reject()
{
    if (m_finished)
        QDialog::reject();
    else
        btnCancelClick();
}

void TfrmAddingVolumn::closeEvent(QCloseEvent* event)
{
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    btnCancelClick();
    // Ignoring the event keeps the window open until the walk has unwound and walkEnded accepts
    // it.
    event->ignore();
}

AddVolumnOutcome ShowAddingVolumn(TVolumn& volumn, const TPixlorePreferences& preferences,
                                  QWidget* parent)
{
    TfrmAddingVolumn dialog(volumn, preferences, parent);
    dialog.exec();
    return dialog.outcome();
}

// result is filled by the finishing lambda, which captures it by reference. An empty path is
// passed on to the job unchanged, while the dialog shows the stored path instead.
UpdateVolumeResult showUpdatingVolumn(TVolumn& volumn, const QString& path,
                                      const TPixlorePreferences& preferences, QWidget* parent)
{
    UpdateVolumeResult result;
    TfrmAddingVolumn dialog(
        TfrmAddingVolumn::Walk{QStringLiteral("Updating Volumn"),
                               path.isEmpty() ? volumn.Path : path,
                               [&](const ScanSettings& settings) {
                                   return std::make_unique<UpdateVolumeJob>(
                                       volumn.connection(), volumn.ID, path, settings);
                               },
                               [&](VolumeJob& job, QString& error) {
                                   result = static_cast<UpdateVolumeJob&>(job).finish(&volumn);
                                   error = result.error;
                                   return result.cancelled;
                               }},
        preferences, parent);
    dialog.exec();
    // When the job never started, the finishing lambda never ran, so result.error has to come from
    // the dialog. If the job gave no reason, a "no volume" message is built and shown here.
    if (dialog.outcome() == AddVolumnOutcome::NotStarted) {
        // The dialog has shown why, when the job said (another desktop works on the volume).
        result.error = dialog.startError();
        if (result.error.isEmpty()) {
            result.error = QStringLiteral("There is no volume %1.").arg(volumn.Name);
            ShowError(result.error);
        }
    } else if (!result.cancelled && result.error.isEmpty()) {
        // The summary appears only for an update that was neither cancelled nor failed.
        ShowInfo(updateSummaryText(result.counts));
    }
    return result;
}
