/*
 * The main window: a Browse tab with the category/volume/folder tree and a Search tab on the left,
 * and on the right a splitter holding the contents list and, once needed, a thumbnail frame, with
 * a two-panel status bar below. Each tree node carries its kind and a raw pointer to its catalogue
 * object in item data. The objects belong to Catalog, so nodes must be cleared before Catalog is
 * reset. Folder nodes are made lazily, one level ahead of what is open. Selecting a node fills the
 * contents model, and selecting a row shows its thumbnail or media facts. FormCreate must follow
 * construction to load the catalogue. FormDestroy saves the layout and tears things down in order.
 */
#include "ui/Form_Main.h"

#include "app/AppHome.h"
#include "app/AppSession.h"
#include "app/DataProvider.h"
#include "app/LocaleText.h"
#include "app/Log.h"
#include "app/Manage_Utilities.h"
#include "app/Messages.h"
#include "app/NameOrder.h"
#include "app/PixloreError.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/UpdateVolume.h"
#include "model/CatalogueStore.h"
#include "model/Manage_Objects.h"
#include "search/Manage_Search.h"
#include "ui/CatalogueTree.h"
#include "ui/CommandGuards.h"
#include "ui/ContentsModel.h"
#include "ui/Form_AddingVolumn.h"
#include "ui/Frame_Thumbnail.h"
#include "ui/Icons.h"
#include "ui/ListColumns.h"
#include "ui/ListHint.h"
#include "ui/SearchFactsFields.h"
#include "ui/WindowLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{

// The node's NodeKind is stored as an int under this role on column 0.
constexpr int kKindRole = Qt::UserRole;
// The catalogue object's address is stored as a quintptr under this role on column 0. It does not
// own the object.
constexpr int kObjectRole = Qt::UserRole + 1;

// A status-bar panel whose text is cut with an ellipsis where it does not fit.
class StatusPanel : public QLabel
{
public:
    using QLabel::QLabel;
    // Width 0 lets the status bar squeeze the panel as far as it needs, with the label's own
    // height kept. paintEvent then elides the text to whatever width remains.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The text is drawn inset by the margin plus 2 pixels on each side and cut with an
        // ellipsis to that width. For example, a 150-pixel panel with margin 0 draws into 146
        // pixels.
        const QRect area = contentsRect().adjusted(margin() + 2, 0, -margin() - 2, 0);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// The closed-folder picture is used for the Normal mode and the open-folder picture for Selected,
// at 16 and 32 pixels, so a selected folder node is drawn open.
QIcon folderNodeIcon()
{
    QIcon icon = treeIcon(TreeIcon::Folder);
    QIcon both;
    for (const QSize& size : {QSize(16, 16), QSize(32, 32)}) {
        both.addPixmap(icon.pixmap(size), QIcon::Normal);
        both.addPixmap(treeIcon(TreeIcon::FolderOpen).pixmap(size), QIcon::Selected);
    }
    return both;
}

// A file's stored thumbnail, decoded, and its FileInfo.
struct ShownThumbnail {
    bool found = false;
    QImage picture;
    QByteArray jpeg;
    QString fileInfo;
};

// The stored thumbnail of a file and its FileInfo; nothing found when it has none. A
// thumbnail that does not decode throws MediaError.
ShownThumbnail LoadThumbnail(DBConnection& connection, qint64 fileID)
{
    ShownThumbnail shown;
    std::optional<StoredThumbnail> stored = CatalogueStore(connection).thumbnail(fileID);
    if (!stored)
        return shown;
    // The JPEG bytes are kept beside the decoded picture because ShowImageInfo takes both.
    shown.jpeg = std::move(stored->jpeg);
    shown.fileInfo = std::move(stored->fileInfo);
    shown.picture = ReadThumbnailBlob(shown.jpeg);
    shown.found = true;
    return shown;
}

// A drop-down list of captions, each item holding the value it stands for.
template <typename Value> struct Choice {
    const char* caption;
    Value value;
};
// Each value is stored as the item's data converted to int, so the value type must convert to int.
template <typename Value>
void addChoices(QComboBox* box, std::initializer_list<Choice<Value>> choices)
{
    for (const Choice<Value>& choice : choices)
        box->addItem(QLatin1String(choice.caption), int(choice.value));
}

} // namespace

