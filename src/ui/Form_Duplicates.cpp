/*
 * A top-level window that finds duplicate files in the catalogue database and lists them as a tree
 * of groups and files. Find builds a DuplicateQuery from the volume and minimum-size filters,
 * starts a DuplicatesJob and shows the busy state. The job's ended signal leads to findEndedHere,
 * which takes the outcome, fills the DuplicatesModel, opens groups and writes a summary or a hint
 * over the list. Find and closing first drop any search still running, so only one exists at a
 * time. On file rows, the popup, Enter and a double-click reach the showInCatalogue and
 * showProperties callbacks when they are set.
 */
#include "ui/Form_Duplicates.h"

#include "model/DisplayText.h"
#include "search/DuplicatesJob.h"
#include "ui/DialogKit.h"
#include "ui/DuplicatesModel.h"
#include "ui/ListHint.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace
{

// The minimum size's units and their bytes.
const struct {
    // The text shown in the unit combo.
    const char* caption;
    // Stored as the combo item's data and multiplied by the spin box value in query().
    qint64 bytes;
} kSizeUnits[] = {{"KB", qint64(1) << 10}, {"MB", qint64(1) << 20}, {"GB", qint64(1) << 30}};

// Groups whose files show at once. Beyond this many the first groups, the largest waste,
// open and the rest open when clicked, so that a catalogue with very many groups still
// lists them at once.
constexpr int kGroupsOpenedAtOnce = 2000;
constexpr int kGroupsOpenedOfMany = 100;

// The singular is spelled out; any other count goes through numberText with no decimals, so 3
// gives "3 groups".
QString groupCountText(size_t groups)
{
    return groups == 1 ? QStringLiteral("1 group")
                       : QStringLiteral("%1 groups").arg(numberText(double(groups), 0));
}

} // namespace

TfrmDuplicates::TfrmDuplicates(const QString& databasePath, QWidget* parent)
    : QWidget(parent, Qt::Window), m_databasePath(databasePath)
{
    setWindowTitle(QStringLiteral("Find Duplicates"));
    setAccessibleName(windowTitle());
    m_model = new DuplicatesModel(this);

    m_ui.lvwGroups = new QTreeView(this);
    m_ui.lvwGroups->setAccessibleName(QStringLiteral("Duplicates"));
    m_ui.lvwGroups->setModel(m_model);
    m_ui.lvwGroups->setUniformRowHeights(true);
    m_ui.lvwGroups->setAllColumnsShowFocus(true);
    m_ui.lvwGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui.lvwGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ui.lvwGroups->setTextElideMode(Qt::ElideMiddle);
    m_ui.lvwGroups->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter on the view handles Enter and the popup keys on file rows; see eventFilter.
    m_ui.lvwGroups->installEventFilter(this);
    QHeaderView* header = m_ui.lvwGroups->header();
    header->setStretchLastSection(true);
    // The widths follow DuplicatesModel's column order; the last column also stretches to fill the
    // view.
    const int widths[DuplicatesModel::ColumnCount] = {240, 90, 60, 90, 150, 300};
    for (int column = 0; column < DuplicatesModel::ColumnCount; ++column)
        m_ui.lvwGroups->setColumnWidth(column, widths[column]);
    // The hint overlays the list to show empty, no-digest and error messages.
    m_hint = new ListHint(m_ui.lvwGroups);

    m_ui.FilePopMenu = new QMenu(this);
    m_ui.FilePopMenu->setObjectName(QStringLiteral("FilePopMenu"));
    m_ui.miShowInCatalogue = m_ui.FilePopMenu->addAction(QStringLiteral("&Show in Catalogue"));
    m_ui.FilePopMenu->addSeparator();
    m_ui.miProperties = m_ui.FilePopMenu->addAction(QStringLiteral("P&roperties"));
    connect(m_ui.miShowInCatalogue, &QAction::triggered, this,
            [this] { showCurrentInCatalogue(); });
    connect(m_ui.miProperties, &QAction::triggered, this, [this] {
        if (const DuplicateFile* file = currentFile(); file && showProperties)
            showProperties(file->fileID);
    });
    connect(m_ui.lvwGroups, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_ui.lvwGroups->indexAt(at);
        if (!m_model->fileAt(index))
            return; // a group row has no popup of its own
        m_ui.lvwGroups->setCurrentIndex(index);
        m_ui.FilePopMenu->popup(m_ui.lvwGroups->viewport()->mapToGlobal(at));
    });
    connect(m_ui.lvwGroups, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) {
                if (m_model->fileAt(index))
                    showCurrentInCatalogue();
            });

    m_ui.lblSummary = new QLabel(this);
    m_ui.lblSummary->setAccessibleName(QStringLiteral("Summary"));
    m_ui.lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildFilters());
    layout->addWidget(m_ui.lvwGroups, 1);
    layout->addWidget(m_ui.lblSummary);
    resize(1000, 560);
    // Progress and Cancel stay hidden until the first search.
    showBusy(false);
}

