#pragma once

#include <QTreeWidget>

#include <functional>

// The catalogue tree: a tree widget that drags its own nodes and leaves the decision on a
// drop, and what a drop does, to its owner. The node pressed and moved becomes the selected
// node and is the one dragged.
class CatalogueTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CatalogueTree(QWidget* parent = nullptr);

    // Whether a drop of `dragged` onto `target` is accepted; fromTree tells whether the drag
    // started in this tree.
    std::function<bool(bool fromTree, const QTreeWidgetItem* dragged,
                       const QTreeWidgetItem* target)>
        acceptsDrop;
    // Carries out an accepted drop.
    std::function<void(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> dropped;
    // Called with the text typed when an edit of a node's caption ends; the node keeps its
    // caption unless the owner changes it.
    std::function<void(QTreeWidgetItem* node, const QString& text)> renamed;

    // Opens an editor on the node's caption.
    void editCaption(QTreeWidgetItem* node);
    // Hands an ended edit of the node at `index` to `renamed` (the editor's delegate).
    void captionEdited(const QModelIndex& index, const QString& text);

    // The node being dragged from this tree; null when no drag of its own is under way.
    QTreeWidgetItem* draggedNode() const { return m_dragged; }
    // Marks `node` as dragged from this tree, as pressing it and moving the mouse does (the
    // drag itself, or a test, then sends the drag and drop events).
    void beginDrag(QTreeWidgetItem* node);
    void endDrag() { m_dragged = nullptr; }
    // Whether an editor is open on a node's caption.
    bool isEditingCaption() const { return state() == EditingState; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool fromThisTree(const QDropEvent* event) const;
    bool accepts(const QDropEvent* event) const;

    QTreeWidgetItem* m_dragged = nullptr;
};
