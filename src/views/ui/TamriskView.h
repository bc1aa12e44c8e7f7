#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QStandardItemModel>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "scan/ScanJob.h"
#include "views/ui/FolderTreeModel.h"

namespace tamrisk {

class CTamriskDoc;
class DeepStack;

// The folder tree, the left pane. After a scan it shows the document's TreeCtrl through a
// FolderTreeModel and keeps the TreeCtrl's expanded bits in step with what is open on screen;
// while a scan runs it shows the live list the walk sends (the root and its first-level folders as
// they are reached). A folder dropped on it asks for a scan of that folder.
class CTamriskView : public QTreeView {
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
    bool ShowsLiveList() const { return model() == &m_live; }
    // Live items taken but not yet shown.
    int PendingLiveItems() const { return static_cast<int>(m_livePending.size()); }

    // Opens the folder's ancestors, selects it and scrolls it into the middle of the view.
    void RevealFolder(TreeItem item);
    // As the tree view's own; for the current row, also sideways to its name.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Every folder open; the root's direct sub-folders folded (deeper ones keep their state).
    void ExpandAllFolders();
    void FoldFolders();
    // Around a reordering of the tree's children.
    void BeginReorder() { m_model.BeginReorder(); }
    void EndReorder() { m_model.EndReorder(); }

    // Whether a drag carries something a drop could use, and the drop itself: used for the tree
    // and for the graph beside it.
    static bool CanDrop(const class QMimeData* data);
    void Drop(const class QMimeData* data);

    // Whether the view's layout runs on a stack of its own (a result deeper than the thread's
    // stack allows the view's recursion).
    bool UsesDeepStack() const { return m_deepStack != nullptr; }

    // The item of the first row on screen, and the current item (kNone: none, or the live list).
    TreeItem TopItem() const;
    TreeItem CurrentItem() const;
    // After the document changed the result in place (the model told the view row by row): what
    // the tree has open below `changed` opens here too, `current` becomes the current item and
    // `top` the first row on screen (kNone: left as they are).
    void ShowEdit(TreeItem changed, TreeItem top, TreeItem current);
    // Asks for the context menu of the current item, placed below it (the Menu key, Shift+F10,
    // the same keys on the graph).
    void RequestContextMenuAtCurrent();

    FolderTreeModel& Model() { return m_model; }
    // The height of one row: that of the first visible item's row.
    int RowHeight() const;
    // The first row on screen; rows below it follow with indexBelow.
    QModelIndex FirstVisibleIndex() const;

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
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void doItemsLayout() override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void OnExpanded(const QModelIndex& index, bool expanded);
    // Opens in the view what the tree has open.
    void SyncExpandedFromTree();
    // A stack of its own for the view when the result is deeper than the thread's stack holds;
    // `mayShrink`: a shallow result gives it up.
    void FitStackTo(std::int32_t depth, bool mayShrink);
    // Runs `f` where the view's recursion is safe: on the deep stack when the result needs it.
    void OnViewStack(const std::function<void()>& f);
    void FlushLiveItems();
    // Widens the column to the rows on screen, so that deep folders scroll sideways into view
    // rather than being elided. `grow`: keep the width when the rows now need less.
    void FitColumn(bool grow);
    void FitColumnLater(bool grow);
    // Scrolls sideways so that the current row's image and name are on screen: the view's own
    // scrolling to a row goes back to the left edge whenever the column is wider than the view.
    void ShowCurrentLabel();

    CTamriskDoc* m_doc;
    const QPixmap* m_images;
    FolderTreeModel m_model;
    QStandardItemModel m_live;
    QIcon m_liveIcons[7];
    std::vector<LiveItem> m_livePending;
    QElapsedTimer m_liveClock;
    qint64 m_liveNextFlush = 0;  // ns on m_liveClock
    std::unique_ptr<DeepStack> m_deepStack;
    int m_scrollValue = 0;
    bool m_syncing = false;
    bool m_fitPending = false;
    bool m_fitGrowOnly = false;
    const ScanJob* m_scanJob = nullptr;
    bool ScanRuns() const { return m_scanJob && m_scanJob->Running(); }
};

}  // namespace tamrisk
