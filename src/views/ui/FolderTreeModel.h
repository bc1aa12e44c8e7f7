#pragma once

#include <QAbstractListModel>
#include <QPixmap>

#include "document/TamriskDoc.h"
#include "platform/TreeCtrl.h"
#include "views/ListedRows.h"

namespace tamrisk {

// The rows a TreeCtrl lists, as a flat list for the tree view: row n is the n-th listed item (the
// root and every folder whose ancestors are all open, in listing order), an index carries its
// item's handle, and the view draws each row's level itself. What is open is the tree's expanded
// bits: opening or closing a folder is one insertion or removal of the rows below it, and the
// row of an item and the item of a row cost its depth (ListedRows), so that nothing here costs
// the size of the result.
//
// As the document's observer it tells the view of each change the document makes in place (a
// rescan, a move to the trash) as the insertions, removals and moves of rows it makes.
class FolderTreeModel : public QAbstractListModel, public TreeEditObserver {
    Q_OBJECT
  public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    // Shows `tree` (null: nothing) with images cut from `strip` (16 x 16 each), and image 7 for a
    // folder that could not be read completely. One reset.
    void SetTree(TreeCtrl* tree, const QPixmap* strip);
    const TreeCtrl* Tree() const { return m_tree; }
    const ListedRows& Rows() const { return m_rows; }

    TreeItem ItemOf(const QModelIndex& index) const;
    // The index of `row`, known to hold `item` (no look-up).
    QModelIndex IndexAt(std::size_t row, TreeItem item) const { return Make(row, item); }
    // The item's row, or an invalid index when it is not listed.
    QModelIndex IndexOf(TreeItem item) const;
    int LevelOf(const QModelIndex& index) const;
    int LevelOf(TreeItem item) const { return m_rows.LevelOf(item); }

    // Opens or closes one folder, its rows below coming or going as one insertion or removal.
    // False when nothing changed (a folder without sub-folders never opens).
    bool SetExpanded(TreeItem item, bool expanded);
    // Several changes of what is open, as one change of the layout: between the two, Open and
    // Close change the bits and note what changed. Rows on their own that are no longer listed
    // pass to their nearest listed ancestor (the current row to the folder closed above it).
    void BeginChanges();
    void Open(TreeItem item);
    void Close(TreeItem item);
    void EndChanges();

    // What the tree has open at or below `item` changed without this being told: its rows are
    // counted again, as one change of the layout. Costs the subtree.
    void Recount(TreeItem item);

    // Around a reordering of children in the tree (a sort): the rows that stand for something
    // (the view's current row and selection) follow their items.
    void BeginReorder();
    void EndReorder();

    // Around appending `count` items without children at the end of `parent`'s children (kNone:
    // the top level), as the live list of a scan does: one insertion.
    void BeginAppendRows(TreeItem parent, int count);
    void EndAppendRows();

    // TreeEditObserver
    void BeginRemoveRows(TreeItem parent, int first, int last) override;
    void EndRemoveRows() override;
    void BeginInsertRows(TreeItem parent, int first, int last) override;
    void EndInsertRows() override;
    void BeginReorder(const std::vector<TreeItem>& parents) override;
    void EndReorder(const std::vector<std::pair<TreeItem, int>>& moved) override;
    // The item's text or image changed.
    void ItemChanged(TreeItem item);

    int rowCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The one column's title (hidden; assistive technology reads it).
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    QModelIndex Make(std::size_t row, TreeItem item) const;
    // Persistent indexes to the rows of their items now, or of their nearest listed ancestor.
    void FollowItems();

    TreeCtrl* m_tree = nullptr;
    ListedRows m_rows;
    QPixmap m_images[8];
    // A change of the document in place, between its Begin and its End.
    TreeItem m_editParent = TreeItem::kNone;
    std::size_t m_editRows = 0;
    bool m_editSignalled = false;
    int m_changes = 0;
};

}  // namespace tamrisk
