#include "views/ui/TamriskView.h"

#include <sys/resource.h>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "platform/DeepStack.h"

namespace tamrisk {

namespace {

// The view lays out an open chain of folders with one nested call per level (some 300 bytes
// each). Results deeper than the thread's own stack safely holds get a stack of their own,
// reserved with room to spare per level (only what is used is committed).
constexpr std::size_t kStackPerLevel = 2048;
constexpr std::size_t kStackBase = 8u << 20;

int ShallowDepth() {
    static const int depth = [] {
        rlimit limit{};
        rlim_t bytes = 8u << 20;
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            bytes = limit.rlim_cur;
        }
        return static_cast<int>(std::min<rlim_t>(bytes / 1024, 8192));
    }();
    return depth;
}

// Showing the live list costs the length of the list; it is shown again only after ten times as
// long as the last showing took.
constexpr qint64 kLiveShareOfTime = 10;

}  // namespace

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
        int rows = m_scrollValue - value;
        m_scrollValue = value;
        if (rows != 0) {
            emit ScrolledRows(rows);
        }
        FitColumnLater(true);
    });
    // The one column is as wide as the rows on screen need, so that a deep folder's name is
    // reached with the horizontal scroll bar instead of being cut to an ellipsis.
    header()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int i = 0; i < 7; ++i) {
        if (m_images && !m_images->isNull()) {
            m_liveIcons[i] = QIcon(m_images->copy(i * 16, 0, 16, 16));
        }
    }
    m_liveClock.start();
}

CTamriskView::~CTamriskView() = default;

void CTamriskView::FitStackTo(std::int32_t depth, bool mayShrink) {
    if (depth <= ShallowDepth()) {
        if (mayShrink && (!m_deepStack || !m_deepStack->Running())) {
            m_deepStack.reset();
        }
        return;
    }
    const std::size_t need = kStackBase + static_cast<std::size_t>(depth) * kStackPerLevel;
    if (!m_deepStack || (m_deepStack->Size() < need && !m_deepStack->Running())) {
        m_deepStack = std::make_unique<DeepStack>(need);
    }
}

