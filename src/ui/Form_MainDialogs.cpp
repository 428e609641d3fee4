// The main window's commands that open a dialog: New Category, Add Volumn, Properties on a
// node or a row, Preferences and About. Each runs its dialog modally and then brings the
// tree in line with what the dialog changed.

#include "ui/Form_Main.h"

#include "app/AppSession.h"
#include "model/Manage_Objects.h"
#include "ui/ContentsModel.h"
#include "ui/Form_About.h"
#include "ui/Form_Catalog.h"
#include "ui/Form_Category.h"
#include "ui/Form_File.h"
#include "ui/Form_Folder.h"
#include "ui/Form_Preferences.h"
#include "ui/Form_Volumn.h"
#include "ui/Frame_Thumbnail.h"
#include "ui/Icons.h"

#include <QItemSelectionModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

void TfrmMain::bindDialogCommands()
{
    setHandler(actions.Action_NewCategory, this, [this] { Action_NewCategoryExecute(); });
    setHandler(actions.Action_AddVolumn, this, [this] { Action_AddVolumnExecute(); });
    setHandler(actions.Action_Properties, this, [this] { Action_PropertiesExecute(); });
    setHandler(actions.Action_Preferences, this, [this] { Action_PreferencesExecute(); });
    setHandler(actions.Action_About, this, [this] { Action_AboutExecute(); });
}

bool TfrmMain::EditCategory(TCategory& category)
{
    return ::EditCategory(category, Catalog.get(), this,
                          refusal(QStringLiteral("saving the category")));
}

bool TfrmMain::EditVolumn(TVolumn& volumn, bool isNew, qint64* updatedInstead)
{
    // A catalogue without categories can make its first one from the volume dialog.
    return ::EditVolumn(
        volumn, isNew, m_session.preferences(), Catalog.get(), this,
        [this] { return Action_NewCategoryExecute(); }, updatedInstead,
        refusal(QStringLiteral("saving the volume")));
}

void TfrmMain::EditFolder(TFolder& folder)
{
    ::EditFolder(folder, this, refusal(QStringLiteral("saving the folder's description")));
}

void TfrmMain::ShowFileProperties(qint64 fileID)
{
    if (!::ShowFileProperties(m_session.connection(), fileID, this,
                              refusal(QStringLiteral("saving the file's description"))))
        return;
    // The frame shows the new description at once when it shows that file.
    const int row = selectedRow();
    if (row >= 0 && m_contents->rowKey(row) == fileID && !m_contents->isFolderRow(row) &&
        ThumbnailFrame && ThumbnailFrame->isVisible())
        ListViewSelectItem(row);
}

void TfrmMain::ShowCatalogSummary()
{
    ::ShowCatalogSummary(*Catalog, this);
}

qint64 TfrmMain::Action_NewCategoryExecute()
{
    auto category = std::make_unique<TCategory>(m_session.connection());
    QTreeWidgetItem* selected = TreeView->currentItem();
    if (nodeKind(selected) == NodeKind::Category)
        category->ParentCategoryID = nodeObject(selected)->ID;
    if (!EditCategory(*category))
        return 0;
    QTreeWidgetItem* parentNode =
        category->ParentCategoryID > 0 ? FindCategoryNode(category->ParentCategoryID) : nullptr;
    if (!parentNode) {
        category->ParentCategoryID = 0;
        parentNode = rootNode();
    }
    TCategory& added = Catalog->addCategory(std::move(category));
    AddCategoryNode(parentNode, added);
    parentNode->setExpanded(true);
    return added.ID;
}

