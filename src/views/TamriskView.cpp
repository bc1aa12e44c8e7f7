/*
 * Shows the document's folder tree, or during a scan a small live list, by switching the view
 * between two models. BeginLiveList and AddLiveItem fill the live list; ShowResult returns to the
 * tree model and opens what the tree has open. Folders opened or closed in the view are written
 * back to the tree by OnExpanded, and RowsChanged tells listeners that the listed rows differ. The
 * view also takes dropped folders and paints its own branch lines.
 */
#include "views/TamriskView.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include "document/TamriskDoc.h"
#include "scan/ScanWorker.h"
#include "views/TreeOrdering.h"

namespace tamrisk {

CTamriskView::CTamriskView(CTamriskDoc* doc, const QPixmap* images, QWidget* parent)
    : QTreeView(parent), m_doc(doc), m_images(images) {
    setHeaderHidden(true);
    setIndentation(10);
    setRootIsDecorated(false);  // no lines or button at the root
    setUniformRowHeights(true);
    setItemsExpandable(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setModel(&m_model);
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { OnExpanded(i, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { OnExpanded(i, false); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Scrolling is per item, so the bar's value counts rows: going from 10 to 13 emits -3,
        // negative when moving down.
        int rows = m_scrollValue - value;
        m_scrollValue = value;
        if (rows != 0) {
            emit ScrolledRows(rows);
        }
    });
}

void CTamriskView::ShowResult() {
    // While this is set, OnExpanded still updates the tree but emits no RowsChanged, so many
    // folders opened in a row end in the single signal at the bottom.
    m_syncing = true;
    setModel(&m_model);
    m_model.SetTree(&m_doc->GetTreeCtrl(), m_images);
    const TreeCtrl& tree = m_doc->GetTreeCtrl();
    // Open what the tree has open (after a scan: the root, whose first level was made visible).
    std::vector<TreeItem> open;
    // Walks in listing order without recursion. It goes down only into open folders, so whatever
    // is marked open below a closed one is not visited. At the last sibling it climbs until an
    // ancestor has a next one, or ends at kNone.
    for (TreeItem item = tree.GetRootItem(); item != TreeItem::kNone;) {
        if (tree.ItemHasChildren(item) && tree.IsExpanded(item)) {
            open.push_back(item);
            item = tree.GetChildItem(item);
            continue;
        }
        while (item != TreeItem::kNone && tree.GetNextSiblingItem(item) == TreeItem::kNone) {
            item = tree.GetParentItem(item);
        }
        if (item != TreeItem::kNone) {
            item = tree.GetNextSiblingItem(item);
        }
    }
    for (TreeItem item : open) {
        setExpanded(m_model.IndexOf(item), true);
    }
    m_syncing = false;
    // A new result is shown from its root, whatever the live list had scrolled to.
    scrollToTop();
    // Taken again after the scroll, so that the next ScrolledRows is measured from the position
    // now shown.
    m_scrollValue = verticalScrollBar()->value();
    emit RowsChanged();
}

void CTamriskView::BeginLiveList() {
    m_live.clear();
    setModel(&m_live);
    m_scrollValue = 0;
}

void CTamriskView::AddLiveItem(int level, const QString& name, int image) {
    auto* item = new QStandardItem(name);
    item->setEditable(false);
    if (m_images && !m_images->isNull()) {
        // Numbers outside 0 to 6 fall back to the first image; image 2 is cut from x = 32.
        item->setIcon(QIcon(m_images->copy((image >= 0 && image < 7 ? image : 0) * 16, 0, 16, 16)));
    }
    // The list has two levels at most: level 0, or the very first item, becomes a top-level row,
    // and any deeper level goes directly below the first row. appendRow takes ownership of the
    // item.
    if (level == 0 || m_live.rowCount() == 0) {
        m_live.appendRow(item);
        return;
    }
    QStandardItem* root = m_live.item(0);
    root->appendRow(item);
    setExpanded(root->index(), true);
    scrollTo(item->index());
}

void CTamriskView::ExpandAllFolders() {
    // The tree is opened as well as the view, because ShowResult and others go by the tree's own
    // expanded state.
    tamrisk::ExpandAllFolders(m_doc->GetTreeCtrl());
    m_syncing = true;
    expandAll();  // the view's own, far faster than opening items one by one
    m_syncing = false;
    emit RowsChanged();
}

void CTamriskView::FoldFolders() {
    TreeCtrl& tree = m_doc->GetTreeCtrl();
    tamrisk::FoldFolders(tree);
    m_syncing = true;
    TreeItem root = tree.GetRootItem();
    if (root != TreeItem::kNone) {
        // Only the root's children are collapsed in the view; the root itself is left as it is.
        for (TreeItem c = tree.GetChildItem(root); c != TreeItem::kNone;
             c = tree.GetNextSiblingItem(c)) {
            if (tree.ItemHasChildren(c)) {
                collapse(m_model.IndexOf(c));
            }
        }
    }
    m_syncing = false;
    emit RowsChanged();
}

void CTamriskView::OnExpanded(const QModelIndex& index, bool expanded) {
    if (model() != &m_model) {
        return;  // the live list has no tree behind it
    }
    m_doc->GetTreeCtrl().ExpandItem(
        m_model.ItemOf(index), expanded ? TreeCtrl::Expand::kExpand : TreeCtrl::Expand::kCollapse);
    // Silent during a scan and during the batch changes made under m_syncing, whose callers emit
    // the signal once themselves.
    if (!m_syncing && g_bScanning.load() == 0) {
        emit RowsChanged();
    }
}

int CTamriskView::RowHeight() const {
    QModelIndex first = FirstVisibleIndex();
    int h = first.isValid() ? visualRect(first).height() : 0;
    // With no visible row, the size hint of row 0 is used, and with an empty model, where that
    // hint is negative, the font's height plus 2.
    return h > 0 ? h : sizeHintForRow(0) > 0 ? sizeHintForRow(0) : fontMetrics().height() + 2;
}

QModelIndex CTamriskView::FirstVisibleIndex() const {
    return indexAt(QPoint(1, 1));
}

void CTamriskView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

// Needed besides dragEnterEvent: the base class would decide by what the model accepts, not by the
// presence of URLs.
void CTamriskView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CTamriskView::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    const QUrl& first = urls.front();  // only the first of several
    if (!first.isLocalFile()) {
        return;  // a remote location cannot be scanned
    }
    QString path = first.toLocalFile();
    QFileInfo info(path);
    // A path that does not exist is ignored without a signal, while an existing file emits
    // DroppedNotAFolder.
    if (!info.exists()) {
        return;
    }
    if (info.isDir()) {
        emit FolderDropped(path);
    } else {
        emit DroppedNotAFolder();
    }
}

void CTamriskView::drawBranches(QPainter* painter, const QRect& rect,
                                const QModelIndex& index) const {
    // Dotted lines from each folder to its siblings, and a box with + or - on folders that have
    // sub-folders, as a tree control with lines and buttons draws them.
    const int indent = indentation();
    const QColor line = palette().color(QPalette::Mid);
    const int midY = rect.top() + rect.height() / 2;
    painter->save();
    QPen dotted(line);
    dotted.setStyle(Qt::DotLine);
    painter->setPen(dotted);

    // From the item's own level outward: the rightmost column of the branch area is the item's.
    int x = rect.right() - indent + 1;
    QModelIndex at = index;
    bool own = true;
    // Stops at the top-level item, which has no parent and gets neither lines nor a box.
    while (at.isValid() && at.parent().isValid() && x >= rect.left() - indent) {
        const int cx = x + indent / 2;
        const bool hasNext = at.sibling(at.row() + 1, 0).isValid();
        if (own) {
            // For the last sibling the line ends at mid-height, forming a corner with the
            // horizontal stroke.
            painter->drawLine(cx, rect.top(), cx, hasNext ? rect.bottom() : midY);
            painter->drawLine(cx, midY, x + indent, midY);
            if (model()->hasChildren(at)) {
                QRect box(cx - 4, midY - 4, 8, 8);
                painter->setPen(line);
                // Filled first, to cover the dotted lines that cross the box.
                painter->fillRect(box, palette().color(QPalette::Base));
                painter->drawRect(box);
                painter->setPen(palette().color(QPalette::Text));
                painter->drawLine(cx - 2, midY, cx + 2, midY);
                if (!isExpanded(at)) {
                    painter->drawLine(cx, midY - 2, cx, midY + 2);
                }
                painter->setPen(dotted);
            }
        } else if (hasNext) {
            painter->drawLine(cx, rect.top(), cx, rect.bottom());
        }
        own = false;
        at = at.parent();
        x -= indent;
    }
    painter->restore();
}

}  // namespace tamrisk