TfrmMain::TfrmMain(AppSession& session, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_icons(std::make_unique<FileIcons>())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pixlore %1").arg(GetVersionText()));
    setWindowIcon(treeIcon(TreeIcon::Catalogue));

    ToolBar2 = new QToolBar(QStringLiteral("Tool Bar"), this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setFloatable(false);
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar2->setIconSize(QSize(24, 24));
    ToolBar2->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar2);
    // Actions are created before the pages are built because buildSearchPage connects the Search
    // button to actions.Action_Search.
    actions.create(this, menuBar(), ToolBar2);

    auto* pnlLeft = new QWidget(this);
    PageControl = new QTabWidget(pnlLeft);
    PageControl->setTabPosition(QTabWidget::South);
    PageControl->setDocumentMode(true);
    // buildBrowsePage also creates TreeView, which the event filter further down relies on.
    tstBrowse = buildBrowsePage();
    // The search page scrolls rather than widening the left panel.
    auto* searchScroll = new QScrollArea(pnlLeft);
    searchScroll->setWidgetResizable(true);
    searchScroll->setFrameShape(QFrame::NoFrame);
    searchScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchScroll->setWidget(buildSearchPage());
    tstSearch = searchScroll;
    PageControl->addTab(tstBrowse, QStringLiteral("Browse"));
    PageControl->addTab(tstSearch, QStringLiteral("Search"));
    PageControl->setCurrentWidget(tstBrowse);
    auto* leftLayout = new QVBoxLayout(pnlLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(PageControl);

    // The model draws its icons from m_icons, which the window owns and keeps alive for as long as
    // the model exists.
    m_contents = new ContentsModel(*m_icons, this);
    ListView = new QTreeView(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setAccessibleName(QStringLiteral("Contents"));
    ListView->setModel(m_contents);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setAllColumnsShowFocus(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setTextElideMode(Qt::ElideRight);
    // Header clicks go to ListViewColumnClick. The sort indicator stays hidden until
    // showSortIndicator finds the rows in sort order.
    ListView->header()->setSectionsClickable(true);
    ListView->header()->setSortIndicatorShown(false);
    m_columns = new ListColumns(ListView);
    // The viewport's filter catches tooltips, and the view's own filter catches Enter and the
    // popup keys.
    ListView->viewport()->installEventFilter(this);
    ListView->installEventFilter(this);
    TreeView->installEventFilter(this); // Enter and the popup keys, with the list's
    m_listHint = new ListHint(ListView);
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &TfrmMain::ListViewColumnClick);
    // Only the first newly selected row is used. A change that only deselects leaves the thumbnail
    // frame and the status panel as they were.
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (!selected.isEmpty())
                    ListViewSelectItem(selected.indexes().front().row());
            });
    connect(ListView, &QAbstractItemView::doubleClicked, this, &TfrmMain::ListViewDblClick);

    pnlRight = new QSplitter(Qt::Vertical, this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    pnlRight->setHandleWidth(5);
    pnlRight->setChildrenCollapsible(false);
    pnlRight->addWidget(ListView);

    Splitter2 = new QSplitter(Qt::Horizontal, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(5);
    Splitter2->setChildrenCollapsible(false);
    Splitter2->addWidget(pnlLeft);
    Splitter2->addWidget(pnlRight);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    // These are the starting widths of 270 and 730 pixels. restoreLayout may replace them with
    // saved widths.
    Splitter2->setSizes({270, 730});
    setCentralWidget(Splitter2);

    buildStatusBar();
    // The found rows lie next to the search's fields: Shift+Tab from File Name reaches them.
    QWidget::setTabOrder(ListView, edtFileName);

    // Exit closes the window. The destructor then runs FormDestroy, which saves the layout.
    setHandler(actions.Action_Exit, this, [this] { close(); });
    setHandler(actions.Action_ShowThumbnail, this, [this] { ShowThumbnailFrame(); });
    setHandler(actions.Action_FindDuplicates, this, [this] { Action_FindDuplicatesExecute(); });
    // The Search page opens with the cursor in File Name, so a pattern can be typed at once.
    setHandler(actions.miSearch, this, [this] {
        PageControl->setCurrentWidget(tstSearch);
        edtFileName->setFocus(Qt::ShortcutFocusReason);
        edtFileName->selectAll();
    });
    bindDialogCommands();
    setHandler(actions.Action_UpdateVolumn, this,
               [this] { UpdateVolumn(TreeView->currentItem()); });
    bindCommands();
    bindFoundFileCommands();
    // The commands on a node follow the selection (see updateCommandEnabling).
    updateCommandEnabling();
    resize(1000, 700);
}

TfrmMain::~TfrmMain()
{
    // The teardown order lives in FormDestroy: the duplicates window, the layout, the tree, then
    // the catalogue.
    FormDestroy();
}

QWidget* TfrmMain::buildBrowsePage()
{
    auto* page = new QWidget(this);
    page->setAccessibleName(QStringLiteral("Browse"));
    auto* strip = new QLabel(QStringLiteral("Catalogue"), page);
    strip->setMinimumHeight(19);
    strip->setIndent(4);
    strip->setFrameShape(QFrame::StyledPanel);
    TreeView = new CatalogueTree(page);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setAccessibleName(QStringLiteral("Catalogue"));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView->setUniformRowHeights(true);
    // Every change of the current node, including the root selected by FormCreate, refills the
    // list through TreeViewChange.
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { TreeViewChange(current); });
    // A click on the node already selected brings its contents back after a search, which
    // the selection itself does not announce.
    connect(TreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item == TreeView->currentItem())
            showNodeContentsAgain(item);
    });
    // A volume opened by its arrow before it was ever selected gets its folder nodes then.
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (nodeKind(item) == NodeKind::Volume)
            guarded([&] { addVolumeFolderNodes(item); });
    });
    // A right click selects the node under the mouse, then opens the popup menu.
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click on empty space keeps the current node and still opens the menu.
        if (QTreeWidgetItem* node = TreeView->itemAt(at))
            TreeView->setCurrentItem(node);
        actions.RightPopMenu->popup(TreeView->viewport()->mapToGlobal(at));
    });
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(TreeView, 1);
    return page;
}

