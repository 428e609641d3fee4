#pragma once

#include "app/CatalogueListener.h"
#include "ui/MainActions.h"

#include <QMainWindow>
#include <QPair>
#include <QSet>

#include <functional>
#include <memory>

class AppSession;
class ContentsModel;
class FileIcons;
class ListColumns;
class ListHint;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class SearchFactsFields;
struct SearchStatement;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TBaseObject;
class TCatalog;
class TCategory;
class TFolder;
class TSearch;
class TThumbnailFrame;
class TfrmDuplicates;
struct RefreshedCatalogue;
class TVolumn;

// The kind of a catalogue tree node, by the object it holds.
enum class NodeKind { None, Root, Category, Volume, Folder };

// The main window: the catalogue tree on the left (Browse and Search pages), the contents
// list on the right with the thumbnail frame under it, tool bar, menus and a two-panel
// status bar. It owns the catalogue root; the tree's nodes point at the model's objects and
// own nothing; the list holds rows read from the catalogue.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(AppSession& session, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The window's part of start-up, after the session has opened the catalogue: loads the
    // catalogue root, fills the tree, sets the search dates. False when the catalogue could
    // not be loaded (the error has been logged and shown); the window must not be used then.
    bool FormCreate();
    // The window's part of shutdown: the frame's picture, the list, the tree and the
    // catalogue root go, before the session closes the connection.
    void FormDestroy();

    // The tree.
    void FillCategoryTree();
    QTreeWidgetItem* AddCategoryNode(QTreeWidgetItem* parent, TCategory& category);
    // A volume's node under a category node, at `position` (-1: last).
    QTreeWidgetItem* AddVolumeNode(QTreeWidgetItem* parent, TVolumn& volumn, int position = -1);
    QTreeWidgetItem* FindCategoryNode(qint64 categoryID) const;
    QTreeWidgetItem* FindVolumeNode(qint64 volumnID) const;
    void ShowVolumnContents(QTreeWidgetItem* node);
    void ShowFolderContents(QTreeWidgetItem* node);
    QTreeWidgetItem* rootNode() const;
    static NodeKind nodeKind(const QTreeWidgetItem* node);
    static TBaseObject* nodeObject(const QTreeWidgetItem* node);

    // The thumbnail frame (made on first use).
    void ShowThumbnailFrame();
    void HideThumbnailFrame();
    TThumbnailFrame* thumbnailFrame() const { return ThumbnailFrame; }

    // Updates the volume of a volume node under the progress dialog: the command behind the
    // volume's "Update Volumn". Its folder nodes are made again from the volume read afresh,
    // and what the window showed of it is shown again.
    void UpdateVolumn(QTreeWidgetItem* volumeNode);

    // The dialogs (Form_MainDialogs.cpp). Each runs its dialog modally and brings the tree
    // in line with what it changed.
    bool EditCategory(TCategory& category);
    // A new volume may be updated instead where its place is catalogued already: false then,
    // with that volume's key in *updatedInstead.
    bool EditVolumn(TVolumn& volumn, bool isNew, qint64* updatedInstead = nullptr);
    void EditFolder(TFolder& folder);
    void ShowFileProperties(qint64 fileID);
    void ShowCatalogSummary();
    // New Category; returns the new category's key, or 0 when the user cancelled.
    qint64 Action_NewCategoryExecute();
    void Action_AddVolumnExecute();
    void Action_PropertiesExecute();
    void Action_PreferencesExecute();
    void Action_AboutExecute();

    // The commands without a dialog of their own (Form_MainCommands.cpp).
    void Action_DeleteExecute();
    void Action_SearchExecute();
    // Hands the Search page's criteria to `search`: the fields' texts and values and the
    // criterion each box's selected item stands for.
    void fillSearch(TSearch& search) const;
    void Action_ExportToHTMLExecute();
    // Exports the volume into the folder under a progress dialog and opens its page in the
    // default browser; false when it failed (shown) or was cancelled or declined.
    bool ExportVolumn(TVolumn& volumn, const QString& folder);
    void Action_HelpExecute();
    void miHomePageClick();
    void Action_RestoreBackupExecute();
    void RightPopMenuPopup();
    // Whether a drop of `dragged` onto `target` is accepted: a category or volume node
    // dragged within the tree onto a category node or the root, other than itself and its
    // present parent.
    static bool TreeViewDragOver(bool fromTree, const QTreeWidgetItem* dragged,
                                 const QTreeWidgetItem* target);
    // Moves the dragged category or volume under the target, in the catalogue and the tree.
    void TreeViewDragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // Asks for the export's folder; the folder chooser unless replaced (tests).
    std::function<QString(QWidget* parent)> chooseExportFolder;

    TCatalog* catalog() const { return Catalog.get(); }
    AppSession& session() const { return m_session; }
    ContentsModel* contents() const { return m_contents; }
    QString statusText(int panel) const;
    ListHint* listHint() const { return m_listHint; }

    // The controls, named as the window's layout names them.
    MainActions actions;
    QToolBar* ToolBar2;
    QTabWidget* PageControl;
    QWidget* tstBrowse;
    QWidget* tstSearch;
    QTreeWidget* TreeView;
    QSplitter* Splitter2;
    QSplitter* pnlRight;
    QTreeView* ListView;
    QLineEdit* edtFileName;
    QLineEdit* edtDescription;
    QComboBox* cboSizeOperand;
    QSpinBox* edtSize;
    QComboBox* cboSizeUnit;
    QComboBox* cboTimeOperand;
    QDateTimeEdit* FromDate;
    QDateTimeEdit* ToDate;
    QPushButton* btnSearch;
    // The second group of the Search page's fields, folded away under btnMoreCriteria.
    QToolButton* btnMoreCriteria;
    SearchFactsFields* factsFields;

