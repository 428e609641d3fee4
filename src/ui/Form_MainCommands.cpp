// The main window's commands that act on the catalogue without a dialog of their own:
// Delete, Search, Export to HTML File, Help, Home Page, Restore Backup, the tree's popup and
// dragging categories and volumes in the tree.

#include "ui/Form_Main.h"

#include "app/AppDataDir.h"
#include "app/AppSession.h"
#include "app/Backup.h"
#include "app/Log.h"
#include "app/Manage_Utilities.h"
#include "app/Messages.h"
#include "app/PixloreError.h"
#include "app/ServerLocation.h"
#include "model/CatalogueStore.h"
#include "model/DisplayText.h"
#include "model/Manage_Objects.h"
#include "search/Manage_Search.h"
#include "search/NamePattern.h"
#include "ui/CatalogueTree.h"
#include "ui/CommandGuards.h"
#include "ui/ContentsModel.h"
#include "ui/DialogKit.h"
#include "ui/Form_Exporting.h"
#include "ui/Frame_Thumbnail.h"
#include "ui/ListHint.h"
#include "ui/SearchFactsFields.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTreeView>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace
{

// The messages for the Delete, Export and Help commands; %1 is filled with QString::arg, taking
// the category or volume name or the path of the help index.
constexpr const char* kNotEmpty = "Cannot delete a category when it is not empty.";
constexpr const char* kDeleteCategory = "Delete category - %1?";
constexpr const char* kDeleteVolumn = "Delete volumn - %1?";
constexpr const char* kConfirmDeletion = "Confirm Deletion";
constexpr const char* kExportFolderTitle = "Select a folder to store HTML files";
constexpr const char* kIntoOwnSubcategory =
    "A category cannot be moved into one of its own subcategories.";
constexpr const char* kNoHelp = "The help pages were not found beside the program.";
constexpr const char* kNoBrowserForHelp =
    "No web browser is set up to show the help. Its pages are at %1";

// Enter in a field of the Search page runs the search, as the page's default button would.
class SearchOnEnter : public QObject
{
public:
    // The action is only pointed at; the filter itself belongs to its Qt parent, which in
    // bindCommands is the window.
    SearchOnEnter(QAction* search, QObject* parent) : QObject(parent), m_search(search) {}

protected:
    // The filter consumes only a Return or Enter key press, and only while the Search action is
    // enabled: it triggers the action, and returning true keeps the key from the field. Every
    // other event goes to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_search->isEnabled()) {
                m_search->trigger();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* m_search;
};

} // namespace

// Connects each command of this part of the window to its handler, installs the Enter filter on
// the Search page fields and gives the catalogue tree its drop and rename callbacks.
void TfrmMain::bindCommands()
{
    setHandler(actions.Action_Delete, this, [this] { Action_DeleteExecute(); });
    setHandler(actions.Action_Search, this, [this] { Action_SearchExecute(); });
    setHandler(actions.Action_ExportToHTML, this, [this] { Action_ExportToHTMLExecute(); });
    setHandler(actions.Action_Help, this, [this] { Action_HelpExecute(); });
    setHandler(actions.miHomePage, this, [this] { miHomePageClick(); });
    setHandler(actions.Action_RestoreBackup, this, [this] { Action_RestoreBackupExecute(); });
    setHandler(actions.Action_Rename, this, [this] { startRename(TreeView->currentItem()); });
    connect(actions.RightPopMenu, &QMenu::aboutToShow, this, &TfrmMain::RightPopMenuPopup);
    // Whether a backup exists can change behind the window's back (the command line writes
    // one): the File menu looks again each time it opens.
    if (QMenu* file =
            menuBar()->actions().value(0) ? menuBar()->actions().front()->menu() : nullptr)
        connect(file, &QMenu::aboutToShow, this, &TfrmMain::updateRestoreEnabling);

    // One filter instance serves every field.
    auto* enter = new SearchOnEnter(actions.Action_Search, this);
    QList<QWidget*> fields{edtFileName, edtDescription, cboSizeOperand, edtSize,
                           cboSizeUnit, cboTimeOperand, FromDate,       ToDate};
    // The facts fields are appended from factsFields, so Enter runs the search from them too.
    fields << factsFields->fields();
    for (QWidget* field : fields)
        field->installEventFilter(enter);

    // The cast relies on TreeView being a CatalogueTree, which is the type that carries the
    // acceptsDrop, dropped and renamed callbacks and editCaption.
    auto* tree = static_cast<CatalogueTree*>(TreeView);
    // The read-only test comes first, so a read-only session refuses every drop whatever the nodes
    // are; TreeViewDragOver judges the rest.
    tree->acceptsDrop = [this](bool fromTree, const QTreeWidgetItem* dragged,
                               const QTreeWidgetItem* target) {
        return !m_session.isReadOnly() && TreeViewDragOver(fromTree, dragged, target);
    };
    // TreeViewDragDrop checks the drop again before it changes anything.
    tree->dropped = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        TreeViewDragDrop(dragged, target);
    };
    // The text arrives as typed; renameNode trims it.
    tree->renamed = [this](QTreeWidgetItem* node, const QString& typed) {
        renameNode(node, typed);
    };
}

