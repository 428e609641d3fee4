#pragma once

#include "model/DigestStore.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ClampingSpinBox;
class DuplicatesJob;
class DuplicatesModel;
class ListHint;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeView;

// The Find Duplicates window: the groups of files with the same content across and within
// volumes, largest waste first, each with its files and where they lie. Filters: one volume
// or all, and a minimum size. The catalogue is compared off the window's thread on a
// connection of its own (see DuplicatesJob) while a busy bar and Cancel show; the window
// stays usable meanwhile. A file row's popup, a double click or Enter shows the file in the
// catalogue.
class TfrmDuplicates : public QWidget
{
    Q_OBJECT
public:
    struct Ui {
        QComboBox* cboVolumn;
        ClampingSpinBox* edtMinSize;
        QComboBox* cboSizeUnit;
        QPushButton* btnFind;
        QProgressBar* prgBusy;
        QPushButton* btnCancel;
        QLabel* lblSummary;
        QTreeView* lvwGroups;
        QMenu* FilePopMenu;
        QAction* miShowInCatalogue;
        QAction* miProperties;
    };
    // A volume the filter offers: its key and name.
    using VolumeChoice = std::pair<qint64, QString>;

    // Compares the catalogue at `databasePath`.
    explicit TfrmDuplicates(const QString& databasePath, QWidget* parent = nullptr);
    ~TfrmDuplicates() override;

    // The volumes to offer beside "All volumes", kept selected by key where it still is.
    void setVolumes(const std::vector<VolumeChoice>& volumes);
    // Starts a search with the filters set (a running one is cancelled first).
    void Find();
    // Asks a running search to stop; the list stays empty.
    void cancelFind();
    bool isFinding() const;
    // The filters as the store takes them.
    DuplicateQuery query() const;

    const Ui& ui() const { return m_ui; }
    DuplicatesModel* model() const { return m_model; }
    ListHint* hint() const { return m_hint; }

    // Takes the user to a file in the catalogue (the main window's Show in Catalogue).
    std::function<void(const DuplicateFile& file)> showInCatalogue;
    // Shows a file's dialog by its key.
    std::function<void(qint64 fileID)> showProperties;

Q_SIGNALS:
    // A search has ended (found, empty, cancelled or failed) and the window shows it.
    void findEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildFilters();
    void findEndedHere();
    void showBusy(bool busy);
    void showOutcomeText(bool cancelled, bool noDigests, const QString& error);
    const DuplicateFile* currentFile() const;
    void showCurrentInCatalogue();
    void expandGroups();

    Ui m_ui;
    const QString m_databasePath;
    DuplicatesModel* m_model;
    ListHint* m_hint;
    std::unique_ptr<DuplicatesJob> m_job;
};