public Q_SLOTS:
    void TreeViewChange(QTreeWidgetItem* node);
    void ListViewColumnClick(int column);
    void ListViewSelectItem(int row);
    void ListViewInfoTip(int row, const QPoint& globalPos);
    void ListViewDblClick();

public:
    // Takes the user from a search's row to its file: the tree selects the file's folder
    // (making the folder nodes on the way), the Browse page shows, and the list shows the
    // folder with the file selected and in view. Nothing for other rows.
    void ShowInCatalogue(int row);
    // The same for a file known by its key, volume and folder (0: the volume's root): the
    // window comes to the front. False when the file's volume is no longer in the catalogue
    // (the status bar says so).
    bool ShowFileInCatalogue(qint64 fileID, qint64 volumnID, qint64 folderID);

    // Tools, Find Duplicates: the duplicates window, made on first use and kept while the
    // catalogue stays the same; it compares the catalogue each time it opens.
    void Action_FindDuplicatesExecute();
    TfrmDuplicates* duplicatesWindow() const { return m_duplicates; }

    // On a catalogue on a server, what other desktops and programs change in its categories
    // and volumes shows in the tree while the window runs (Form_MainRefresh.cpp): the changed
    // volumes, or on a category's change the whole catalogue, are read off the window's
    // thread, and the tree is made again with the same nodes selected and open where they are
    // still there; the selected node's rows are listed again when it changed or went. The
    // window's own changes are not heard. Nothing is done while a dialog, a menu, a drag or a
    // caption edit is open: it waits until they close. Called by FormCreate.
    void listenForChanges();
    CatalogueListener* changeListener() const { return m_listener; }
    // A node by what it shows: its kind and its object's key (0 for the root).
    using NodeKey = QPair<int, qint64>;

Q_SIGNALS:
    // The tree shows what other writers changed.
    void treeRefreshed();

