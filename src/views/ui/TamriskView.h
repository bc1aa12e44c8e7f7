#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <deque>
#include <string>
#include <vector>

#include "scan/ScanJob.h"
#include "views/ui/FolderTreeModel.h"

namespace tamrisk {

class CTamriskDoc;

// The folder tree, the left pane: the rows the document's TreeCtrl lists, drawn as a tree control
// with lines and buttons draws them (the indentation, the branch lines and the expander of each
// row come from its level and its item), through a flat FolderTreeModel. The tree's expanded bits
// are what is open. Every command costs the rows it changes and the rows on screen, never the
// result's size or depth; nothing recurses along a chain of folders. While a scan runs it shows
// the live list the walk sends (the root and its first-level folders as they are reached). A
// folder dropped on it asks for a scan of that folder.
class CTamriskView : public QAbstractItemView {
    Q_OBJECT
  public:
    CTamriskView(CTamriskDoc* doc, const QPixmap* images, QWidget* parent = nullptr);
    // The scan the view asks whether one runs (while one does, the result is not read).
    void SetScanJob(const ScanJob* job) { m_scanJob = job; }
    ~CTamriskView() override;

    // Shows the document's tree as it now is, with its expanded items open.
    void ShowResult();
    // The live list of a scan: emptied at the start, then the root (level 0) and the first-level
    // folders (level 1) appended as the walk reaches them, the last one scrolled into view. The
    // items of a call go in together; when the list has grown so long that showing it costs,
    // they wait for a later call, so that the list never takes more than a small share of the
    // window's time however wide the folder.
    void BeginLiveList();
    void AddLiveItems(const std::vector<LiveItem>& items);
    bool ShowsLiveList() const { return m_model.Tree() == &m_liveTree; }
    // Live items taken but not yet shown.
    int PendingLiveItems() const { return static_cast<int>(m_livePending.size()); }

    // Opens the folder's ancestors, selects it and scrolls it into the middle of the view.
    void RevealFolder(TreeItem item);
    // As an item view's own (only the rows above or below), and for the current row also
    // sideways to its name.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Every folder open; the root's direct sub-folders folded (deeper ones keep their state).
    void ExpandAllFolders();
    void FoldFolders();
    // Around a reordering of the tree's children.
    void BeginReorder() { m_model.BeginReorder(); }
    void EndReorder();

    // Opens or closes the row's folder, as its button does.
    void expand(const QModelIndex& index) { SetOpen(m_model.ItemOf(index), true); }
    void collapse(const QModelIndex& index) { SetOpen(m_model.ItemOf(index), false); }
    void setExpanded(const QModelIndex& index, bool open) { SetOpen(m_model.ItemOf(index), open); }
    bool isExpanded(const QModelIndex& index) const { return IsOpen(m_model.ItemOf(index)); }
    bool IsOpen(TreeItem item) const;
    // The rows next to a row (invalid past either end).
    QModelIndex indexAbove(const QModelIndex& index) const;
    QModelIndex indexBelow(const QModelIndex& index) const;
    // The width of the one column, the rows' indentation included, and the indentation per
    // level.
    int columnWidth(int column) const { return column == 0 ? ColumnLength() : 0; }
    int indentation() const { return kIndent; }
    // The widest row on screen, its indentation included.
    int sizeHintForColumn(int column) const override;

    // Whether a drag carries something a drop could use, and the drop itself: used for the tree
    // and for the graph beside it.
    static bool CanDrop(const class QMimeData* data);
    void Drop(const class QMimeData* data);

    // The item of the first row on screen, and the current item (kNone: none, or the live list).
    TreeItem TopItem() const;
    TreeItem CurrentItem() const;
    // After the document changed the result in place (the model told the view row by row):
    // `current` becomes the current item and `top` the first row on screen (kNone: left as they
    // are). `changed`, the folder changed, shows what the tree has open below it, as it is.
    void ShowEdit(TreeItem changed, TreeItem top, TreeItem current);
    // Asks for the context menu of the current item, placed below it (the Menu key, Shift+F10,
    // the same keys on the graph).
    void RequestContextMenuAtCurrent();

    FolderTreeModel& Model() { return m_model; }
    const FolderTreeModel& Model() const { return m_model; }
    const CTamriskDoc& Document() const { return *m_doc; }
    // The height of one row.
    int RowHeight() const;
    // The first row on screen; rows below it follow with indexBelow.
    QModelIndex FirstVisibleIndex() const;
    int TopRow() const;
    // Calls f(row, item) for the rows on screen from `first` to `last` (counted from the top of
    // the screen), as far as there are rows.
    template <typename F>
    void ForEachRowOnScreen(int first, int last, F f) const;

    // QAbstractItemView
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void keyboardSearch(const QString& search) override;