QWidget* TfrmMain::buildSearchPage()
{
    auto* page = new QWidget(this);
    page->setAccessibleName(QStringLiteral("Search"));
    // The lambda names the widget and returns it with its own type, so that creation and naming
    // fit one statement.
    const auto named = [](auto* widget, const char* name) {
        widget->setAccessibleName(QLatin1String(name));
        return widget;
    };
    edtFileName = named(new QLineEdit(page), "File Name");
    edtDescription = named(new QLineEdit(page), "Description");
    // Each item of the three boxes carries the criterion it stands for (see fillSearch).
    cboSizeOperand = named(new QComboBox(page), "Size");
    addChoices<SizeCondition>(cboSizeOperand, {{"Don't know", SizeCondition::Any},
                                               {"At least", SizeCondition::AtLeast},
                                               {"At most", SizeCondition::AtMost}});
    edtSize = named(new QSpinBox(page), "Size value");
    // The size value accepts 0 to 9999999 in the unit chosen beside it.
    edtSize->setRange(0, 9999999);
    cboSizeUnit = named(new QComboBox(page), "Size unit");
    addChoices<SizeUnit>(cboSizeUnit, {{"KB", SizeUnit::Kilobytes}, {"MB", SizeUnit::Megabytes}});
    cboTimeOperand = named(new QComboBox(page), "Modified at");
    addChoices<DateCondition>(cboTimeOperand, {{"Don't know", DateCondition::Any},
                                               {"Specify date", DateCondition::Range}});
    FromDate = named(new QDateTimeEdit(page), "From");
    ToDate = named(new QDateTimeEdit(page), "To");
    for (QDateTimeEdit* edit : {FromDate, ToDate}) {
        edit->setCalendarPopup(true);
        // Both date boxes use the display locale's short date format and open a calendar.
        edit->setDisplayFormat(displayLocale().dateFormat(QLocale::ShortFormat));
    }
    btnSearch = new QPushButton(QStringLiteral("Search"), page);
    btnSearch->setAccessibleName(QStringLiteral("Search"));
    // The button starts disabled and then follows Action_Search's enabled state. A click triggers
    // the action, so the action's handler is the only search handler.
    btnSearch->setEnabled(false);
    connect(actions.Action_Search, &QAction::changed, btnSearch,
            [this] { btnSearch->setEnabled(actions.Action_Search->isEnabled()); });
    connect(btnSearch, &QPushButton::clicked, actions.Action_Search, &QAction::trigger);

    // The page fits the narrow left panel: the boxes may shrink, and the size value and
    // its unit take a row of their own.
    for (QComboBox* box : {cboSizeOperand, cboSizeUnit, cboTimeOperand}) {
        // The boxes may shrink to about four characters so that the narrow left panel does not
        // widen.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(4);
    }
    auto* size = new QHBoxLayout;
    size->addWidget(edtSize, 1);
    size->addWidget(cboSizeUnit);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("File Name"), edtFileName);
    form->addRow(QStringLiteral("Description"), edtDescription);
    form->addRow(QStringLiteral("Size"), cboSizeOperand);
    // A row with an empty label puts the size value and its unit under the Size condition.
    form->addRow(QString(), size);
    form->addRow(QStringLiteral("Modified at"), cboTimeOperand);
    form->addRow(QStringLiteral("From"), FromDate);
    form->addRow(QStringLiteral("To"), ToDate);
    // What a file is: a second group, folded away until asked for, so that the page keeps
    // to the height of a small window (the page scrolls when it is open).
    factsFields = new SearchFactsFields(page);
    factsFields->setVisible(false);
    btnMoreCriteria = new QToolButton(page);
    btnMoreCriteria->setText(QStringLiteral("More criteria"));
    btnMoreCriteria->setAccessibleName(QStringLiteral("More criteria"));
    btnMoreCriteria->setCheckable(true);
    btnMoreCriteria->setAutoRaise(true);
    btnMoreCriteria->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnMoreCriteria->setArrowType(Qt::RightArrow);
    connect(btnMoreCriteria, &QToolButton::toggled, this, [this](bool open) {
        btnMoreCriteria->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        factsFields->setVisible(open);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSearch);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(btnMoreCriteria, 0, Qt::AlignLeft);
    layout->addWidget(factsFields);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

void TfrmMain::buildStatusBar()
{
    // Panel 0, the file information, stretches over the free width. Panel 1, the selected node, is
    // fixed at 150 pixels on the right.
    for (int panel = 0; panel < 2; ++panel) {
        m_statusPanels[panel] = new StatusPanel(this);
        m_statusPanels[panel]->setAccessibleName(panel == 0 ? QStringLiteral("File information")
                                                            : QStringLiteral("Selected node"));
    }
    m_statusPanels[1]->setFixedWidth(150);
    statusBar()->addWidget(m_statusPanels[0], 1);
    statusBar()->addPermanentWidget(m_statusPanels[1]);
}

QString TfrmMain::statusText(int panel) const
{
    return m_statusPanels[panel]->text();
}

void TfrmMain::setStatusText(int panel, const QString& text)
{
    m_statusPanels[panel]->setText(text);
    // The tooltip repeats the full text, which the panel may show cut short.
    m_statusPanels[panel]->setToolTip(text);
}

bool TfrmMain::FormCreate()
{
    // The window is maximised before the catalogue loads, even when loading fails.
    setWindowState(windowState() | Qt::WindowMaximized);
    try {
        Catalog = std::make_unique<TCatalog>(m_session.connection());
    } catch (const std::exception& error) {
        // A catalogue that cannot be loaded ends the start: the window is never usable
        // without one.
        const QString text = errorText(error);
        WriteLog(text);
        ShowError(text);
        return false;
    }
    // The database path is set only after TCatalog has been built successfully from the session's
    // connection.
    Catalog->DatabasePath = m_session.databasePath();
    FillCategoryTree();
    // The root starts selected, so that New and Add act on it from the first moment.
    TreeView->setCurrentItem(rootNode());
    updateListHint();
    // A read-only session disables changes before the commands' enabled state is worked out.
    if (m_session.isReadOnly())
        refuseChanges();
    updateCommandEnabling();
    updateRestoreEnabling();
    TreeView->setFocus();
    restoreLayout();
    const QDate today = QDate::currentDate();
    // The search dates default to the whole of today: From is 00:00:00.000 and To is 23:59:59.999.
    FromDate->setDateTime(QDateTime(today, QTime(0, 0, 0, 0)));
    ToDate->setDateTime(QDateTime(today, QTime(23, 59, 59, 999)));
    factsFields->setTakenDays(today);
    listenForChanges();
    return true;
}

void TfrmMain::restoreLayout()
{
    const WindowLayout layout = WindowLayout::load(AppHome::iniPath());
    m_columns->setUserWidths(layout.columnWidths);
    // Saved pane sizes are used only when exactly two are stored. Frame sizes wait in
    // m_keptFrameSizes until the thumbnail frame is first made.
    if (layout.paneSizes.size() == 2)
        Splitter2->setSizes(layout.paneSizes);
    m_keptFrameSizes = layout.frameSizes;
}

void TfrmMain::keepLayout()
{
    WindowLayout layout;
    layout.columnWidths = m_columns->userWidths();
    layout.paneSizes = Splitter2->sizes();
    // Frame sizes are saved only when the frame exists, so a run that never showed it saves the
    // layout without them.
    if (ThumbnailFrame)
        layout.frameSizes = pnlRight->sizes();
    layout.save(AppHome::iniPath());
}

void TfrmMain::FormDestroy()
{
    // The duplicates window goes before the catalogue it may still refer to.
    dropDuplicatesWindow();
    // When FormCreate failed, Catalog is null and the saved layout is left untouched.
    if (Catalog)
        keepLayout();
    if (ThumbnailFrame)
        ThumbnailFrame->ReleasePicture();
    m_contents->clear();
    // Signals are blocked so that emptying the tree does not run TreeViewChange on nodes being
    // deleted. The tree is cleared before Catalog.reset frees the objects its nodes point at.
    TreeView->blockSignals(true);
    TreeView->clear();
    TreeView->blockSignals(false);
    Catalog.reset();
}

// ---- the tree

NodeKind TfrmMain::nodeKind(const QTreeWidgetItem* node)
{
    // A null node is NodeKind::None, so callers can pass the current item unchecked.
    return node ? NodeKind(node->data(0, kKindRole).toInt()) : NodeKind::None;
}

TBaseObject* TfrmMain::nodeObject(const QTreeWidgetItem* node)
{
    // This is a cast back from the stored address with no check. The caller must already know the
    // object's type from nodeKind.
    return node ? reinterpret_cast<TBaseObject*>(node->data(0, kObjectRole).value<quintptr>())
                : nullptr;
}

namespace
{
QTreeWidgetItem* makeNode(NodeKind kind, TBaseObject* object, const QString& text,
                          const QIcon& icon)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, kKindRole, int(kind));
    node->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    node->setIcon(0, icon);
    return node;
}
} // namespace