public:
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindDialogCommands();
    void bindCommands();
    void deleteCategoryNode(QTreeWidgetItem* node);
    void deleteVolumeNode(QTreeWidgetItem* node);
    void updateRestoreEnabling();
    // Enables the commands on the selected node, and those that change the catalogue only
    // while it can be written.
    void updateCommandEnabling();
    // On a catalogue opened read-only: the commands that would change it say why they are
    // disabled, and nothing can be dragged in the tree.
    void refuseChanges();
    // Why `what` cannot be done on a catalogue opened read-only; "" when it can be written.
    QString refusal(const QString& what) const;
    void reloadCatalogue();
    // The column widths and pane sizes from Pixlore.ini, and back into it at the end.
    void restoreLayout();
    void keepLayout();
    void dropFolderNodes(QTreeWidgetItem* volumeNode);
    TFolder* listedFolder(qint64 folderID) const;
    void moveNode(QTreeWidgetItem* node, QTreeWidgetItem* newParent);
    QWidget* buildBrowsePage();
    QWidget* buildSearchPage();
    void buildStatusBar();
    QTreeWidgetItem* addFolderNode(QTreeWidgetItem* parent, TFolder& folder);
    void addSubFolderNodes(QTreeWidgetItem* node);
    void addVolumeFolderNodes(QTreeWidgetItem* volumeNode);
    void showSortIndicator();
    // The Location column shows while the list holds a search's rows.
    void showLocationColumn(bool shown);
    // Lists the node's contents again when the list shows a search's rows instead.
    void showNodeContentsAgain(QTreeWidgetItem* node);
    // Enter on a node: expands it and lists its contents.
    void openNode(QTreeWidgetItem* node);
    // Shows the node's new caption where the window names it.
    void nodeRenamed(QTreeWidgetItem* node);
    // F2: the caption of a category or volume node becomes editable in place; the name
    // typed is stored when the edit ends (an empty or unchanged one changes nothing).
    void startRename(QTreeWidgetItem* node);
    void renameNode(QTreeWidgetItem* node, const QString& typed);
    // Shift+F10 or the Menu key: the tree's popup at the selected node.
    void popupAtSelectedNode();
    // The text over the list: what to do first while the catalogue has no volume.
    void updateListHint();
    // After a search: the count of rows found in the status bar (counted off the window's
    // thread when the list has not read them all) and, when nothing was found by a name
    // without "*", how to find names containing it.
    void showSearchOutcome(const SearchStatement& statement);
    int selectedRow() const;
    // A file row of a search (Form_MainFound.cpp).
    bool isFoundFileRow(int row) const;
    void bindFoundFileCommands();
    // Closes the duplicates window, whose rows speak of the catalogue being left.
    void dropDuplicatesWindow();
    // The Menu key on a search's rows: their popup at the selected row.
    void popupAtSelectedRow();
    // The node of a folder (0: the volume's root) of a volume, made with the nodes above it
    // when the tree has not made them yet; the nearest node that still exists when the
    // folder has gone; none when the volume has.
    QTreeWidgetItem* folderNodeOf(qint64 volumnID, qint64 folderID);
    // The info tip's lines on the medium a found file lies on: its volume, the medium's type
    // and serial number, its filesystem and where it was catalogued from.
    QString mediumTipText(qint64 volumnID);
    void setStatusText(int panel, const QString& text);
    // The refresh after other writers' changes (Form_MainRefresh.cpp).
    struct ShownPlace;
    bool refreshMustWait() const;
    void startRefresh();
    void showRefreshed(RefreshedCatalogue read);
    ShownPlace shownPlace() const;
    void showPlace(const ShownPlace& place, const QSet<qint64>& changedVolumes);
    void showListPlace(const ShownPlace& place);
    void expandAsBefore(QTreeWidgetItem* node, const QSet<NodeKey>& expanded);
    QTreeWidgetItem* childShowing(QTreeWidgetItem* node, const NodeKey& key);
    QTreeWidgetItem* findShown(const NodeKey& key) const;

    AppSession& m_session;
    std::unique_ptr<TCatalog> Catalog;
    std::unique_ptr<FileIcons> m_icons;
    ContentsModel* m_contents;
    TThumbnailFrame* ThumbnailFrame = nullptr;
    QLabel* m_statusPanels[2];
    bool m_listShowsSearch = false; // the list holds a search's rows, not the node's
    int m_searchNumber = 0;         // the latest search, so an older count is never shown
    ListHint* m_listHint = nullptr;
    TfrmDuplicates* m_duplicates = nullptr;
    QList<int> m_keptFrameSizes; // the list's and the frame's heights as last left
    ListColumns* m_columns = nullptr;
    CatalogueListener* m_listener = nullptr;
    CatalogueChanges m_waitingChanges; // heard, not yet read
    bool m_refreshRunning = false;
    QTimer* m_refreshWait = nullptr;
};