// ---- renaming in place

void TfrmMain::startRename(QTreeWidgetItem* node)
{
    // A read-only session returns without opening an editor, as does any node that nodeKind does
    // not class as a category or a volume.
    const NodeKind kind = nodeKind(node);
    if (m_session.isReadOnly() || (kind != NodeKind::Category && kind != NodeKind::Volume))
        return;
    // Focus and scrolling come first, so the editor opens on a visible node of the focused tree.
    TreeView->setFocus();
    TreeView->scrollToItem(node);
    static_cast<CatalogueTree*>(TreeView)->editCaption(node);
}

void TfrmMain::renameNode(QTreeWidgetItem* node, const QString& typed)
{
    // For example, "  Holiday " becomes "Holiday"; blank text or a name equal to the current
    // caption returns without writing anything.
    const QString name = typed.trimmed();
    // The read-only test is repeated here because the tree's renamed callback reaches this method
    // without going through startRename.
    if (name.isEmpty() || name == node->text(0) || m_session.isReadOnly())
        return;
    bool saved = false;
    guarded([&] {
        if (nodeKind(node) == NodeKind::Category) {
            auto* category = static_cast<TCategory*>(nodeObject(node));
            // The old name is kept so the object returns to it when saving fails; the caption
            // changes only after a successful save, so the node and the object keep the same name.
            const QString oldName = category->Name;
            category->Name = name;
            // A category saves with Save(WriteErrors::Report), a volume with Store; either way, a
            // false result restores the old name.
            saved = category->Save(WriteErrors::Report);
            if (!saved)
                category->Name = oldName;
        } else if (nodeKind(node) == NodeKind::Volume) {
            auto* volumn = static_cast<TVolumn*>(nodeObject(node));
            const QString oldName = volumn->Name;
            volumn->Name = name;
            saved = volumn->Store();
            if (!saved)
                volumn->Name = oldName;
        }
    });
    // When the save fails or throws inside guarded, saved stays false and the caption is left as
    // it was.
    if (!saved)
        return;
    node->setText(0, name);
    nodeRenamed(node);
}

// ---- what the commands may do

void TfrmMain::updateCommandEnabling()
{
    // The enabling follows the current node. When the session is read-only, Export to HTML File is
    // the only command here that can still be enabled, and it needs a volume node.
    const NodeKind kind = nodeKind(TreeView->currentItem());
    const bool writable = !m_session.isReadOnly();
    actions.Action_NewCategory->setEnabled(writable);
    actions.Action_AddVolumn->setEnabled(writable);
    // The root and folders are not deleted.
    actions.Action_Delete->setEnabled(writable &&
                                      (kind == NodeKind::Category || kind == NodeKind::Volume));
    actions.Action_UpdateVolumn->setEnabled(writable && kind == NodeKind::Volume);
    actions.Action_Rename->setEnabled(writable &&
                                      (kind == NodeKind::Category || kind == NodeKind::Volume));
    // Exporting only reads the catalogue, so its enabling ignores the read-only state.
    actions.Action_ExportToHTML->setEnabled(kind == NodeKind::Volume);
}