QTreeWidgetItem* TfrmMain::rootNode() const
{
    // The root is the first top-level item, or null while the tree is empty.
    return TreeView->topLevelItemCount() > 0 ? TreeView->topLevelItem(0) : nullptr;
}

void TfrmMain::FillCategoryTree()
{
    // The root node's object is the catalogue itself.
    QTreeWidgetItem* root = makeNode(NodeKind::Root, Catalog.get(), QStringLiteral("Categories"),
                                     treeIcon(TreeIcon::Catalogue));
    TreeView->addTopLevelItem(root);
    // Categories are added recursively, with each category's sub-categories before its volumes.
    for (const auto& category : Catalog->Categories)
        AddCategoryNode(root, *category);
    root->setExpanded(true);
}

QTreeWidgetItem* TfrmMain::AddCategoryNode(QTreeWidgetItem* parent, TCategory& category)
{
    QTreeWidgetItem* node =
        makeNode(NodeKind::Category, &category, category.Name, treeIcon(category.ImageIndex));
    parent->addChild(node);
    for (const auto& sub : category.SubCategories)
        AddCategoryNode(node, *sub);
    for (const auto& volumn : category.Volumns)
        AddVolumeNode(node, *volumn);
    return node;
}

QTreeWidgetItem* TfrmMain::AddVolumeNode(QTreeWidgetItem* parent, TVolumn& volumn, int position)
{
    QTreeWidgetItem* node =
        makeNode(NodeKind::Volume, &volumn, volumn.Name, treeIcon(TreeIcon::Volume));
    // The arrow shows there are folders before their nodes are made.
    if (!volumn.Folders.empty())
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // A negative position appends the node; any other value inserts it at that child index.
    if (position < 0)
        parent->addChild(node);
    else
        parent->insertChild(position, node);
    return node;
}

