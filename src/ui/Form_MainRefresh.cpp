// The window on a catalogue shared through a server: what other desktops change in its
// categories and volumes comes into the tree while the window runs.
#include "ui/Form_Main.h"

#include "app/AppSession.h"
#include "app/CatalogueListener.h"
#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/PixloreError.h"
#include "model/CatalogueRefresh.h"
#include "model/Manage_Objects.h"
#include "ui/CatalogueTree.h"
#include "ui/ContentsModel.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>

namespace
{

// While a dialog, a menu, a drag or a caption edit holds on to the tree's objects, a refresh
// waits and looks again this often.
constexpr int kWaitMs = 250;

// Reads what the changes name on a connection of its own; an error is logged and given back.
std::shared_ptr<RefreshedCatalogue>
readInBackground(const QString& location, const CatalogueChanges& changes, QString* error)
{
    try {
        DBConnection connection;
        connection.open(location);
        return std::make_shared<RefreshedCatalogue>(readChanges(connection, changes));
    } catch (const std::exception& e) {
        *error = errorText(e);
        WriteLog(QStringLiteral("The catalogue could not be read again after another desktop "
                                "changed it: %1")
                     .arg(*error));
        return nullptr;
    }
}

} // namespace

// What the user sees of the tree and the list, kept across a refresh by the objects' keys.
struct TfrmMain::ShownPlace {
    QList<NodeKey> currentPath; // from the root down to the selected node
    QSet<NodeKey> expanded;
    NodeKey top{0, -1}; // the first node in view
    int listScroll = 0;
    bool listRowIsFolder = false;
    qint64 listRowKey = -1; // the list's selected row; -1: none
};

namespace
{
using NodeKey = TfrmMain::NodeKey;

NodeKey keyOf(const QTreeWidgetItem* node)
{
    const NodeKind kind = TfrmMain::nodeKind(node);
    return {int(kind), kind == NodeKind::Root ? 0 : TfrmMain::nodeObject(node)->ID};
}
} // namespace

void TfrmMain::listenForChanges()
{
    if (m_session.connection().engine() != DBConnection::Engine::PostgreSql)
        return;
    try {
        m_listener = new CatalogueListener(m_session.databasePath(), this);
    } catch (const SqlError& e) {
        // The window works as before; it only does not see other desktops' changes.
        WriteLog(QStringLiteral("Changes made by other desktops will not show until the next "
                                "start: %1")
                     .arg(e.message()));
        return;
    }
    connect(m_listener, &CatalogueListener::changed, this, [this] {
        m_waitingChanges.merge(m_listener->take());
        startRefresh();
    });
    connect(m_listener, &CatalogueListener::lost, this, [this] {
        setStatusText(0, QStringLiteral("The connection to the catalogue's server was lost: "
                                        "changes made by other desktops no longer show."));
        WriteLog(QStringLiteral("The connection to the catalogue's server %1 was lost.")
                     .arg(m_session.databasePath()));
    });
    m_refreshWait = new QTimer(this);
    m_refreshWait->setSingleShot(true);
    m_refreshWait->setInterval(kWaitMs);
    connect(m_refreshWait, &QTimer::timeout, this, &TfrmMain::startRefresh);
}

bool TfrmMain::refreshMustWait() const
{
    // A modal dialog or a menu may act on a node's object when it closes; a drag or an edit
    // of a caption names its node.
    const auto* tree = static_cast<const CatalogueTree*>(TreeView);
    return QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           tree->draggedNode() || tree->isEditingCaption();
}

void TfrmMain::startRefresh()
{
    if (m_refreshRunning || m_waitingChanges.isEmpty() || !Catalog)
        return;
    if (refreshMustWait()) {
        m_refreshWait->start();
        return;
    }
    const CatalogueChanges changes = std::exchange(m_waitingChanges, CatalogueChanges());
    m_refreshRunning = true;
    auto error = std::make_shared<QString>();
    auto* watcher = new QFutureWatcher<std::shared_ptr<RefreshedCatalogue>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, changes, error] {
        watcher->deleteLater();
        m_refreshRunning = false;
        std::shared_ptr<RefreshedCatalogue> read = watcher->result();
        if (!read) {
            setStatusText(
                0,
                QStringLiteral("The changes of another desktop could not be read: %1").arg(*error));
        } else if (refreshMustWait() || !Catalog) {
            // A dialog opened meanwhile: what was read may be stale when it closes.
            m_waitingChanges.merge(changes);
        } else {
            showRefreshed(std::move(*read));
        }
        startRefresh();
    });
    watcher->setFuture(
        QtConcurrent::run(readInBackground, m_session.databasePath(), changes, error.get()));
}

