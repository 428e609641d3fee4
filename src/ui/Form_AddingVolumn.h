#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

class BusyIndicator;
class ElidedLabel;
class QLabel;
class QPushButton;
class TPixlorePreferences;
class TVolumn;
class VolumeJob;
struct ScanSettings;
struct UpdateVolumeResult;

// How adding a volume through the progress dialog ended.
enum class AddVolumnOutcome {
    Added,      // the volume is stored with what the walk found (also after a failed write)
    Cancelled,  // the user cancelled: the volume's rows are gone, the object must be dropped
    NotStarted, // the volume's row could not be stored (the database layer has said why)
};

// The modal progress dialog of a scan: the volume's path, the entry being examined, the
// folder, file and error counters, a busy animation and Cancel. The walk runs on a worker
// thread; this dialog only polls its counters, so the window keeps repainting and answering.
// Cancel (or Escape) asks the walk to stop; the dialog closes once the walk has unwound.
//
// Threads: the dialog and its job live on the GUI thread (the job's owner, see VolumeJob).
// It reads the walk's counters through the job's progress(), and takes the result with
// finishJob once the job has ended; the volume is not touched until then.
class TfrmAddingVolumn : public QDialog
{
    Q_OBJECT
public:
    struct Ui {
        ElidedLabel* lblVolumn;
        BusyIndicator* Animate1;
        ElidedLabel* txtStatus;
        QLabel* txtFolders;
        QLabel* txtFiles;
        QLabel* txtErrors;
        QPushButton* btnCancel;
    };

    // A walk the dialog runs: its caption, the path it shows, how its job is made (with the
    // preferences' scan settings), and what is done on the GUI thread once it has ended
    // (returns whether it was cancelled; sets the error to show).
    struct Walk {
        QString caption;
        QString path;
        std::function<std::unique_ptr<VolumeJob>(const ScanSettings&)> makeJob;
        std::function<bool(VolumeJob& job, QString& error)> finishJob;
    };

    // Adding `volumn` ("Adding Volumn").
    TfrmAddingVolumn(TVolumn& volumn, const TPixlorePreferences& preferences,
                     QWidget* parent = nullptr);
    TfrmAddingVolumn(Walk walk, const TPixlorePreferences& preferences, QWidget* parent = nullptr);
    ~TfrmAddingVolumn() override;

    const Ui& ui() const { return m_ui; }
    AddVolumnOutcome outcome() const { return m_outcome; }
    // Why the walk did not start, when its job said (already shown); "" otherwise.
    QString startError() const { return m_startError; }
    // How often the counters are refreshed while the walk runs.
    static constexpr int kRefreshMs = 50;

public Q_SLOTS:
    // Asks a running walk to stop; the dialog stays until it has.
    void reject() override;

Q_SIGNALS:
    // The worker has ended its walk (before a cancelled volume is removed).
    void walkStopped();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RunScan();
    void UpdateProgress();
    void btnCancelClick();
    void walkEnded();

    Ui m_ui;
    Walk m_walk;
    const TPixlorePreferences& m_preferences;
    std::unique_ptr<VolumeJob> m_job;
    QTimer m_refresh;
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelRequested = false;
    AddVolumnOutcome m_outcome = AddVolumnOutcome::NotStarted;
    QString m_startError;
};

// A small turning wheel of dots, shown while the walk runs.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

// Stores the new volume, walks its path under the progress dialog and reports the outcome.
// The volume's Path, name, category and description must be set.
AddVolumnOutcome ShowAddingVolumn(TVolumn& volumn, const TPixlorePreferences& preferences,
                                  QWidget* parent);

// Updates a catalogued volume under the progress dialog ("Updating Volumn"), walked at `path`
// (empty: its stored path). When it went through, the volume object has been read again and
// the summary "N added, M changed, K removed, U unchanged" is shown; a failure is shown
// and leaves the volume as it was.
UpdateVolumeResult showUpdatingVolumn(TVolumn& volumn, const QString& path,
                                      const TPixlorePreferences& preferences, QWidget* parent);