QString TfrmMain::refusal(const QString& what) const
{
    // Gives an empty string when the catalogue is writable, otherwise the session's refusal text
    // for what was asked.
    return m_session.isReadOnly() ? m_session.readOnlyRefusal(what) : QString();
}

void TfrmMain::refuseChanges()
{
    // Each command that would change the catalogue stays disabled and says why.
    for (QAction* action :
         {actions.Action_NewCategory, actions.Action_AddVolumn, actions.Action_Delete,
          actions.Action_UpdateVolumn, actions.Action_Rename, actions.Action_RestoreBackup})
        markRefused(action, refusal(action->toolTip()));
    // Nothing is dragged in the tree: a drop would move a category or a volume.
    TreeView->setDragEnabled(false);
}

// ---- the tree's popup

void TfrmMain::RightPopMenuPopup()
{
    // The popup runs on aboutToShow, so its items match the node that is current at that moment.
    const QTreeWidgetItem* node = TreeView->currentItem();
    const NodeKind kind = nodeKind(node);
    const bool category = kind == NodeKind::Category;
    const bool volume = kind == NodeKind::Volume;
    // With no current node, New Category shows and Properties hides; a category node shows New
    // Category, Delete Category and Add Volumn; a volume node shows Delete Volumn, Export and
    // Update.
    actions.miNewCategory->setVisible(!node || category);
    actions.miDeleteCategory->setVisible(category);
    actions.miAddVolumn->setVisible(category);
    actions.miDeleteVolumn->setVisible(volume);
    actions.miExporttoHTMLFile->setVisible(volume);
    actions.miUpdateVolumn->setVisible(volume);
    actions.miProperties->setVisible(node != nullptr);
}

// ---- Delete

void TfrmMain::Action_DeleteExecute()
{
    // Delete acts on the current node and goes by its kind.
    QTreeWidgetItem* node = TreeView->currentItem();
    switch (nodeKind(node)) {
    case NodeKind::Category:
        deleteCategoryNode(node);
        break;
    case NodeKind::Volume:
        deleteVolumeNode(node);
        break;
    default:
        break; // the root and folders are not deleted
    }
}

void TfrmMain::deleteCategoryNode(QTreeWidgetItem* node)
{
    auto* category = static_cast<TCategory*>(nodeObject(node));
    // Only an empty category is deleted: any volume or subcategory stops the command before the
    // question is asked.
    if (category->VolumnCount() > 0 || !category->SubCategories.empty()) {
        ShowError(QLatin1String(kNotEmpty));
        return;
    }
    if (!ConfirmYesNo(QLatin1String(kDeleteCategory).arg(category->Name),
                      QLatin1String(kConfirmDeletion)))
        return;
    // The category is removed from storage first; then its node and, last, its entry in the
    // parent's list.
    guarded([&] { category->Delete(); });
    QTreeWidgetItem* parentNode = node->parent();
    // The parent node and the ID are read while the node and the category are still there, because
    // both are needed after the node is deleted.
    const qint64 id = category->ID;
    // The node goes before the object it points at.
    delete node;
    // A parent that is a category drops the ID from its subcategories; otherwise the category sat
    // under the root, and the catalogue drops it.
    if (nodeKind(parentNode) == NodeKind::Category)
        static_cast<TCategory*>(nodeObject(parentNode))->RemoveSubCategory(id);
    else
        Catalog->RemoveCategory(id);
}