QTreeWidgetItem* TfrmMain::FindCategoryNode(qint64 categoryID) const
{
    // This walks the whole tree depth first and returns the first category with this key, or null
    // when none matches.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        if (nodeKind(*it) == NodeKind::Category &&
            static_cast<TCategory*>(nodeObject(*it))->ID == categoryID)
            return *it;
    }
    return nullptr;
}

namespace
{
// The folders in the order the catalogue lists them when it is loaded (by name, then by
// key), whatever order a scan of this run added them in.
std::vector<TFolder*> inNameOrder(const TFolderList& folders)
{
    std::vector<TFolder*> ordered;
    ordered.reserve(folders.size());
    for (const auto& folder : folders)
        ordered.push_back(folder.get());
    // Folders are sorted by compareNames, and equal names fall back to key order. For example, two
    // folders named "Photos" with keys 7 and 3 come out as 3, then 7. stable_sort keeps that order
    // fixed.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TFolder* a, const TFolder* b) {
        const int byName = compareNames(a->Name, b->Name);
        return byName != 0 ? byName < 0 : a->ID < b->ID;
    });
    return ordered;
}
} // namespace

QTreeWidgetItem* TfrmMain::addFolderNode(QTreeWidgetItem* parent, TFolder& folder)
{
    // The folder icon is built once, on first use, and shared by every folder node.
    static const QIcon icon = folderNodeIcon();
    QTreeWidgetItem* node = makeNode(NodeKind::Folder, &folder, folder.Name, icon);
    parent->addChild(node);
    return node;
}