void CTamriskView::ShowResult() {
    m_livePending.clear();
    std::int32_t depth = 0;
    for (std::size_t i = 0; i < m_doc->m_folders.size(); ++i) {
        depth = std::max(depth, m_doc->m_folders[i].nLevel);
    }
    FitStackTo(depth, true);
    OnViewStack([this] {
        m_syncing = true;
        setModel(&m_model);
        m_model.SetTree(&m_doc->GetTreeCtrl(), m_images);
        SyncExpandedFromTree();
        m_syncing = false;
    });
    // A new result is shown from its root, whatever the live list had scrolled to.
    scrollToTop();
    m_scrollValue = verticalScrollBar()->value();
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::SyncExpandedFromTree() {
    const TreeCtrl& tree = m_doc->GetTreeCtrl();
    // Open what the tree has open (after a scan: the root, whose first level was made visible).
    std::vector<TreeItem> open;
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
}

void CTamriskView::BeginLiveList() {
    m_livePending.clear();
    m_liveNextFlush = 0;
    m_live.clear();
    setModel(&m_live);
    m_scrollValue = 0;
    FitColumnLater(false);
}

void CTamriskView::AddLiveItems(const std::vector<LiveItem>& items) {
    m_livePending.insert(m_livePending.end(), items.begin(), items.end());
    if (!m_livePending.empty() && m_liveClock.nsecsElapsed() >= m_liveNextFlush) {
        FlushLiveItems();
    }
}

void CTamriskView::FlushLiveItems() {
    const qint64 start = m_liveClock.nsecsElapsed();
    QList<QStandardItem*> children;
    auto make = [this](const LiveItem& live) {
        auto* item = new QStandardItem(
            QString::fromUtf8(live.name.data(), static_cast<qsizetype>(live.name.size())));
        item->setEditable(false);
        item->setIcon(m_liveIcons[live.image >= 0 && live.image < 7 ? live.image : 0]);
        return item;
    };
    QStandardItem* root = m_live.rowCount() > 0 ? m_live.item(0) : nullptr;
    for (const LiveItem& live : m_livePending) {
        if (live.level == 0 || !root) {
            // Before the root, nothing can be listed under it: the item stands at the top.
            m_live.appendRow(make(live));
            root = m_live.item(0);
            continue;
        }
        children.push_back(make(live));
    }
    m_livePending.clear();
    if (root && !children.isEmpty()) {
        QStandardItem* last = children.back();
        root->appendRows(children);
        setExpanded(root->index(), true);
        scrollTo(last->index());
    }
    FitColumnLater(true);
    const qint64 now = m_liveClock.nsecsElapsed();
    m_liveNextFlush = now + (now - start) * kLiveShareOfTime;
}

void CTamriskView::ExpandAllFolders() {
    tamrisk::ExpandAllFolders(m_doc->GetTreeCtrl());
    OnViewStack([this] {
        m_syncing = true;
        expandAll();  // the view's own, far faster than opening items one by one
        m_syncing = false;
    });
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::FoldFolders() {
    TreeCtrl& tree = m_doc->GetTreeCtrl();
    tamrisk::FoldFolders(tree);
    m_syncing = true;
    TreeItem root = tree.GetRootItem();
    if (root != TreeItem::kNone) {
        for (TreeItem c = tree.GetChildItem(root); c != TreeItem::kNone;
             c = tree.GetNextSiblingItem(c)) {
            if (tree.ItemHasChildren(c)) {
                collapse(m_model.IndexOf(c));
            }
        }
    }
    m_syncing = false;
    FitColumnLater(false);
    emit RowsChanged();
}

TreeItem CTamriskView::TopItem() const {
    return model() == &m_model ? m_model.ItemOf(FirstVisibleIndex()) : TreeItem::kNone;
}

TreeItem CTamriskView::CurrentItem() const {
    return model() == &m_model ? m_model.ItemOf(currentIndex()) : TreeItem::kNone;
}

void CTamriskView::ShowEdit(TreeItem changed, TreeItem top, TreeItem current) {
    const TreeCtrl& tree = m_doc->GetTreeCtrl();
    if (tree.IsValid(changed)) {
        // A rescan may have brought a chain deeper than the view's stack holds.
        std::int32_t depth = 0;
        for (std::int32_t r : m_doc->SubtreeRecords(m_doc->FindFolder(0, changed))) {
            depth = std::max(depth, m_doc->m_folders[static_cast<std::size_t>(r)].nLevel);
        }
        FitStackTo(depth, false);
        // Only the changed folder's subtree: the rest kept its open rows through the change.
        OnViewStack([&] {
            m_syncing = true;
            std::vector<TreeItem> stack{changed};
            while (!stack.empty()) {
                const TreeItem item = stack.back();
                stack.pop_back();
                if (!tree.ItemHasChildren(item)) {
                    continue;
                }
                if (tree.IsExpanded(item) && !isExpanded(m_model.IndexOf(item))) {
                    setExpanded(m_model.IndexOf(item), true);
                }
                for (TreeItem c = tree.GetChildItem(item); c != TreeItem::kNone;
                     c = tree.GetNextSiblingItem(c)) {
                    stack.push_back(c);
                }
            }
            m_syncing = false;
        });
    }
    if (tree.IsValid(current)) {
        setCurrentIndex(m_model.IndexOf(current));
    }
    if (tree.IsValid(top)) {
        OnViewStack([&] { scrollTo(m_model.IndexOf(top), QAbstractItemView::PositionAtTop); });
    }
    m_scrollValue = verticalScrollBar()->value();
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::RevealFolder(TreeItem item) {
    const TreeCtrl& tree = m_doc->GetTreeCtrl();
    if (model() != &m_model || !tree.IsValid(item)) {
        return;
    }
    std::vector<TreeItem> ancestors;
    for (TreeItem p = tree.GetParentItem(item); p != TreeItem::kNone; p = tree.GetParentItem(p)) {
        ancestors.push_back(p);
    }
    OnViewStack([&] {
        m_syncing = true;  // one RowsChanged for all of them
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            setExpanded(m_model.IndexOf(*it), true);
        }
        m_syncing = false;
        const QModelIndex index = m_model.IndexOf(item);
        setCurrentIndex(index);
        scrollTo(index, QAbstractItemView::PositionAtCenter);
    });
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::RequestContextMenuAtCurrent() {
    if (model() != &m_model) {
        return;
    }
    QModelIndex index = currentIndex();
    if (!index.isValid()) {
        index = FirstVisibleIndex();
        if (!index.isValid()) {
            return;
        }
        setCurrentIndex(index);
    }
    scrollTo(index);
    const QRect row = visualRect(index);
    const QPoint at(std::clamp(row.left() + row.height(), 0, viewport()->width() - 1),
                    std::clamp(row.bottom(), 0, viewport()->height() - 1));
    emit ContextMenuRequested(m_model.ItemOf(index), viewport()->mapToGlobal(at));
}

void CTamriskView::contextMenuEvent(QContextMenuEvent* event) {
    if (model() != &m_model) {
        return;  // the live list of a scan: nothing to act on yet
    }
    if (event->reason() != QContextMenuEvent::Mouse) {
        RequestContextMenuAtCurrent();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) {
        return;
    }
    setCurrentIndex(index);
    emit ContextMenuRequested(m_model.ItemOf(index), event->globalPos());
}

void CTamriskView::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 asks for the context menu as the Menu key does.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        RequestContextMenuAtCurrent();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CTamriskView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // Also for a click, which the view scrolls to only after the time of a double click.
    ShowCurrentLabel();
    emit CurrentItemChanged();
}

void CTamriskView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index != currentIndex()) {
        QTreeView::scrollTo(index, hint);
        return;
    }
    // Sideways from where the view was, not from the left edge the tree view's own goes to.
    const int sideways = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
    ShowCurrentLabel();
}