void TfrmMain::showRefreshed(RefreshedCatalogue read)
{
    const ShownPlace place = shownPlace();
    // The list shows the selected node's rows again when the node was read afresh.
    QSet<qint64> changedVolumes;
    if (read.whole) {
        read.whole->rebindConnection(m_session.connection());
        read.whole->DatabasePath = Catalog->DatabasePath;
        read.whole->DatabaseSize = Catalog->DatabaseSize;
        Catalog = std::move(read.whole);
    } else {
        bool categoryUnknown = false;
        for (auto& [id, volumn] : read.volumes) {
            changedVolumes.insert(id);
            if (volumn)
                volumn->rebindConnection(m_session.connection());
            categoryUnknown = !Catalog->replaceVolume(id, std::move(volumn)) || categoryUnknown;
        }
        // A volume moved into a category this window has not seen yet: the categories are
        // read again too.
        if (categoryUnknown) {
            m_waitingChanges.categories = true;
            m_refreshWait->start();
        }
    }
    TreeView->blockSignals(true);
    TreeView->clear();
    FillCategoryTree();
    TreeView->setCurrentItem(nullptr);
    TreeView->blockSignals(false);
    showPlace(place, changedVolumes);
    updateListHint();
    updateCommandEnabling();
    Q_EMIT treeRefreshed();
}

TfrmMain::ShownPlace TfrmMain::shownPlace() const
{
    ShownPlace place;
    for (QTreeWidgetItem* at = TreeView->currentItem(); at; at = at->parent())
        place.currentPath.prepend(keyOf(at));
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        if ((*it)->isExpanded())
            place.expanded.insert(keyOf(*it));
    }
    if (QTreeWidgetItem* top = TreeView->itemAt(QPoint(1, 1)))
        place.top = keyOf(top);
    place.listScroll = ListView->verticalScrollBar()->value();
    const int row = selectedRow();
    if (row >= 0 && !m_listShowsSearch) {
        place.listRowIsFolder = m_contents->isFolderRow(row);
        place.listRowKey = m_contents->rowKey(row);
    }
    return place;
}

// The child of `node` that shows the object `key`, its folder nodes made first as opening it
// makes them; none when it has gone.
QTreeWidgetItem* TfrmMain::childShowing(QTreeWidgetItem* node, const NodeKey& key)
{
    if (nodeKind(node) == NodeKind::Volume)
        addVolumeFolderNodes(node);
    else if (nodeKind(node) == NodeKind::Folder)
        addSubFolderNodes(node);
    for (int i = 0; i < node->childCount(); ++i) {
        if (keyOf(node->child(i)) == key)
            return node->child(i);
    }
    return nullptr;
}

void TfrmMain::expandAsBefore(QTreeWidgetItem* node, const QSet<NodeKey>& expanded)
{
    if (!expanded.contains(keyOf(node))) {
        node->setExpanded(false); // the root comes expanded
        return;
    }
    if (nodeKind(node) == NodeKind::Volume)
        addVolumeFolderNodes(node);
    else if (nodeKind(node) == NodeKind::Folder)
        addSubFolderNodes(node);
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i)
        expandAsBefore(node->child(i), expanded);
}

void TfrmMain::showPlace(const ShownPlace& place, const QSet<qint64>& changedVolumes)
{
    QTreeWidgetItem* root = rootNode();
    expandAsBefore(root, place.expanded);
    // The selected node, or the nearest node above it that is still there.
    QTreeWidgetItem* current = root;
    bool sameNode = !place.currentPath.isEmpty();
    bool inChangedVolume = false;
    for (qsizetype i = 1; i < place.currentPath.size(); ++i) {
        QTreeWidgetItem* child = childShowing(current, place.currentPath[i]);
        if (!child) {
            sameNode = false;
            break;
        }
        current = child;
        if (nodeKind(current) == NodeKind::Volume &&
            changedVolumes.contains(nodeObject(current)->ID))
            inChangedVolume = true;
    }
    for (QTreeWidgetItem* up = current->parent(); up; up = up->parent())
        up->setExpanded(true);
    if (sameNode && (!inChangedVolume || m_listShowsSearch)) {
        // The list still shows the node's rows as they are (or a search's).
        TreeView->blockSignals(true);
        TreeView->setCurrentItem(current);
        TreeView->blockSignals(false);
        setStatusText(1, current->text(0));
    } else {
        // The tree was made anew without a selected node: this one is announced, and listed.
        TreeView->setCurrentItem(current);
        if (sameNode)
            showListPlace(place);
    }
    if (QTreeWidgetItem* top = findShown(place.top))
        TreeView->scrollToItem(top, QAbstractItemView::PositionAtTop);
}

QTreeWidgetItem* TfrmMain::findShown(const NodeKey& key) const
{
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        if (keyOf(*it) == key)
            return *it;
    }
    return nullptr;
}

void TfrmMain::showListPlace(const ShownPlace& place)
{
    for (int row = 0; place.listRowKey >= 0 && row < m_contents->rowCount(); ++row) {
        if (m_contents->isFolderRow(row) == place.listRowIsFolder &&
            m_contents->rowKey(row) == place.listRowKey) {
            ListView->setCurrentIndex(m_contents->index(row, 0));
            break;
        }
    }
    ListView->verticalScrollBar()->setValue(place.listScroll);
}