void TfrmMain::deleteVolumeNode(QTreeWidgetItem* node)
{
    // Volumes need no emptiness test; the question alone guards the deletion.
    auto* volumn = static_cast<TVolumn*>(nodeObject(node));
    if (!ConfirmYesNo(QLatin1String(kDeleteVolumn).arg(volumn->Name),
                      QLatin1String(kConfirmDeletion)))
        return;
    // The list may be reading the volume's rows; it lets go of them first.
    if (TreeView->currentItem() == node) {
        // The list and the frame are cleared only when they show the volume being deleted.
        m_contents->clear();
        HideThumbnailFrame();
    }
    bool deleted = false;
    {
        // The busy cursor lasts only for the deletion and ends before the tree is touched.
        BusyCursor busy;
        guarded([&] { deleted = volumn->Delete(); });
    }
    // Refused (another desktop works on it) or failed, as shown: the volume stays.
    if (!deleted) {
        // The list was cleared above, so a volume that stays and is still current is listed again
        // through TreeViewChange.
        if (TreeView->currentItem() == node)
            TreeViewChange(node);
        return;
    }
    QTreeWidgetItem* categoryNode = node->parent();
    const qint64 id = volumn->ID;
    delete node;
    // The cast assumes a volume node always hangs under a category node.
    static_cast<TCategory*>(nodeObject(categoryNode))->RemoveVolumn(id);
    // The hint is refreshed because the list may now be empty.
    updateListHint();
}

// ---- Search

void TfrmMain::fillSearch(TSearch& search) const
{
    search.SetFileName(edtFileName->text());
    search.SetDescription(edtDescription->text());
    // The combo boxes carry their enum values as item data, converted through int.
    search.SetSizeCondition(SizeCondition(cboSizeOperand->currentData().toInt()));
    search.SetSizeValue(edtSize->value());
    search.SetSizeUnit(SizeUnit(cboSizeUnit->currentData().toInt()));
    search.SetDateCondition(DateCondition(cboTimeOperand->currentData().toInt()));
    search.SetDateFrom(FromDate->dateTime());
    search.SetDateTo(ToDate->dateTime());
    // The facts fields add their conditions after those of the fixed fields.
    factsFields->fillSearch(search);
}

void TfrmMain::Action_SearchExecute()
{
    BusyCursor busy;
    // Each search gets a new number, so a count that finishes for an older search is ignored in
    // showSearchOutcome.
    ++m_searchNumber;
    // The frame spoke of a row of the list that a search replaces.
    HideThumbnailFrame();
    guarded([&] {
        TSearch search(m_session.connection());
        fillSearch(search);
        // Each found file says where it lies.
        search.SetWithVolumn(true);
        // The built statement is kept so that showSearchOutcome can hand it to the background
        // count.
        const TSearch::Statement statement = search.buildQuery();
        // The first rows show at once; the rest are read as the list is scrolled.
        m_contents->showFileRows(m_session.connection(), search.Execute());
        // The count's callback reads this flag and shows nothing once the list no longer shows a
        // search.
        m_listShowsSearch = true;
        showLocationColumn(true);
        showSearchOutcome(statement);
    });
    // The sort indicator is refreshed outside guarded, so it is refreshed even when the search
    // throws.
    showSortIndicator();
}

namespace
{

QString foundText(qint64 count)
{
    // For example, a count of 1 gives "1 file found", and 2500 gives "%1 files found" with %1
    // filled by numberText(2500, 0).
    return count == 1 ? QStringLiteral("1 file found")
                      : QStringLiteral("%1 files found").arg(numberText(double(count), 0));
}

// The number of rows a search gives, on a connection of its own (run off the window's
// thread); -1 when it cannot be counted.
qint64 countRows(const QString& databasePath, const SearchStatement& statement)
{
    // The count opens a connection of its own on the database path and registers the search
    // functions on it before running the statement there.
    try {
        DBConnection connection;
        connection.open(databasePath);
        registerSearchFunctions(connection);
        return countSearchRows(connection, statement);
    } catch (const std::exception& error) {
        WriteLog(errorText(error));
        return -1;
    }
}

} // namespace