void CTamriskView::ShowCurrentLabel() {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !isVisible()) {
        return;
    }
    // The rows now on screen may be deeper than those the column was last fitted to; the scroll
    // bar's range follows a new width only later, unless asked now.
    FitColumn(true);
    updateGeometries();
    const QRect cell = visualRect(current);  // from the row's indent to the column's end
    if (!cell.isValid()) {
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    const int label = std::min(sizeHintForIndex(current).width(), cell.width());
    const int start = bar->value() + cell.left() - indentation();  // with the row's button
    const int end = bar->value() + cell.left() + label;
    int value = bar->value();
    if (end > value + viewport()->width()) {
        value = end - viewport()->width();
    }
    // A name wider than the view shows from its start.
    value = std::min(value, start);
    if (value != bar->value()) {
        bar->setValue(value);
    }
}

void CTamriskView::OnExpanded(const QModelIndex& index, bool expanded) {
    if (model() != &m_model) {
        return;  // the live list has no tree behind it
    }
    m_doc->GetTreeCtrl().ExpandItem(
        m_model.ItemOf(index), expanded ? TreeCtrl::Expand::kExpand : TreeCtrl::Expand::kCollapse);
    if (!m_syncing && !ScanRuns()) {
        FitColumnLater(false);
        emit RowsChanged();
    }
}

void CTamriskView::OnViewStack(const std::function<void()>& f) {
    if (m_deepStack) {
        m_deepStack->Run(f);
    } else {
        f();
    }
}

bool CTamriskView::event(QEvent* event) {
    if (!m_deepStack) {
        return QTreeView::event(event);
    }
    bool result = false;
    m_deepStack->Run([&] { result = QTreeView::event(event); });
    return result;
}