TfrmDuplicates::~TfrmDuplicates() = default;

QWidget* TfrmDuplicates::buildFilters()
{
    auto* filters = new QWidget(this);
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);

    m_ui.cboVolumn = new QComboBox(filters);
    m_ui.cboVolumn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ui.cboVolumn->setMinimumContentsLength(24);
    m_ui.edtMinSize = new ClampingSpinBox(filters);
    // The largest value in GB is 9,999,999 × 2^30, about 1.07e16 bytes, which still fits in qint64
    // in query().
    m_ui.edtMinSize->setRange(0, 9999999);
    m_ui.cboSizeUnit = new QComboBox(filters);
    m_ui.cboSizeUnit->setAccessibleName(QStringLiteral("Unit"));
    for (const auto& unit : kSizeUnits)
        m_ui.cboSizeUnit->addItem(QLatin1String(unit.caption), unit.bytes);
    m_ui.btnFind = new QPushButton(QStringLiteral("&Find"), filters);
    m_ui.btnFind->setDefault(true);
    m_ui.btnFind->setAutoDefault(true);
    m_ui.prgBusy = new QProgressBar(filters);
    m_ui.prgBusy->setAccessibleName(QStringLiteral("Comparing"));
    m_ui.prgBusy->setRange(0, 0); // busy: a query gives no steps to count
    m_ui.prgBusy->setTextVisible(false);
    m_ui.prgBusy->setMaximumWidth(160);
    m_ui.btnCancel = new QPushButton(QStringLiteral("Cancel"), filters);

    row->addWidget(dialogkit::caption(QStringLiteral("&Volume:"), m_ui.cboVolumn, filters));
    row->addWidget(m_ui.cboVolumn);
    row->addSpacing(12);
    row->addWidget(dialogkit::caption(QStringLiteral("&Minimum size:"), m_ui.edtMinSize, filters));
    row->addWidget(m_ui.edtMinSize);
    row->addWidget(m_ui.cboSizeUnit);
    row->addSpacing(12);
    row->addWidget(m_ui.btnFind);
    row->addStretch(1);
    row->addWidget(m_ui.prgBusy);
    row->addWidget(m_ui.btnCancel);

    // The "All volumes" item carries ID 0, which query passes on as the volume. setVolumes always
    // keeps this first item.
    m_ui.cboVolumn->addItem(QStringLiteral("All volumes"), qint64(0));
    connect(m_ui.btnFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(m_ui.btnCancel, &QPushButton::clicked, this, [this] { cancelFind(); });
    // Picking another volume shows its duplicates at once; a size is confirmed with Enter.
    connect(m_ui.cboVolumn, qOverload<int>(&QComboBox::activated), this, [this] { Find(); });
    connect(m_ui.cboSizeUnit, qOverload<int>(&QComboBox::activated), this, [this] { Find(); });
    // Enter in the size box starts a search; see eventFilter.
    m_ui.edtMinSize->installEventFilter(this);
    return filters;
}

void TfrmDuplicates::setVolumes(const std::vector<VolumeChoice>& volumes)
{
    // The chosen volume is kept by ID across refills. If it is no longer listed, the choice falls
    // back to "All volumes".
    const qint64 selected = m_ui.cboVolumn->currentData().toLongLong();
    while (m_ui.cboVolumn->count() > 1)
        m_ui.cboVolumn->removeItem(1);
    for (const auto& [id, name] : volumes)
        m_ui.cboVolumn->addItem(dialogkit::volumnIcon(), name, id);
    const int at = m_ui.cboVolumn->findData(selected);
    m_ui.cboVolumn->setCurrentIndex(at < 0 ? 0 : at);
}

DuplicateQuery TfrmDuplicates::query() const
{
    DuplicateQuery query;
    query.volumnID = m_ui.cboVolumn->currentData().toLongLong();
    const qint64 unit = m_ui.cboSizeUnit->currentData().toLongLong();
    // Files of 0 bytes are all alike and never duplicates of anything worth finding.
    query.minSize = qMax<qint64>(1, qint64(m_ui.edtMinSize->clampedValue()) * unit);
    return query;
}

void TfrmDuplicates::Find()
{
    m_job.reset(); // a search still running is cancelled and joined
    // Old results are removed before the new job starts, so groups from the previous filters are
    // not shown while comparing.
    m_model->clear();
    m_hint->hide();
    m_job = std::make_unique<DuplicatesJob>(m_databasePath, query());
    connect(m_job.get(), &Job::ended, this, [this] { findEndedHere(); });
    showBusy(true);
    m_ui.lblSummary->setText(QStringLiteral("Comparing the catalogue's files..."));
    // The job starts only after ended is connected, so its end cannot be missed.
    m_job->start();
}