void TfrmMain::showSearchOutcome(const SearchStatement& statement)
{
    // rowCount counts only the rows fetched so far, not every row the search gives.
    const int rows = m_contents->rowCount();
    const QString name = edtFileName->text().trimmed();
    // The hint shows only when nothing was found for a name without * or %: "cat" finding nothing
    // suggests "*cat*", while "cat*" gets no hint.
    if (rows == 0 && !name.isEmpty() && !name.contains(QLatin1Char('*')) &&
        !name.contains(QLatin1Char('%')))
        m_listHint->showHint(QStringLiteral("No file is named exactly '%1'. Use *%1* to find names "
                                            "containing it.")
                                 .arg(name));
    else
        m_listHint->hide();
    // When the model has nothing more to fetch, the rows already fetched are the whole result and
    // their number shows at once.
    if (!m_contents->canFetchMore(QModelIndex())) {
        setStatusText(0, foundText(rows));
        return;
    }
    setStatusText(0, QStringLiteral("Counting the files found..."));
    // The search number is captured now, to be compared when the count finishes.
    const int number = m_searchNumber;
    auto* watcher = new QFutureWatcher<qint64>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, number] {
        // deleteLater is used because the watcher is still emitting its own finished signal.
        watcher->deleteLater();
        const qint64 count = watcher->result();
        if (number == m_searchNumber && m_listShowsSearch)
            setStatusText(0, count < 0 ? QString() : foundText(count));
    });
    // Only the database path is passed, so the worker thread opens its own connection rather than
    // using the window's.
    watcher->setFuture(QtConcurrent::run(countRows, m_session.connection().path(), statement));
}

// ---- Export to HTML File

void TfrmMain::Action_ExportToHTMLExecute()
{
    QTreeWidgetItem* node = TreeView->currentItem();
    if (nodeKind(node) != NodeKind::Volume)
        return;
    // A chooseExportFolder function, when set, takes the place of the folder dialog; an empty
    // result, as from Cancel, ends the command.
    const QString folder =
        chooseExportFolder
            ? chooseExportFolder(this)
            : QFileDialog::getExistingDirectory(this, QLatin1String(kExportFolderTitle));
    if (folder.isEmpty())
        return;
    ExportVolumn(*static_cast<TVolumn*>(nodeObject(node)), IncludeTrailingBackslash(folder));
}

bool TfrmMain::ExportVolumn(TVolumn& volumn, const QString& folder)
{
    // The export runs with the database path, the volume's ID and the DefaultFileName preference,
    // and reports an error, whether anything was written, and the top page.
    const ExportOutcome outcome =
        runExportWithProgress(m_session.connection().path(), volumn.ID, folder,
                              m_session.preferences().DefaultFileName, this);
    // An error is logged and shown, and gives false; nothing written without an error also gives
    // false, without a message.
    if (!outcome.error.isEmpty()) {
        WriteLog(outcome.error);
        ShowError(outcome.error);
        return false;
    }
    if (!outcome.written)
        return false;
    // The finished export opens in the default browser.
    dialogkit::openUrl(QUrl::fromLocalFile(outcome.topPage));
    return true;
}

// ---- Help and Home Page

void TfrmMain::Action_HelpExecute()
{
    // An empty index means the help pages were not found, which is logged and shown.
    const QString index = AppDataDir::helpIndex();
    if (index.isEmpty()) {
        WriteLog(QLatin1String(kNoHelp));
        ShowError(QLatin1String(kNoHelp));
        return;
    }
    // openUrl returning false is taken as no browser, and the message gives the index path so it
    // can be opened by hand.
    if (!dialogkit::openUrl(QUrl::fromLocalFile(index)))
        ShowError(QLatin1String(kNoBrowserForHelp).arg(index));
}

void TfrmMain::miHomePageClick()
{
    dialogkit::openUrl(QUrl(homePageAddress()));
}

// ---- Restore Backup

void TfrmMain::updateRestoreEnabling()
{
    // A catalogue on a server has no backup file: neither this command nor the exit makes
    // or restores one, and both say why.
    if (isServerLocation(m_session.databasePath())) {
        // The command is disabled and marked with the reason, and the Exit action is marked too,
        // since leaving makes no backup either.
        actions.Action_RestoreBackup->setEnabled(false);
        markRefused(actions.Action_RestoreBackup, serverBackupReason());
        markRefused(actions.Action_Exit,
                    QStringLiteral("Ends Pixlore without a backup. %1").arg(serverBackupReason()));
        return;
    }
    // Otherwise Restore Backup is enabled only in a writable session with a backup for the
    // catalogue's path.
    actions.Action_RestoreBackup->setEnabled(!m_session.isReadOnly() &&
                                             hasBackup(m_session.databasePath()));
}

