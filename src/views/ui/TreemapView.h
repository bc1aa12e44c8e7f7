#pragma once

#include <QImage>
#include <QWidget>

#include "platform/TreeCtrl.h"
#include "scan/ScanJob.h"
#include "views/TreemapLayout.h"

namespace tamrisk {

class CTamriskDoc;

// The treemap of one folder of the result (the zoom root): its subtree as cushioned tiles, laid
// out at the widget's size in device pixels when it is first painted after a change. The folder
// current in the tree is outlined (or, when it is too small for a tile, the nearest folder that
// has one). A click selects the folder under the mouse; double click or Enter zooms into it,
// Backspace out; the arrow keys move to the next folder or files tile beside the current one.
// The frame keeps it in step: ShowResult after a scan, Clear when a scan starts, ResultChanged
// after a change in place, DisplayRuleChanged when the cluster rule or the options change, and
// SetCurrentItem when the tree's current folder changes. Nothing is read while a scan runs.
class CTreemapView : public QWidget {
    Q_OBJECT
  public:
    explicit CTreemapView(const CTamriskDoc* doc, QWidget* parent = nullptr);
    // The scan the view asks whether one runs (while one does, the result is not read).
    void SetScanJob(const ScanJob* job) { m_scanJob = job; }

    // Shows the result from `root` (kNone: from the result's root), nothing current.
    void ShowResult(TreeItem root = TreeItem::kNone);
    // Shows nothing and keeps no item of the result (which is about to go).
    void Clear();
    // The tree was changed in place: laid out again from `zoomRoot` (kNone, or an item that is
    // no longer valid: from the result's root). The current item stays when it is still valid.
    void ResultChanged(TreeItem zoomRoot);
    // The displayed sizes, the 100 % base, the threshold or the colours changed.
    void DisplayRuleChanged();

    // The folder outlined (kNone: none). The tree's current folder.
    void SetCurrentItem(TreeItem item);
    TreeItem CurrentItem() const { return m_currentItem; }
    // The folder whose subtree fills the view (kNone: nothing shown).
    TreeItem ZoomRoot() const { return m_root; }
    // Fills the view with the subtree of `item` (a folder of the result).
    void ZoomInto(TreeItem item);
    // One level up; nothing at the result's root.
    void ZoomOut();

    // The layout as last painted, and the tile outlined (-1: none): for the benchmark and tests.
    const TreemapLayout& Layout() const { return m_layout; }
    int CurrentTile() const { return m_currentTile; }
    // The layout's and the picture's bytes.
    std::size_t MemoryUsage() const;
    // Lays out and draws the picture now if a change asked for it (a paint does it anyway).
    void EnsurePicture();

    QSize sizeHint() const override { return {400, 300}; }

  signals:
    // A click or an arrow key chose this folder (a files tile's: the folder whose files they
    // are; a rest tile's: the folder holding the small items).
    void FolderSelected(TreeItem item);
    // Double click or Enter on the files tile of folder `item`.
    void FilesTileActivated(TreeItem item);
    void ZoomChanged(TreeItem root);
    // The tile under the mouse, named with its path, size and share; empty when it left.
    void TileHovered(const QString& text);
    // The context menu of `item` is asked for at `global`: a right click (which first selects
    // it), the Menu key or Shift+F10 (for the current folder).
    void ContextMenuRequested(TreeItem item, const QPoint& global);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool Shows() const;
    bool ScanRuns() const { return m_scanJob && m_scanJob->Running(); }
    TreeItem ResultRoot() const;
    // Shades the picture anew at the layout's size.
    void Paint(int width, int height, qreal dpr);
    void FindCurrentTile();
    int TileAt(const QPointF& pos) const;
    // The tile's pixels, in the widget's coordinates.
    QRect TileRect(int tile) const;
    // Makes the tile current and tells of the folder it stands for.
    void SelectTile(int tile);
    void Activate(int tile);
    void MoveCurrent(TreemapDirection direction);
    QString TextOf(int tile) const;

    const CTamriskDoc* m_doc;
    const ScanJob* m_scanJob = nullptr;
    TreemapLayout m_layout;
    QImage m_picture;
    TreeItem m_root = TreeItem::kNone;
    TreeItem m_currentItem = TreeItem::kNone;
    // The current tile is the files tile of the current folder, not the folder's own.
    bool m_currentIsFiles = false;
    int m_currentTile = -1;
    int m_hoverTile = -1;
    // The result or its displayed sizes changed: read again. The zoom changed: laid out again.
    bool m_readWanted = false;
    bool m_layoutWanted = false;
    bool m_pictureWanted = false;
};

}  // namespace tamrisk