bool CTamriskView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // A horizontal scroll bar came or went: the rows beside the graph did too.
        emit RowsChanged();
    }
    if (!m_deepStack) {
        return QTreeView::viewportEvent(event);
    }
    bool result = false;
    m_deepStack->Run([&] { result = QTreeView::viewportEvent(event); });
    return result;
}

void CTamriskView::doItemsLayout() {
    OnViewStack([this] { QTreeView::doItemsLayout(); });
}

void CTamriskView::FitColumnLater(bool grow) {
    // Once for all the changes of one event: the view may report thousands of rows opened in one
    // call (the keyboard's "*"), and measuring the rows on screen in each report costs.
    m_fitGrowOnly = m_fitPending ? m_fitGrowOnly && grow : grow;
    if (m_fitPending) {
        return;
    }
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        FitColumn(m_fitGrowOnly);
    });
}

void CTamriskView::FitColumn(bool grow) {
    if (!model()) {
        return;
    }
    // The rows on screen only (the header's precision 0): a million rows are not measured.
    header()->setResizeContentsPrecision(0);
    const int hint = sizeHintForColumn(0);
    const int current = header()->stretchLastSection() ? 0 : columnWidth(0);
    const int need = grow ? std::max(hint, current) : hint;
    if (need <= viewport()->width()) {
        // The rows fit: the column follows the window, with no scroll bar to come and go.
        header()->setStretchLastSection(true);
        return;
    }
    header()->setStretchLastSection(false);
    if (need != columnWidth(0)) {
        setColumnWidth(0, need);
    }
}

int CTamriskView::RowHeight() const {
    QModelIndex first = FirstVisibleIndex();
    int h = first.isValid() ? visualRect(first).height() : 0;
    return h > 0 ? h : sizeHintForRow(0) > 0 ? sizeHintForRow(0) : fontMetrics().height() + 2;
}

QModelIndex CTamriskView::FirstVisibleIndex() const {
    return indexAt(QPoint(1, 1));
}

void CTamriskView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    FitColumnLater(false);
}

bool CTamriskView::CanDrop(const QMimeData* data) {
    return data && data->hasUrls();
}

void CTamriskView::Drop(const QMimeData* data) {
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.isEmpty()) {
        return;
    }
    const QUrl& first = urls.front();  // only the first of several
    if (!first.isLocalFile()) {
        return;  // a remote location cannot be scanned
    }
    QString path = first.toLocalFile();
    QFileInfo info(path);
    if (!info.exists()) {
        return;
    }
    // Told after the drop has returned: the source of the drag (a file manager) waits until then,
    // and a notice shown inside the drop would hold it until the notice is closed.
    const bool folder = info.isDir();
    QTimer::singleShot(0, this, [this, folder, path] {
        if (folder) {
            emit FolderDropped(path);
        } else {
            emit DroppedNotAFolder();
        }
    });
}

void CTamriskView::dragEnterEvent(QDragEnterEvent* event) {
    if (CanDrop(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CTamriskView::dragMoveEvent(QDragMoveEvent* event) {
    if (CanDrop(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CTamriskView::dropEvent(QDropEvent* event) {
    if (!CanDrop(event->mimeData())) {
        return;
    }
    event->acceptProposedAction();
    Drop(event->mimeData());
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
    while (at.isValid() && at.parent().isValid() && x >= rect.left() - indent) {
        const int cx = x + indent / 2;
        const bool hasNext = at.sibling(at.row() + 1, 0).isValid();
        if (own) {
            painter->drawLine(cx, rect.top(), cx, hasNext ? rect.bottom() : midY);
            painter->drawLine(cx, midY, x + indent, midY);
            if (model()->hasChildren(at)) {
                QRect box(cx - 4, midY - 4, 8, 8);
                painter->setPen(line);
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
