#pragma once

#include <QAbstractItemModel>
#include <QPixmap>

#include "document/TamriskDoc.h"
#include "platform/TreeCtrl.h"

namespace tamrisk {

// Shows a TreeCtrl to a QTreeView without copying it: an index carries its item's handle, and
// every item knows its row, so index(), parent() and rowCount() are O(1) at any size. As the
// document's observer it tells the view of each change the document makes in place, row by row,
// so that the view keeps what is open, selected and scrolled to outside the changed rows.
class FolderTreeModel : public QAbstractItemModel, public TreeEditObserver {
    Q_OBJECT
  public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    // Shows `tree` (null: nothing) with images cut from `strip` (16 x 16 each), and image 7 for a
    // folder that could not be read completely. One reset.
    void SetTree(const TreeCtrl* tree, const QPixmap* strip);
    const TreeCtrl* Tree() const { return m_tree; }

    TreeItem ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOf(TreeItem item) const;

    // Around a reordering of children in the tree (a sort): the persistent indexes (the view's
    // expanded items, its current item) follow their items to their new rows.
    void BeginReorder();
    void EndReorder();

    // TreeEditObserver
    void BeginRemoveRows(TreeItem parent, int first, int last) override;
    void EndRemoveRows() override;
    void BeginInsertRows(TreeItem parent, int first, int last) override;
    void EndInsertRows() override;
    void BeginReorder(const std::vector<TreeItem>& parents) override;
    void EndReorder(const std::vector<std::pair<TreeItem, int>>& moved) override;
    // The item's text or image changed.
    void ItemChanged(TreeItem item);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    const TreeCtrl* m_tree = nullptr;
    QList<QPersistentModelIndex> m_reordered;
    QPixmap m_images[8];
};

}  // namespace tamrisk