  signals:
    // A folder (a local path) was dropped; the frame selects it and starts a scan. Both signals
    // come after the drop has been accepted and its event has returned.
    void FolderDropped(const QString& path);
    // Something that is no folder was dropped.
    void DroppedNotAFolder();
    // The rows moved without a scroll (an item opened or closed): the graph draws anew.
    void RowsChanged();
    // The tree scrolled by `rows` rows (positive: the contents moved down).
    void ScrolledRows(int rows);
    // The context menu of `item` (a folder of the result) is asked for at `global`: a right click
    // (which makes the item current), the Menu key or Shift+F10.
    void ContextMenuRequested(TreeItem item, const QPoint& global);
    // Another item became the current one (or none).
    void CurrentItemChanged();

  protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void reset() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    static constexpr int kIndent = 10;

    TreeCtrl& Tree();
    const TreeCtrl& Tree() const;
    // One folder opened or closed, with the rows below it; a current row below a folder that
    // closes passes to the folder.
    bool SetOpen(TreeItem item, bool open);
    // The rows: how many, the row at a y of the viewport (-1 for none), the y of a row.
    int Rows() const { return m_model.rowCount(); }
    int RowAt(int y) const;
    int RowY(int row) const;
    // The column's length: the window's width, or what the rows on screen need when more.
    int ColumnLength() const;
    // The button's area of a row, where a click opens or closes it (-1: no row has one there).
    int ExpanderRowAt(const QPoint& pos) const;
    QRect ExpanderRect(int row, TreeItem item, int level) const;
    bool ToggleAt(const QPoint& pos);
    // The arrow keys' moves left and right from the current row (`item` at `row`).
    QModelIndex MoveLeftFrom(TreeItem item);
    QModelIndex MoveRightFrom(int row, TreeItem item);
    // Rows first..last, as they are on screen.
    void DrawRows(QPainter* painter, int first, int last) const;
    void DrawRow(QPainter* painter, const class QStyleOptionViewItem& option,
                 const QModelIndex& index, int level, const std::vector<char>& hasNext) const;
    // Dotted lines from each folder to its siblings, and a box with + or - on folders that have
    // sub-folders, as a tree control with lines and buttons draws them; `hasNext[l]`: whether the
    // row's ancestor at level l (the row itself at its own level) has a next sibling.
    void DrawBranches(QPainter* painter, const QRect& rect, TreeItem item, int level,
                      const std::vector<char>& hasNext) const;
    // The row a type-ahead search lands on, -1 for none.
    int SearchRow(const QString& text, int startRow, TreeItem startItem) const;
    void FlushLiveItems();
    // Widens the column to the rows on screen, so that deep folders scroll sideways into view
    // rather than being elided. `grow`: keep the width when the rows now need less.
    void FitColumn(bool grow);
    void FitColumnLater(bool grow);
    // Scrolls sideways so that the current row's image and name are on screen.
    void ShowCurrentLabel();
    // The rows changed without a scroll: the scroll bars, the column and the graph follow.
    void RowsMoved();
    void ForgetRowHeight() { m_rowHeight = -1; }
    // The rows from a row on screen down, with what DrawBranches needs to know of them.
    class RowWalk;

    CTamriskDoc* m_doc;
    const QPixmap* m_images;
    FolderTreeModel m_model;
    TreeCtrl m_liveTree;
    std::deque<std::string> m_liveNames;  // the live tree's items keep views of them
    std::vector<LiveItem> m_livePending;
    QElapsedTimer m_liveClock;
    qint64 m_liveNextFlush = 0;  // ns on m_liveClock
    int m_scrollValue = 0;
    bool m_fitPending = false;
    bool m_fitGrowOnly = false;
    bool m_stretch = true;  // the column as wide as the window
    int m_columnWidth = 0;  // else this wide
    mutable int m_rowHeight = -1;
    QPersistentModelIndex m_hover;
    QPersistentModelIndex m_pressed;
    bool m_cursorMovedView = false;
    // Known after expand all: the folders closed since, all others open (else a pass over every
    // folder is needed to find the closed ones).
    bool m_allOpenKnown = false;
    std::vector<TreeItem> m_closedSince;
    void Closed(TreeItem item);
    QString m_search;
    QElapsedTimer m_searchClock;
    const ScanJob* m_scanJob = nullptr;
    bool ScanRuns() const { return m_scanJob && m_scanJob->Running(); }
};

template <typename F>
void CTamriskView::ForEachRowOnScreen(int first, int last, F f) const {
    const int top = TopRow();
    int level = 0;
    TreeItem item = m_model.Rows().ItemAt(static_cast<std::size_t>(top + first), &level);
    for (int row = first; row <= last && item != TreeItem::kNone; ++row) {
        f(row, item);
        item = m_model.Rows().NextListed(item, &level);
    }
}

}  // namespace tamrisk