// Folder nodes come one level ahead of what the user opened: a node's sub-folder nodes are
// made when it, or its volume, is first selected.
void TfrmMain::addSubFolderNodes(QTreeWidgetItem* node)
{
    // A node that already has children is left alone, so selecting it again neither duplicates nor
    // refreshes its nodes.
    if (node->childCount() > 0)
        return;
    auto* folder = static_cast<TFolder*>(nodeObject(node));
    for (TFolder* sub : inNameOrder(folder->SubFolders))
        addFolderNode(node, *sub);
}

void TfrmMain::addVolumeFolderNodes(QTreeWidgetItem* node)
{
    if (node->childCount() > 0)
        return;
    auto* volumn = static_cast<TVolumn*>(nodeObject(node));
    // Each top folder gets its own sub-folder nodes at once, so its arrow shows before it is
    // opened.
    for (TFolder* folder : inNameOrder(volumn->Folders))
        addSubFolderNodes(addFolderNode(node, *folder));
    // Once the real children exist, the arrow follows them instead of being forced on.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TfrmMain::ShowVolumnContents(QTreeWidgetItem* node)
{
    auto* volumn = static_cast<TVolumn*>(nodeObject(node));
    addVolumeFolderNodes(node);
    // The volume's list is asked for with folder key 0, while ShowFolderContents passes the
    // folder's own key.
    m_contents->showContents(m_session.connection(), volumn->ID, 0);
}

void TfrmMain::UpdateVolumn(QTreeWidgetItem* volumeNode)
{
    if (nodeKind(volumeNode) != NodeKind::Volume)
        return;
    auto* volumn = static_cast<TVolumn*>(nodeObject(volumeNode));
    // Folder nodes are dropped before the update because they point at folder objects the update
    // reads again.
    dropFolderNodes(volumeNode);
    showUpdatingVolumn(*volumn, QString(), m_session.preferences(), this);
    // The arrow is set again from the folder list as it stands after the update.
    volumeNode->setChildIndicatorPolicy(volumn->Folders.empty()
                                            ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                            : QTreeWidgetItem::ShowIndicator);
    // The folder nodes come back as for a volume opened the first time.
    if (TreeView->currentItem() == volumeNode)
        TreeViewChange(volumeNode);
}

void TfrmMain::dropFolderNodes(QTreeWidgetItem* volumeNode)
{
    // The folder nodes point at folder objects that an update reads again: they go, and
    // the volume's node takes the place of a selected one among them.
    for (QTreeWidgetItem* at = TreeView->currentItem(); at; at = at->parent()) {
        if (at->parent() == volumeNode) {
            TreeView->setCurrentItem(volumeNode);
            break;
        }
    }
    qDeleteAll(volumeNode->takeChildren());
}

void TfrmMain::ShowFolderContents(QTreeWidgetItem* node)
{
    auto* folder = static_cast<TFolder*>(nodeObject(node));
    addSubFolderNodes(node);
    m_contents->showContents(m_session.connection(), folder->VolumnID, folder->ID);
}

void TfrmMain::showNodeContentsAgain(QTreeWidgetItem* node)
{
    // A node's contents are shown again only while the list holds search results. Otherwise the
    // list already shows that node.
    if (node && m_listShowsSearch)
        TreeViewChange(node);
}

void TfrmMain::popupAtSelectedNode()
{
    QTreeWidgetItem* node = TreeView->currentItem();
    QPoint at(0, 0);
    if (node) {
        TreeView->scrollToItem(node);
        // The menu opens 16 pixels right of the node's bottom-left corner, or at the viewport's
        // origin when no node is current.
        at = TreeView->visualItemRect(node).bottomLeft() + QPoint(16, 0);
    }
    actions.RightPopMenu->popup(TreeView->viewport()->mapToGlobal(at));
}

void TfrmMain::openNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    node->setExpanded(true);
    showNodeContentsAgain(node);
}

