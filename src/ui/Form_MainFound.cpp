// What the list offers on a search's rows: where each found file lies, its medium in the
// info tip, and Show in Catalogue, which takes the user to the file in the tree and list.
#include "ui/Form_Main.h"

#include "app/AppSession.h"
#include "app/LocaleText.h"
#include "model/FolderPlaces.h"
#include "model/Manage_Objects.h"
#include "model/VolumeMedium.h"
#include "ui/CommandGuards.h"
#include "ui/ContentsModel.h"

#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace
{

QTreeWidgetItem* childFolderNode(QTreeWidgetItem* node, qint64 folderID)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (TfrmMain::nodeKind(child) == NodeKind::Folder &&
            TfrmMain::nodeObject(child)->ID == folderID)
            return child;
    }
    return nullptr;
}

} // namespace

bool TfrmMain::isFoundFileRow(int row) const
{
    return m_contents->showsLocations() && row >= 0 && row < m_contents->rowCount() &&
           !m_contents->isFolderRow(row);
}

void TfrmMain::bindFoundFileCommands()
{
    setHandler(actions.Action_ShowInCatalogue, this, [this] { ShowInCatalogue(selectedRow()); });
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on a found file selects it and offers what can be done with it; the
    // rows of a folder have no popup of their own.
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = ListView->indexAt(at);
        if (!index.isValid() || !isFoundFileRow(index.row()))
            return;
        ListView->setCurrentIndex(index);
        actions.ListPopMenu->popup(ListView->viewport()->mapToGlobal(at));
    });
}

void TfrmMain::popupAtSelectedRow()
{
    const int row = selectedRow();
    QPoint at(0, 0);
    if (row >= 0) {
        const QModelIndex index = m_contents->index(row, 0);
        ListView->scrollTo(index);
        at = ListView->visualRect(index).bottomLeft() + QPoint(16, 0);
    }
    actions.ListPopMenu->popup(ListView->viewport()->mapToGlobal(at));
}

QTreeWidgetItem* TfrmMain::folderNodeOf(qint64 volumnID, qint64 folderID)
{
    QTreeWidgetItem* node = FindVolumeNode(volumnID);
    if (!node)
        return nullptr;
    // Folder nodes are made on the way down, as selecting each folder in turn makes them.
    addVolumeFolderNodes(node);
    for (qint64 folder : FolderPlaces(m_session.connection()).folderChain(folderID)) {
        if (nodeKind(node) == NodeKind::Folder)
            addSubFolderNodes(node);
        QTreeWidgetItem* child = childFolderNode(node, folder);
        if (!child)
            break; // the catalogue changed since the search: as near as it still goes
        node = child;
    }
    return node;
}

void TfrmMain::ShowInCatalogue(int row)
{
    if (!isFoundFileRow(row))
        return;
    ShowFileInCatalogue(m_contents->rowKey(row), m_contents->rowVolumnID(row),
                        m_contents->rowFolderID(row));
}

bool TfrmMain::ShowFileInCatalogue(qint64 fileID, qint64 volumnID, qint64 folderID)
{
    BusyCursor busy;
    QTreeWidgetItem* node = nullptr;
    guarded([&] { node = folderNodeOf(volumnID, folderID); });
    if (!node) {
        setStatusText(0, QStringLiteral("The volume of this file is no longer in the catalogue."));
        return false;
    }
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    PageControl->setCurrentWidget(tstBrowse);
    if (TreeView->currentItem() == node)
        TreeViewChange(node);
    else
        TreeView->setCurrentItem(node);
    TreeView->scrollToItem(node);
    for (int listed = 0; listed < m_contents->rowCount(); ++listed) {
        if (!m_contents->isFolderRow(listed) && m_contents->rowKey(listed) == fileID) {
            const QModelIndex index = m_contents->index(listed, 0);
            ListView->setCurrentIndex(index);
            ListView->scrollTo(index, QAbstractItemView::PositionAtCenter);
            break;
        }
    }
    // Reached from another window (the duplicates'), this one comes to the front.
    raise();
    activateWindow();
    ListView->setFocus(Qt::OtherFocusReason);
    return true;
}

QString TfrmMain::mediumTipText(qint64 volumnID)
{
    const auto* volumn = static_cast<const TVolumn*>(nodeObject(FindVolumeNode(volumnID)));
    if (!volumn)
        return QString();
    const MediumPlace place = storedVolumeMedium(m_session.connection(), volumnID);
    QStringList lines{QStringLiteral("Volume: %1").arg(volumn->Name)};
    // The label first: it is what is written on the disc or the card.
    QStringList medium;
    if (!place.label.isEmpty())
        medium << QStringLiteral("label \"%1\"").arg(place.label);
    if (!volumn->VolumnType.isEmpty())
        medium << volumn->VolumnType;
    if (!volumn->SerialNumber.isEmpty())
        medium << QStringLiteral("serial number %1").arg(volumn->SerialNumber);
    if (!medium.isEmpty())
        lines << QStringLiteral("Medium: %1").arg(medium.join(QLatin1String(", ")));
    if (!place.fsType.isEmpty())
        lines << (place.device.isEmpty()
                      ? QStringLiteral("Filesystem: %1").arg(place.fsType)
                      : QStringLiteral("Filesystem: %1 on %2").arg(place.fsType, place.device));
    if (!volumn->Path.isEmpty())
        lines << QStringLiteral("Catalogued from: %1").arg(volumn->Path);
    return lines.join(QLatin1Char('\n'));
}
