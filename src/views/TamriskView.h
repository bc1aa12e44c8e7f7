#pragma once

#include <QStandardItemModel>
#include <QTreeView>

#include "views/FolderTreeModel.h"

namespace tamrisk {

class CTamriskDoc;

// The folder tree, the left pane. After a scan it shows the document's TreeCtrl through a
// FolderTreeModel and keeps the TreeCtrl's expanded bits in step with what is open on screen;
// while a scan runs it shows the live list the walk sends (the root and its first-level folders as
// they are reached). A folder dropped on it asks for a scan of that folder.
class CTamriskView : public QTreeView {
    Q_OBJECT
  public:
    CTamriskView(CTamriskDoc* doc, const QPixmap* images, QWidget* parent = nullptr);

    // Shows the document's tree as it now is, with its expanded items open.
    void ShowResult();
    // The live list of a scan: emptied at the start, then the root (level 0) and each first-level
    // folder (level 1) appended and scrolled into view.
    void BeginLiveList();
    void AddLiveItem(int level, const QString& name, int image);
    bool ShowsLiveList() const { return model() == &m_live; }

    // Every folder open; the root's direct sub-folders folded (deeper ones keep their state).
    void ExpandAllFolders();
    void FoldFolders();
    // Around a reordering of the tree's children.
    void BeginReorder() { m_model.BeginReorder(); }
    void EndReorder() { m_model.EndReorder(); }

    FolderTreeModel& Model() { return m_model; }
    // The height of one row: that of the first visible item's row.
    int RowHeight() const;
    // The first row on screen; rows below it follow with indexBelow.
    QModelIndex FirstVisibleIndex() const;

  signals:
    // A folder (a local path) was dropped; the frame selects it and starts a scan.
    void FolderDropped(const QString& path);
    // Something that is no folder was dropped.
    void DroppedNotAFolder();
    // The rows moved without a scroll (an item opened or closed): the graph draws anew.
    void RowsChanged();
    // The tree scrolled by `rows` rows (positive: the contents moved down).
    void ScrolledRows(int rows);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

  private:
    void OnExpanded(const QModelIndex& index, bool expanded);

    CTamriskDoc* m_doc;
    const QPixmap* m_images;
    FolderTreeModel m_model;
    QStandardItemModel m_live;
    int m_scrollValue = 0;
    bool m_syncing = false;
};

}  // namespace tamrisk