void TfrmMain::TreeViewChange(QTreeWidgetItem* node)
{
    BusyCursor busy;
    // The list stops counting as search results, and the search number moves on.
    m_listShowsSearch = false;
    ++m_searchNumber;
    showLocationColumn(false);
    const NodeKind kind = nodeKind(node);
    // Commands are enabled for the new node before its contents load, so a failure while loading
    // does not leave them stale.
    updateCommandEnabling();
    guarded([&] {
        switch (kind) {
        case NodeKind::Volume:
            ShowVolumnContents(node);
            break;
        case NodeKind::Folder:
            ShowFolderContents(node);
            break;
        default:
            // The root, a category or no node at all empties the list.
            m_contents->clear();
            break;
        }
    });
    showSortIndicator();
    // The frame showed a row that has gone.
    HideThumbnailFrame();
    // Panel 0 spoke of a row of the list that has gone.
    setStatusText(0, QString());
    setStatusText(1, node ? node->text(0) : QString());
    updateListHint();
}

void TfrmMain::updateListHint()
{
    if (!Catalog)
        return;
    // The volume count is refreshed first. The hint to create and add shows only while the
    // catalogue has no volume.
    Catalog->CountContents();
    if (Catalog->VolumnCount > 0) {
        m_listHint->hide();
        return;
    }
    m_listHint->showHint(
        QStringLiteral("Create a category with New, then add a disc, card or folder with Add"),
        {actions.Action_NewCategory, actions.Action_AddVolumn},
        {QStringLiteral("New"), QStringLiteral("Add")});
}

// ---- the contents list

void TfrmMain::showLocationColumn(bool shown)
{
    m_columns->showLocation(shown);
}

void TfrmMain::showSortIndicator()
{
    QHeaderView* header = ListView->header();
    // The indicator appears only while the model reports its rows in sort order, showing that
    // column and direction.
    header->setSortIndicatorShown(m_contents->rowsInSortOrder());
    if (m_contents->rowsInSortOrder())
        header->setSortIndicator(m_contents->sortColumn(), m_contents->sortAscending()
                                                               ? Qt::AscendingOrder
                                                               : Qt::DescendingOrder);
}

void TfrmMain::ListViewColumnClick(int column)
{
    BusyCursor busy;
    guarded([&] { m_contents->columnClicked(column); });
    showSortIndicator();
    // After a re-sort, the selected row is scrolled back into view wherever it moved.
    const int row = selectedRow();
    if (row >= 0)
        ListView->scrollTo(m_contents->index(row, 0));
}

int TfrmMain::selectedRow() const
{
    const QModelIndexList rows = ListView->selectionModel()->selectedRows();
    // The result is -1 when no row is selected.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TfrmMain::ListViewSelectItem(int row)
{
    QString fileInfo;
    guarded([&] {
        const QString name = m_contents->rowName(row);
        const qint64 key = m_contents->rowKey(row);
        // Folder rows hide the frame. An image shows the frame only when a thumbnail is stored.
        // Music and video rows always show it, with a cover or frame when there is one and their
        // facts otherwise.
        if (m_contents->isFolderRow(row)) {
            HideThumbnailFrame();
        } else if (IsImageFile(name)) {
            const ShownThumbnail stored = LoadThumbnail(m_session.connection(), key);
            if (stored.found) {
                QString extraInfo;
                QString description;
                GetFileTexts(m_session.connection(), key, fileInfo, extraInfo, description);
                // For images, the status text is the FileInfo stored with the thumbnail, in place
                // of the one GetFileTexts returned.
                fileInfo = stored.fileInfo;
                ShowThumbnailFrame();
                ThumbnailFrame->ShowImageInfo(stored.picture, stored.jpeg, name, extraInfo,
                                              description);
            }
        } else if (IsMP3File(name) || IsWMAFile(name) || IsMusicFile(name) || IsVideoFile(name)) {
            QString extraInfo;
            QString description;
            GetFileTexts(m_session.connection(), key, fileInfo, extraInfo, description);
            const QString heading =
                IsVideoFile(name) ? QStringLiteral("Video Info") : QStringLiteral("Music Info");
            // A cover or a video's frame is shown as an image's thumbnail is.
            const ShownThumbnail stored =
                IsWMAFile(name) ? ShownThumbnail() : LoadThumbnail(m_session.connection(), key);
            ShowThumbnailFrame();
            if (stored.found)
                ThumbnailFrame->ShowImageInfo(stored.picture, stored.jpeg, name, extraInfo,
                                              description, heading);
            else
                ThumbnailFrame->ShowMusicInfo(extraInfo, description, heading);
        } else {
            HideThumbnailFrame();
        }
    });
    // The status panel gets the file's FileInfo. It stays empty for folders, for other kinds of
    // files, and when the guarded work failed.
    setStatusText(0, fileInfo);
}

void TfrmMain::ListViewInfoTip(int row, const QPoint& globalPos)
{
    QString fileInfo;
    QString extraInfo;
    // No row or a folder row leaves both texts empty.
    if (row >= 0 && !m_contents->isFolderRow(row)) {
        guarded([&] {
            QString description;
            GetFileTexts(m_session.connection(), m_contents->rowKey(row), fileInfo, extraInfo,
                         description);
        });
    }
    // CRLF pairs are turned into LF so the tooltip does not show them as extra breaks.
    extraInfo.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A found file's tip first says which medium to fetch.
    if (isFoundFileRow(row)) {
        QString medium;
        guarded([&] { medium = mediumTipText(m_contents->rowVolumnID(row)); });
        if (!extraInfo.isEmpty())
            medium += QLatin1String("\n\n");
        extraInfo.prepend(medium);
    }
    // An empty text hides any tip still showing from another row.
    if (extraInfo.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, extraInfo, ListView->viewport());
    setStatusText(0, fileInfo);
}

void TfrmMain::ListViewDblClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // A found file is shown where it lies; its Properties are in its popup.
    if (isFoundFileRow(row)) {
        ShowInCatalogue(row);
        return;
    }
    const qint64 key = m_contents->rowKey(row);
    if (m_contents->isFolderRow(row)) {
        QTreeWidgetItem* node = TreeView->currentItem();
        // Only the current node's direct children are searched for a folder with the row's key.
        // Selecting the one found runs TreeViewChange, and no match does nothing.
        for (int i = 0; node && i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            if (nodeKind(child) == NodeKind::Folder && nodeObject(child)->ID == key) {
                node->setExpanded(true);
                TreeView->setCurrentItem(child);
                return;
            }
        }
    } else if (key != 0) {
        ShowFileProperties(key);
    }
}