void TfrmDuplicates::cancelFind()
{
    if (m_job && m_job->isRunning()) {
        m_job->cancel();
        // The button is disabled so a second click does nothing while the job winds down. The busy
        // bar stays until findEndedHere.
        m_ui.btnCancel->setEnabled(false);
    }
}

bool TfrmDuplicates::isFinding() const
{
    // Until the outcome is shown: the job's thread can end before its end is handled here.
    return m_job != nullptr;
}

void TfrmDuplicates::findEndedHere()
{
    DuplicatesOutcome outcome = m_job->finish();
    // The job is cleared before findEnded is sent, so listeners already see isFinding() as false.
    m_job.reset();
    showBusy(false);
    m_model->setGroups(std::move(outcome.groups));
    expandGroups();
    // The groups the outcome carried are listed whatever the text says, including after a cancel.
    showOutcomeText(outcome.cancelled, outcome.noDigests, outcome.error);
    if (m_model->rowCount() > 0) {
        m_ui.lvwGroups->setCurrentIndex(m_model->index(0, 0));
        m_ui.lvwGroups->scrollToTop();
    }
    Q_EMIT findEnded();
}

void TfrmDuplicates::expandGroups()
{
    const int groups = m_model->rowCount();
    // For example, 1,500 groups all open, while 2,001 groups open only the first 100.
    const int opened = groups <= kGroupsOpenedAtOnce ? groups : kGroupsOpenedOfMany;
    for (int row = 0; row < opened; ++row)
        m_ui.lvwGroups->expand(m_model->index(row, 0));
}

void TfrmDuplicates::showOutcomeText(bool cancelled, bool noDigests, const QString& error)
{
    const size_t groups = m_model->groups().size();
    // The error takes priority, then a cancel, then the lack of digests. Only a complete,
    // error-free search with groups gets the count-and-waste summary.
    if (!error.isEmpty()) {
        m_ui.lblSummary->clear();
        m_hint->showHint(QStringLiteral("The duplicates could not be found:\n%1").arg(error));
    } else if (cancelled) {
        m_ui.lblSummary->setText(QStringLiteral("Cancelled."));
    } else if (noDigests) {
        m_ui.lblSummary->clear();
        m_hint->showHint(QStringLiteral(
            "No duplicates: this catalogue keeps no content digests yet.\nUpdate its volumes "
            "(Edit, Update Volumn) to compare their files."));
    } else if (groups == 0) {
        m_ui.lblSummary->clear();
        m_hint->showHint(QStringLiteral("No duplicates found."));
    } else {
        m_ui.lblSummary->setText(
            QStringLiteral("%1, %2 wasted")
                .arg(groupCountText(groups), DuplicatesModel::sizeText(m_model->totalWaste())));
    }
}

void TfrmDuplicates::showBusy(bool busy)
{
    m_ui.prgBusy->setVisible(busy);
    m_ui.btnCancel->setVisible(busy);
    m_ui.btnCancel->setEnabled(busy);
}

const DuplicateFile* TfrmDuplicates::currentFile() const
{
    return m_model->fileAt(m_ui.lvwGroups->currentIndex());
}

void TfrmDuplicates::showCurrentInCatalogue()
{
    if (const DuplicateFile* file = currentFile(); file && showInCatalogue)
        showInCatalogue(*file);
}

bool TfrmDuplicates::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.edtMinSize && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is consumed so the Enter that started the search is not handled a second time
        // elsewhere.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Find();
            return true;
        }
    }
    if (watched == m_ui.lvwGroups && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain Enter on a file row is taken. With modifiers, or on a group row, the key goes
        // to the view as usual.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           key->modifiers() == Qt::NoModifier;
        if (enter && currentFile()) {
            showCurrentInCatalogue();
            return true;
        }
        const bool popup = (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
                           (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (popup && currentFile()) {
            // A key has no mouse position, so the popup opens just below the current row, 16 px in
            // from its left edge.
            const QRect row = m_ui.lvwGroups->visualRect(m_ui.lvwGroups->currentIndex());
            m_ui.FilePopMenu->popup(
                m_ui.lvwGroups->viewport()->mapToGlobal(row.bottomLeft() + QPoint(16, 0)));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmDuplicates::closeEvent(QCloseEvent* event)
{
    // A comparison nobody will see is not left running.
    m_job.reset();
    // Hides the busy bar and Cancel, since findEndedHere will not run for the job that was just
    // dropped.
    showBusy(false);
    QWidget::closeEvent(event);
}
