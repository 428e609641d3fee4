#include "ui/CatalogueTree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace
{
// An edited caption goes to the tree's owner, which stores the name, instead of into the
// node.
class CaptionDelegate : public QStyledItemDelegate
{
public:
    explicit CaptionDelegate(CatalogueTree* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_tree->captionEdited(index, line->text());
    }

private:
    CatalogueTree* m_tree;
};
} // namespace

CatalogueTree::CatalogueTree(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new CaptionDelegate(this));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void CatalogueTree::editCaption(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Only this call opens an editor: the tree has no edit triggers.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    editItem(node);
}

void CatalogueTree::captionEdited(const QModelIndex& index, const QString& text)
{
    QTreeWidgetItem* node = itemFromIndex(index);
    if (node && renamed)
        renamed(node, text);
}

void CatalogueTree::beginDrag(QTreeWidgetItem* node)
{
    m_dragged = node;
    if (node)
        setCurrentItem(node);
}

void CatalogueTree::startDrag(Qt::DropActions supportedActions)
{
    beginDrag(currentItem());
    QTreeWidget::startDrag(supportedActions);
    endDrag();
}

bool CatalogueTree::fromThisTree(const QDropEvent* event) const
{
    // A drag of our own is under way exactly while startDrag runs; a drag from elsewhere
    // (another program, another view) has another source or none.
    return m_dragged && (event->source() == this || event->source() == nullptr);
}

bool CatalogueTree::accepts(const QDropEvent* event) const
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    return acceptsDrop && acceptsDrop(fromThisTree(event), m_dragged, target);
}

void CatalogueTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (fromThisTree(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CatalogueTree::dragMoveEvent(QDragMoveEvent* event)
{
    // The default handling also scrolls the tree near its edges and shows the indicator.
    QTreeWidget::dragMoveEvent(event);
    if (accepts(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CatalogueTree::dropEvent(QDropEvent* event)
{
    // The nodes move by what the owner does with the catalogue, never by the widget's own
    // drop handling.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    const bool accepted = accepts(event);
    QTreeWidgetItem* dragged = m_dragged;
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (accepted && dropped)
        dropped(dragged, target);
}