namespace
{
bool isEnterKey(const QKeyEvent* event)
{
    // The keypad modifier is ignored so that the keypad's Enter counts too. Any other modifier,
    // such as Shift, rules the key out.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

bool isPopupKey(const QKeyEvent* event)
{
    // The Menu key alone or Shift+F10 opens the popup, as a right click would.
    return (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) ||
           (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
}
} // namespace

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = ListView->indexAt(help->pos());
        ListViewInfoTip(index.isValid() ? index.row() : -1, help->globalPos());
        // The event is consumed so the view shows no tooltip of its own in place of the file's.
        return true;
    }
    if (event->type() == QEvent::KeyPress && isPopupKey(static_cast<QKeyEvent*>(event)) &&
        (watched == ListView || watched == TreeView)) {
        // The row popup is used only for a found file selected in the list. Any other list row,
        // and the tree, get the node popup.
        if (watched == ListView && isFoundFileRow(selectedRow()))
            popupAtSelectedRow();
        else
            popupAtSelectedNode();
        return true;
    }
    // Enter acts on the key press the view received itself: the release that follows a
    // dialog closed with Enter belongs to that dialog, not to the view that gets it.
    if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(event))) {
        if (watched == ListView) {
            ListViewDblClick();
            return true;
        }
        if (watched == TreeView) {
            openNode(TreeView->currentItem());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- the thumbnail frame

void TfrmMain::ShowThumbnailFrame()
{
    if (!ThumbnailFrame) {
        // The frame is made on first need, below the list. The list takes all later growth.
        // Without kept sizes the frame gets its hint and the list the rest, but at least 100
        // pixels: for example, 600 pixels of height and a 200-pixel hint give 400 and 200, and 250
        // pixels give 100 and 200.
        ThumbnailFrame = new TThumbnailFrame(pnlRight);
        pnlRight->addWidget(ThumbnailFrame);
        pnlRight->setStretchFactor(0, 1);
        pnlRight->setStretchFactor(1, 0);
        const int total = pnlRight->height();
        const int frame = ThumbnailFrame->sizeHint().height();
        pnlRight->setSizes(m_keptFrameSizes.size() == 2
                               ? m_keptFrameSizes
                               : QList<int>{qMax(total - frame, 100), frame});
    }
    ThumbnailFrame->show();
}

void TfrmMain::HideThumbnailFrame()
{
    // The frame is only hidden, not destroyed, so its sizes are saved with the layout.
    if (ThumbnailFrame)
        ThumbnailFrame->hide();
}