void TfrmMain::Action_RestoreBackupExecute()
{
    // The list may hold a search's open rows, which would keep the catalogue from closing.
    m_contents->clear();
    HideThumbnailFrame();
    // An empty question means nothing is asked and confirmed stays false; restoreBackup is still
    // called and its notices are shown.
    const RestoreQuestion question = restoreQuestion(m_session.databasePath());
    const bool confirmed =
        !question.text.isEmpty() && ConfirmYesNo(question.text, question.caption);
    const RestoreOutcome outcome = restoreBackup(m_session, confirmed);
    showNotices(outcome.notices);
    // Only a completed restore reloads the catalogue.
    if (outcome.status == RestoreStatus::Restored)
        reloadCatalogue();
    // The enabling is worked out again, since the restore may have changed which backup exists.
    updateRestoreEnabling();
}

void TfrmMain::reloadCatalogue()
{
    // Nothing of the catalogue that was replaced stays on show or reachable by a command.
    BusyCursor busy;
    // The duplicates window goes first, before the catalogue it reads is replaced.
    dropDuplicatesWindow();
    // Signals are blocked while the tree is cleared, so no change handler runs for nodes that are
    // being removed.
    TreeView->blockSignals(true);
    TreeView->clear();
    TreeView->blockSignals(false);
    m_contents->clear();
    HideThumbnailFrame();
    if (ThumbnailFrame)
        ThumbnailFrame->Clear();
    // The old catalogue is released only after the tree, the list and the frame, which point at
    // its objects, have been cleared.
    Catalog.reset();
    setStatusText(0, QString());
    setStatusText(1, QString());
    guarded([&] {
        Catalog = std::make_unique<TCatalog>(m_session.connection());
        Catalog->DatabasePath = m_session.databasePath();
        FillCategoryTree();
    });
    // The root is selected, as at start.
    TreeView->setCurrentItem(rootNode());
    // The enabling follows the newly selected root.
    updateCommandEnabling();
}

// ---- dragging in the tree

bool TfrmMain::TreeViewDragOver(bool fromTree, const QTreeWidgetItem* dragged,
                                const QTreeWidgetItem* target)
{
    const NodeKind draggedKind = nodeKind(dragged);
    const NodeKind targetKind = nodeKind(target);
    // A drop is accepted only from the tree itself, for a category or volume that is not the root,
    // onto a category or the root that is neither the dragged node nor its present parent. For
    // example, a volume dropped on its own category is refused.
    return fromTree && target && dragged && dragged->parent() != nullptr &&
           (draggedKind == NodeKind::Volume || draggedKind == NodeKind::Category) &&
           (targetKind == NodeKind::Category || targetKind == NodeKind::Root) &&
           nodeObject(target) != nodeObject(dragged) && target != dragged->parent();
}

void TfrmMain::TreeViewDragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    // The read-only state and the drag rules are checked again because a drop can arrive without
    // the drag-over test having run just before.
    if (m_session.isReadOnly() || !TreeViewDragOver(true, dragged, target))
        return;
    const bool ontoRoot = nodeKind(target) == NodeKind::Root;
    guarded([&] {
        if (nodeKind(dragged) == NodeKind::Volume) {
            // A volume dropped onto the root stays where it is.
            if (!ontoRoot && Catalog->MoveVolume(*static_cast<TVolumn*>(nodeObject(dragged)),
                                                 nodeObject(target)->ID))
                moveNode(dragged, target);
            return;
        }
        auto* category = static_cast<TCategory*>(nodeObject(dragged));
        // A parent ID of 0 stands for the root, as in Action_NewCategoryExecute.
        const qint64 newParentID = ontoRoot ? 0 : nodeObject(target)->ID;
        // canMoveCategory refusing the move is reported as a move into one of the category's own
        // subcategories.
        if (!Catalog->canMoveCategory(*category, newParentID)) {
            ShowError(QLatin1String(kIntoOwnSubcategory));
            return;
        }
        // The node is moved only after MoveCategory succeeds, so the tree never shows a move that
        // storage refused.
        if (Catalog->MoveCategory(*category, newParentID))
            moveNode(dragged, target);
    });
}