void TfrmMain::Action_AddVolumnExecute()
{
    QTreeWidgetItem* selected = TreeView->currentItem();
    if (!selected)
        return;
    auto volumn = std::make_unique<TVolumn>(m_session.connection());
    if (nodeKind(selected) == NodeKind::Category)
        volumn->CategoryID = nodeObject(selected)->ID;
    qint64 updated = 0;
    if (!EditVolumn(*volumn, true, &updated)) {
        // A cancelled scan has removed what it stored. A volume updated instead was read
        // afresh: its folder nodes are made again, and it is shown.
        if (QTreeWidgetItem* node = updated > 0 ? FindVolumeNode(updated) : nullptr) {
            dropFolderNodes(node);
            if (TreeView->currentItem() == node)
                TreeViewChange(node);
            else
                TreeView->setCurrentItem(node);
        }
        return;
    }
    QTreeWidgetItem* categoryNode = FindCategoryNode(volumn->CategoryID);
    if (!categoryNode)
        return;
    TVolumn& added = Catalog->addVolume(std::move(volumn));
    // The new volume comes first under its category and is selected, which lists it.
    QTreeWidgetItem* node = AddVolumeNode(categoryNode, added, 0);
    if (QTreeWidgetItem* parent = categoryNode->parent())
        parent->setExpanded(true);
    categoryNode->setExpanded(true);
    TreeView->setCurrentItem(node);
    TreeView->scrollToItem(node);
}

void TfrmMain::nodeRenamed(QTreeWidgetItem* node)
{
    if (node == TreeView->currentItem())
        setStatusText(1, node->text(0));
}

void TfrmMain::moveNode(QTreeWidgetItem* node, QTreeWidgetItem* newParent)
{
    if (!newParent || node->parent() == newParent)
        return;
    const bool wasCurrent = TreeView->currentItem() == node;
    TreeView->blockSignals(true);
    node->parent()->removeChild(node);
    newParent->addChild(node);
    TreeView->blockSignals(false);
    newParent->setExpanded(true);
    if (wasCurrent)
        TreeView->setCurrentItem(node);
}

QTreeWidgetItem* TfrmMain::FindVolumeNode(qint64 volumnID) const
{
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        if (nodeKind(*it) == NodeKind::Volume && nodeObject(*it)->ID == volumnID)
            return *it;
    }
    return nullptr;
}

TFolder* TfrmMain::listedFolder(qint64 folderID) const
{
    // The list shows the children of the selected volume or folder node.
    QTreeWidgetItem* node = TreeView->currentItem();
    const TFolderList* folders = nullptr;
    if (nodeKind(node) == NodeKind::Volume)
        folders = &static_cast<TVolumn*>(nodeObject(node))->Folders;
    else if (nodeKind(node) == NodeKind::Folder)
        folders = &static_cast<TFolder*>(nodeObject(node))->SubFolders;
    if (!folders)
        return nullptr;
    for (const auto& folder : *folders) {
        if (folder->ID == folderID)
            return folder.get();
    }
    return nullptr;
}

void TfrmMain::Action_PropertiesExecute()
{
    // The list's selected row while the list has the focus; otherwise (the tree, or a field
    // of the Search page) the selected node.
    const int row = selectedRow();
    if (ListView->hasFocus() && row >= 0) {
        if (!m_contents->isFolderRow(row)) {
            ShowFileProperties(m_contents->rowKey(row));
        } else if (TFolder* folder = listedFolder(m_contents->rowKey(row))) {
            EditFolder(*folder);
        }
        return;
    }
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node)
        return;
    switch (nodeKind(node)) {
    case NodeKind::Category: {
        auto* category = static_cast<TCategory*>(nodeObject(node));
        if (EditCategory(*category)) {
            node->setText(0, category->Name);
            nodeRenamed(node);
            node->setIcon(0, treeIcon(category->ImageIndex));
            moveNode(node, category->ParentCategoryID > 0
                               ? FindCategoryNode(category->ParentCategoryID)
                               : rootNode());
        }
        break;
    }
    case NodeKind::Volume: {
        auto* volumn = static_cast<TVolumn*>(nodeObject(node));
        if (EditVolumn(*volumn, false)) {
            node->setText(0, volumn->Name);
            nodeRenamed(node);
            moveNode(node, FindCategoryNode(volumn->CategoryID));
        }
        break;
    }
    case NodeKind::Folder:
        EditFolder(*static_cast<TFolder*>(nodeObject(node)));
        break;
    case NodeKind::Root:
        ShowCatalogSummary();
        break;
    case NodeKind::None:
        break;
    }
}

void TfrmMain::Action_PreferencesExecute()
{
    showPreferences(m_session.preferences(), this);
}

void TfrmMain::Action_AboutExecute()
{
    showAbout(this);
}
