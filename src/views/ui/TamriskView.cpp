#include "views/ui/TamriskView.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "views/ui/FolderTreeAccessible.h"

namespace tamrisk {

namespace {

// Showing the live list costs the rows it adds; it is shown again only after ten times as long
// as the last showing took.
constexpr qint64 kLiveShareOfTime = 10;

}  // namespace

// The rows from one row down, each with its level and with whether each of its ancestors (and
// the row itself) has a next sibling: what the branch lines need. Starting costs the first row's
// depth; each step after it what it climbs.
class CTamriskView::RowWalk {
  public:
    RowWalk(const ListedRows& rows, const TreeCtrl& tree, std::size_t row) : m_tree(tree) {
        item = rows.ItemAt(row, &level);
        if (item == TreeItem::kNone) {
            return;
        }
        hasNext.assign(static_cast<std::size_t>(level) + 1, 0);
        TreeItem at = item;
        for (int l = level; l >= 0; --l) {
            hasNext[static_cast<std::size_t>(l)] = m_tree.GetNextSiblingItem(at) != TreeItem::kNone;
            at = m_tree.GetParentItem(at);
        }
    }
    void Next() {
        if (m_tree.IsExpanded(item) && m_tree.ItemHasChildren(item)) {
            item = m_tree.GetChildAt(item, 0);
            ++level;
            hasNext.push_back(m_tree.GetNextSiblingItem(item) != TreeItem::kNone);
            return;
        }
        while (level >= 0 && !hasNext[static_cast<std::size_t>(level)]) {
            item = m_tree.GetParentItem(item);
            --level;
        }
        if (level < 0) {
            item = TreeItem::kNone;
            return;
        }
        item = m_tree.GetNextSiblingItem(item);
        hasNext.resize(static_cast<std::size_t>(level) + 1);
        hasNext.back() = m_tree.GetNextSiblingItem(item) != TreeItem::kNone;
    }

    TreeItem item = TreeItem::kNone;
    int level = 0;
    std::vector<char> hasNext;

  private:
    const TreeCtrl& m_tree;
};

CTamriskView::CTamriskView(CTamriskDoc* doc, const QPixmap* images, QWidget* parent)
    : QAbstractItemView(parent), m_doc(doc), m_images(images) {
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(&FolderTreeAccessible::Create); });
    // As a tree view with one column: rows selected whole, one at a time, scrolled by rows up
    // and down and by pixels sideways.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAttribute(Qt::WA_MacShowFocusRect);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setModel(&m_model);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        int rows = m_scrollValue - value;
        m_scrollValue = value;
        if (rows != 0) {
            emit ScrolledRows(rows);
        }
        FitColumnLater(true);
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(&m_model, signal, this, [this] { RowsMoved(); });
    }
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, [this] { RowsMoved(); });
    m_liveClock.start();
}

CTamriskView::~CTamriskView() = default;

TreeCtrl& CTamriskView::Tree() {
    return ShowsLiveList() ? m_liveTree : m_doc->GetTreeCtrl();
}

const TreeCtrl& CTamriskView::Tree() const {
    return ShowsLiveList() ? m_liveTree : m_doc->GetTreeCtrl();
}

void CTamriskView::ShowResult() {
    m_livePending.clear();
    m_allOpenKnown = false;
    m_model.SetTree(&m_doc->GetTreeCtrl(), m_images);
    m_liveTree.DeleteAllItems();
    m_liveNames.clear();
    // A new result is shown from its root, whatever the live list had scrolled to.
    scrollToTop();
    m_scrollValue = verticalScrollBar()->value();
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::BeginLiveList() {
    m_livePending.clear();
    m_allOpenKnown = false;
    m_liveNextFlush = 0;
    m_liveTree.DeleteAllItems();
    m_model.SetTree(&m_liveTree, m_images);
    m_liveNames.clear();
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
    auto add = [this](const LiveItem& live, TreeItem parent) {
        m_liveNames.push_back(live.name);
        const TreeItem item = m_liveTree.InsertItem(m_liveNames.back(), parent);
        const int image = live.image >= 0 && live.image < 7 ? live.image : 0;
        m_liveTree.SetItemImage(item, image, image);
        return item;
    };
    TreeItem root = m_liveTree.GetRootItem();
    std::vector<const LiveItem*> children;
    for (const LiveItem& live : m_livePending) {
        if (live.level == 0 || root == TreeItem::kNone) {
            // Before the root, nothing can be listed under it: the item stands at the top.
            m_model.BeginAppendRows(TreeItem::kNone, 1);
            add(live, TreeItem::kNone);
            m_model.EndAppendRows();
            root = m_liveTree.GetRootItem();
            continue;
        }
        children.push_back(&live);
    }
    if (root != TreeItem::kNone && !children.empty()) {
        m_model.BeginAppendRows(root, static_cast<int>(children.size()));
        TreeItem last = TreeItem::kNone;
        for (const LiveItem* live : children) {
            last = add(*live, root);
        }
        m_model.EndAppendRows();
        m_model.SetExpanded(root, true);
        scrollTo(m_model.IndexOf(last));
    }
    m_livePending.clear();
    FitColumnLater(true);
    const qint64 now = m_liveClock.nsecsElapsed();
    m_liveNextFlush = now + (now - start) * kLiveShareOfTime;
}

bool CTamriskView::IsOpen(TreeItem item) const {
    const TreeCtrl& tree = Tree();
    return tree.IsValid(item) && tree.IsExpanded(item) && tree.ItemHasChildren(item);
}

bool CTamriskView::SetOpen(TreeItem item, bool open) {
    const TreeCtrl& tree = Tree();
    if (!tree.IsValid(item)) {
        return false;
    }
    if (!open) {
        // The current row below a folder that closes passes to the folder, as in a tree control:
        // the commands on the current folder never act on one that is not on screen.
        const TreeItem current = m_model.ItemOf(currentIndex());
        for (TreeItem at = tree.IsValid(current) ? tree.GetParentItem(current) : TreeItem::kNone;
             at != TreeItem::kNone; at = tree.GetParentItem(at)) {
            if (at == item) {
                setCurrentIndex(m_model.IndexOf(item));
                break;
            }
        }
    }
    const bool changed = m_model.SetExpanded(item, open);
    if (changed && !open) {
        Closed(item);
    }
    return changed;
}

void CTamriskView::Closed(TreeItem item) {
    if (!m_allOpenKnown) {
        return;
    }
    if (m_closedSince.size() >= 4096) {
        m_allOpenKnown = false;  // as cheap to look through every folder
        m_closedSince.clear();
        return;
    }
    m_closedSince.push_back(item);
}

void CTamriskView::ExpandAllFolders() {
    if (ShowsLiveList()) {
        return;
    }
    TreeCtrl& tree = Tree();
    bool changing = false;
    auto open = [&](TreeItem item) {
        if (tree.IsValid(item) && tree.ItemHasChildren(item) && !tree.IsExpanded(item)) {
            if (!changing) {
                m_model.BeginChanges();
                changing = true;
            }
            m_model.Open(item);
        }
    };
    if (m_allOpenKnown) {
        // Only what closed since everything was open: after a fold, the root's folders.
        for (TreeItem item : m_closedSince) {
            open(item);
        }
    } else {
        // In handle order: which folder opens first does not matter, and a walk would read (and
        // so put in order) every folder's children.
        const auto limit = static_cast<std::uint32_t>(tree.HandleLimit());
        for (std::uint32_t id = 1; id < limit; ++id) {
            open(static_cast<TreeItem>(id));
        }
    }
    m_allOpenKnown = true;
    m_closedSince.clear();
    if (changing) {
        m_model.EndChanges();
    }
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::FoldFolders() {
    if (ShowsLiveList()) {
        return;
    }
    const TreeCtrl& tree = Tree();
    const TreeItem root = tree.GetRootItem();
    if (root != TreeItem::kNone) {
        m_model.BeginChanges();
        for (int i = 0; i < tree.GetChildCount(root); ++i) {
            const TreeItem c = tree.GetChildAt(root, i);
            if (tree.ItemHasChildren(c) && tree.IsExpanded(c)) {
                m_model.Close(c);
                Closed(c);
            }
        }
        m_model.EndChanges();
    }
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::EndReorder() {
    m_model.EndReorder();
}

TreeItem CTamriskView::TopItem() const {
    return ShowsLiveList() ? TreeItem::kNone : m_model.ItemOf(FirstVisibleIndex());
}

TreeItem CTamriskView::CurrentItem() const {
    return ShowsLiveList() ? TreeItem::kNone : m_model.ItemOf(currentIndex());
}

void CTamriskView::ShowEdit(TreeItem changed, TreeItem top, TreeItem current) {
    // What is open is the tree's own; below `changed` it may have been set after the change
    // came (the rows counted again, at the cost of its subtree). It may have brought closed
    // folders, and handles of folders gone are given out again.
    m_allOpenKnown = false;
    m_closedSince.clear();
    const TreeCtrl& tree = Tree();
    if (!ShowsLiveList() && tree.IsValid(changed)) {
        m_model.Recount(changed);
    }
    if (tree.IsValid(current)) {
        QModelIndex index;
        for (TreeItem at = current; at != TreeItem::kNone && !index.isValid();
             at = tree.GetParentItem(at)) {
            index = m_model.IndexOf(at);
        }
        setCurrentIndex(index);
    }
    if (tree.IsValid(top)) {
        scrollTo(m_model.IndexOf(top), QAbstractItemView::PositionAtTop);
    }
    m_scrollValue = verticalScrollBar()->value();
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::RevealFolder(TreeItem item) {
    const TreeCtrl& tree = Tree();
    if (ShowsLiveList() || !tree.IsValid(item)) {
        return;
    }
    m_model.BeginChanges();
    for (TreeItem p = tree.GetParentItem(item); p != TreeItem::kNone; p = tree.GetParentItem(p)) {
        m_model.Open(p);
    }
    m_model.EndChanges();
    const QModelIndex index = m_model.IndexOf(item);
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    FitColumnLater(false);
    emit RowsChanged();
}

void CTamriskView::RequestContextMenuAtCurrent() {
    if (ShowsLiveList()) {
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
    if (ShowsLiveList()) {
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

// ---- Keys and the mouse, as a tree view answers them

void CTamriskView::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 asks for the context menu as the Menu key does.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        RequestContextMenuAtCurrent();
        event->accept();
        return;
    }
    const TreeItem current = m_model.ItemOf(currentIndex());
    if (current != TreeItem::kNone) {
        switch (event->key()) {
            case Qt::Key_Asterisk: {
                // The folder and everything below it open.
                const TreeCtrl& tree = Tree();
                m_model.BeginChanges();
                std::vector<TreeItem> stack{current};
                while (!stack.empty()) {
                    const TreeItem at = stack.back();
                    stack.pop_back();
                    m_model.Open(at);
                    for (int i = 0; i < tree.GetChildCount(at); ++i) {
                        const TreeItem c = tree.GetStoredChildAt(at, i);
                        if (tree.ItemHasChildren(c)) {
                            stack.push_back(c);
                        }
                    }
                }
                m_model.EndChanges();
                break;
            }
            case Qt::Key_Plus:
                SetOpen(current, true);
                break;
            case Qt::Key_Minus:
                SetOpen(current, false);
                break;
            default:
                break;
        }
    }
    // Then as any item view: moves, and the typed text as a search (also for + - *).
    m_cursorMovedView = false;
    QAbstractItemView::keyPressEvent(event);
    if (m_cursorMovedView) {
        event->accept();
    }
}

QModelIndex CTamriskView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = Rows();
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        // Nothing current yet: End goes to the last row, any other move to the first.
        if (rows == 0) {
            return {};
        }
        return m_model.index(cursorAction == MoveEnd ? rows - 1 : 0);
    }
    const int row = current.row();
    const TreeItem item = m_model.ItemOf(current);
    switch (cursorAction) {
        case MoveNext:
        case MoveDown:
            return m_model.index(row + 1);
        case MovePrevious:
        case MoveUp:
            return row > 0 ? m_model.index(row - 1) : QModelIndex();
        case MoveLeft:
            return MoveLeftFrom(item);
        case MoveRight:
            return MoveRightFrom(row, item);
        case MovePageUp: {
            const int at = RowAt(RowY(row) - viewport()->height());
            return m_model.index(at < 0 ? 0 : at);
        }
        case MovePageDown: {
            const int at = RowAt(RowY(row) + viewport()->height());
            return m_model.index(at < 0 || at >= rows ? rows - 1 : at);
        }
        case MoveHome:
            return m_model.index(0);
        case MoveEnd:
            return m_model.index(rows - 1);
    }
    return current;
}

QModelIndex CTamriskView::MoveLeftFrom(TreeItem item) {
    // Closes an open folder (when the tree shows its left edge), else goes to its parent, else
    // scrolls left.
    const TreeCtrl& tree = Tree();
    QScrollBar* sideways = horizontalScrollBar();
    if (IsOpen(item) && sideways->value() == sideways->minimum()) {
        SetOpen(item, false);
        m_cursorMovedView = true;
    } else if (style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr,
                                  this) &&
               tree.GetParentItem(item) != TreeItem::kNone) {
        return m_model.IndexOf(tree.GetParentItem(item));
    } else {
        const int old = sideways->value();
        sideways->setValue(old - sideways->singleStep());
        m_cursorMovedView = m_cursorMovedView || old != sideways->value();
    }
    updateGeometries();
    viewport()->update();
    return currentIndex();
}

QModelIndex CTamriskView::MoveRightFrom(int row, TreeItem item) {
    // Opens a closed folder, else goes to its first sub-folder, else scrolls right.
    const TreeCtrl& tree = Tree();
    QScrollBar* sideways = horizontalScrollBar();
    if (!IsOpen(item) && tree.ItemHasChildren(item)) {
        SetOpen(item, true);
        m_cursorMovedView = true;
    } else {
        const QModelIndex below = m_model.index(row + 1);
        if (style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr, this) &&
            below.isValid() && tree.GetParentItem(m_model.ItemOf(below)) == item) {
            return below;
        }
        const int old = sideways->value();
        sideways->setValue(old + sideways->singleStep());
        m_cursorMovedView = m_cursorMovedView || old != sideways->value();
    }
    updateGeometries();
    viewport()->update();
    return currentIndex();
}

int CTamriskView::RowAt(int y) const {
    const int rows = Rows();
    const int h = RowHeight();
    if (rows == 0 || h <= 0) {
        return -1;
    }
    if (y < 0) {
        y -= h - 1;  // rounded down, not toward zero
    }
    const int row = verticalScrollBar()->value() + y / h;
    return row < 0 || row >= rows ? -1 : row;
}

QRect CTamriskView::ExpanderRect(int row, TreeItem item, int level) const {
    // The root has none; a folder without sub-folders has none.
    if (level == 0 || !Tree().ItemHasChildren(item)) {
        return {};
    }
    QStyleOption option;
    option.initFrom(this);
    option.rect =
        QRect(-horizontalOffset() + level * kIndent - kIndent, RowY(row), kIndent, RowHeight());
    return style()->subElementRect(QStyle::SE_TreeViewDisclosureItem, &option, this);
}

int CTamriskView::ExpanderRowAt(const QPoint& pos) const {
    const int left = -horizontalOffset();
    if (pos.x() < left || pos.x() >= left + ColumnLength()) {
        return -1;
    }
    const int row = RowAt(pos.y());
    if (row < 0) {
        return -1;
    }
    int level = 0;
    const TreeItem item = m_model.Rows().ItemAt(static_cast<std::size_t>(row), &level);
    return ExpanderRect(row, item, level).contains(pos) ? row : -1;
}

bool CTamriskView::ToggleAt(const QPoint& pos) {
    if ((state() != NoState && state() != EditingState) || !viewport()->rect().contains(pos)) {
        return true;
    }
    const int row = ExpanderRowAt(pos);
    if (row < 0) {
        return false;
    }
    const TreeItem item = m_model.ItemOf(m_model.index(row));
    SetOpen(item, !IsOpen(item));
    updateGeometries();
    viewport()->update();
    return true;
}

void CTamriskView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    bool handled = false;
    if (style()->styleHint(QStyle::SH_ListViewExpand_SelectMouseType, nullptr, this) ==
        QEvent::MouseButtonPress) {
        handled = ToggleAt(pos);
    }
    if (!handled && ExpanderRowAt(pos) < 0) {
        m_pressed = indexAt(pos);
        QAbstractItemView::mousePressEvent(event);
    } else {
        m_pressed = QModelIndex();
    }
}

void CTamriskView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (ExpanderRowAt(pos) < 0) {
        QAbstractItemView::mouseReleaseEvent(event);
        return;
    }
    if (state() == DragSelectingState || state() == DraggingState) {
        setState(NoState);
    }
    if (style()->styleHint(QStyle::SH_ListViewExpand_SelectMouseType, nullptr, this) ==
        QEvent::MouseButtonRelease) {
        ToggleAt(pos);
    }
}

void CTamriskView::mouseMoveEvent(QMouseEvent* event) {
    if (ExpanderRowAt(event->position().toPoint()) < 0) {
        QAbstractItemView::mouseMoveEvent(event);
    }
}

void CTamriskView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (state() != NoState || !viewport()->rect().contains(pos) || ExpanderRowAt(pos) >= 0) {
        return;  // a double click on a button opened or closed it with its first press
    }
    if (RowAt(pos.y()) < 0) {
        return;  // below the rows
    }
    const QPersistentModelIndex index = indexAt(pos);
    if (m_pressed != index) {
        mousePressEvent(event);
        return;
    }
    emit doubleClicked(index);
    if (!index.isValid()) {
        return;
    }
    if (edit(index, DoubleClicked, event) || state() != NoState) {
        return;
    }
    if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, this)) {
        emit activated(index);
    }
    // A double click opens or closes the folder, as its button does.
    const TreeItem item = m_model.ItemOf(index);
    if (Tree().IsValid(item) && Tree().ItemHasChildren(item)) {
        SetOpen(item, !IsOpen(item));
        updateGeometries();
        viewport()->update();
    }
}

void CTamriskView::keyboardSearch(const QString& search) {
    if (Rows() == 0) {
        return;
    }
    // As a tree view searches: the typed text grows while the keys come quickly; the same key
    // again goes on to the next match.
    QModelIndex start = currentIndex().isValid() ? currentIndex() : m_model.index(0);
    bool skipRow = false;
    const bool timed = m_searchClock.isValid();
    const qint64 elapsed = timed ? m_searchClock.restart() : 0;
    if (!timed) {
        m_searchClock.start();
    }
    if (search.isEmpty() || !timed || elapsed > QApplication::keyboardInputInterval()) {
        m_search = search;
        skipRow = currentIndex().isValid();
    } else {
        m_search += search;
    }
    bool sameKey = false;
    if (m_search.size() > 1) {
        sameKey = m_search.count(m_search.at(m_search.size() - 1)) == m_search.size();
        skipRow = skipRow || sameKey;
    }
    if (skipRow) {
        const QModelIndex below = indexBelow(start);
        start = below.isValid() ? below : m_model.index(0);
    }
    const QString text = sameKey ? QString(m_search.at(0)) : m_search;
    const int row = SearchRow(text, start.row(), m_model.ItemOf(start));
    if (row >= 0) {
        setCurrentIndex(m_model.index(row));
    }
}

int CTamriskView::SearchRow(const QString& text, int startRow, TreeItem startItem) const {
    // A tree view looks in each group of listed siblings for the first folder whose name starts
    // with the text (in the start's group from the start on, round to its first sibling), and
    // takes the first of those hits at or after the start, else the first one above it. The
    // rows are read from the start down, so that a hit near it costs the rows to it.
    const TreeCtrl& tree = Tree();
    auto matches = [&](TreeItem item) {
        const std::string_view name = tree.GetItemText(item);
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
            .startsWith(text, Qt::CaseInsensitive);
    };
    const TreeItem startParent = tree.GetParentItem(startItem);
    TreeItem startHit = TreeItem::kNone;
    const int siblings = tree.GetChildCount(startParent);
    const int from = tree.GetItemRow(startItem);
    for (int k = 0; k < siblings && startHit == TreeItem::kNone; ++k) {
        const TreeItem c = tree.GetChildAt(startParent, (from + k) % siblings);
        if (matches(c)) {
            startHit = c;
        }
    }
    std::unordered_map<std::uint32_t, TreeItem> firstHit;
    auto isHit = [&](TreeItem item) {
        const TreeItem parent = tree.GetParentItem(item);
        if (parent == startParent) {
            return item == startHit;
        }
        if (!matches(item)) {
            return false;
        }
        auto found = firstHit.find(static_cast<std::uint32_t>(parent));
        if (found == firstHit.end()) {
            TreeItem first = TreeItem::kNone;
            for (int i = 0; i < tree.GetChildCount(parent) && first == TreeItem::kNone; ++i) {
                const TreeItem c = tree.GetChildAt(parent, i);
                if (matches(c)) {
                    first = c;
                }
            }
            found = firstHit.emplace(static_cast<std::uint32_t>(parent), first).first;
        }
        return found->second == item;
    };
    const int rows = Rows();
    for (const auto& [begin, end] : {std::pair{startRow, rows}, std::pair{0, startRow}}) {
        RowWalk walk(m_model.Rows(), tree, static_cast<std::size_t>(begin));
        for (int row = begin; row < end && walk.item != TreeItem::kNone; ++row, walk.Next()) {
            if (isHit(walk.item)) {
                return row;
            }
        }
    }
    return -1;
}

// ---- Rows, rectangles and scrolling

int CTamriskView::RowHeight() const {
    if (m_rowHeight < 0 && Rows() > 0) {
        // As a tree view with rows of one height: the first row's.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect.setWidth(-1);
        const QModelIndex first = m_model.index(0);
        m_rowHeight = itemDelegateForIndex(first)->sizeHint(option, first).height();
    }
    if (m_rowHeight > 0) {
        return m_rowHeight;
    }
    return fontMetrics().height() + 2;
}

int CTamriskView::TopRow() const {
    return verticalScrollBar()->value();
}

int CTamriskView::RowY(int row) const {
    return (row - TopRow()) * RowHeight();
}

QModelIndex CTamriskView::FirstVisibleIndex() const {
    return m_model.index(verticalScrollBar()->value());
}

QModelIndex CTamriskView::indexAbove(const QModelIndex& index) const {
    return index.isValid() && index.row() > 0 ? m_model.index(index.row() - 1) : QModelIndex();
}

QModelIndex CTamriskView::indexBelow(const QModelIndex& index) const {
    return index.isValid() ? m_model.index(index.row() + 1) : QModelIndex();
}

int CTamriskView::ColumnLength() const {
    return m_stretch ? viewport()->width() : m_columnWidth;
}

QRect CTamriskView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != &m_model) {
        return {};
    }
    // From the row's indentation to the column's end.
    const int indent = m_model.LevelOf(index) * kIndent;
    return {-horizontalOffset() + indent, RowY(index.row()), ColumnLength() - indent, RowHeight()};
}

QModelIndex CTamriskView::indexAt(const QPoint& point) const {
    const int row = RowAt(point.y());
    const int left = -horizontalOffset();
    if (row < 0 || point.x() < left || point.x() >= left + ColumnLength()) {
        return {};
    }
    return m_model.index(row);
}

int CTamriskView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int CTamriskView::verticalOffset() const {
    return verticalScrollBar()->value() * RowHeight();
}

void CTamriskView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel() || rect.isNull()) {
        return;
    }
    // The rows the rectangle meets, whatever its sideways place: a row is selected whole, also
    // where its indentation reaches past the column.
    int top = RowAt(std::min(rect.top(), rect.bottom()));
    int bottom = RowAt(std::max(rect.top(), rect.bottom()));
    if (top < 0 && bottom < 0) {
        if (command & QItemSelectionModel::Clear) {
            selectionModel()->clear();
        }
        return;
    }
    top = top < 0 ? 0 : top;
    bottom = bottom < 0 ? Rows() - 1 : bottom;
    selectionModel()->select(QItemSelection(m_model.index(top), m_model.index(bottom)), command);
}

QRegion CTamriskView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid()) {
            continue;
        }
        const QRect rows(-horizontalOffset(), RowY(range.top()), ColumnLength(),
                         (range.bottom() - range.top() + 1) * RowHeight());
        if (viewport()->rect().intersects(rows)) {
            region += rows;
        }
    }
    return region;
}

void CTamriskView::updateGeometries() {
    static thread_local bool inside = false;
    if (inside) {
        return;  // a scroll bar that came or went resized the viewport
    }
    inside = true;
    // As a tree view with rows of one height, scrolled by rows up and down and by pixels
    // sideways.
    QSize size = viewport()->size();
    const int rows = Rows();
    const int h = RowHeight();
    int shown = h <= 0 ? rows : size.height() / h;
    if (rows > 0) {
        shown = std::max(1, shown);
    }
    QScrollBar* vbar = verticalScrollBar();
    vbar->setRange(0, rows - shown);
    vbar->setPageStep(shown);
    vbar->setSingleStep(1);
    const int length = ColumnLength();
    const QSize most = maximumViewportSize();
    if (most.width() >= length && vbar->maximum() <= 0) {
        size = most;
    }
    QScrollBar* hbar = horizontalScrollBar();
    hbar->setPageStep(size.width());
    hbar->setRange(0, std::max(length - size.width(), 0));
    hbar->setSingleStep(std::max(size.width() / 2, 2));
    inside = false;
    QAbstractItemView::updateGeometries();
}

void CTamriskView::scrollContentsBy(int dx, int dy) {
    const int h = RowHeight();
    if (Rows() == 0 || h <= 0) {
        return;
    }
    // A jump of more rows than the screen holds draws the screen anew.
    const int onScreen = std::min(Rows(), viewport()->height() / h);
    if (std::abs(dy) > std::abs(onScreen)) {
        verticalScrollBar()->update();
        viewport()->update();
        return;
    }
    viewport()->scroll(dx, dy * h);
}

void CTamriskView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) {
        return;
    }
    const bool current = index == currentIndex();
    const int sideways = horizontalScrollBar()->value();
    updateGeometries();
    // Up or down, by rows.
    QScrollBar* vbar = verticalScrollBar();
    int row = index.row();
    const int top = vbar->value();
    const int bottom = top + vbar->pageStep();
    if (hint == EnsureVisible && row >= top && row < bottom) {
        // already on screen
    } else if (hint == PositionAtTop || (hint == EnsureVisible && row < top)) {
        vbar->setValue(row);
    } else {
        const int h = RowHeight();
        int y = hint == PositionAtCenter ? viewport()->height() / 2 + h - 1 : viewport()->height();
        if (y > h) {
            while (row >= 0) {
                y -= h;
                if (y < 0) {
                    ++row;
                    break;
                }
                --row;
            }
        }
        vbar->setValue(row);
    }
    if (current) {
        // Sideways from where the view was, to the current row's name; not from the left edge,
        // where an item view goes whenever its column is wider than the window.
        horizontalScrollBar()->setValue(sideways);
        ShowCurrentLabel();
        return;
    }
    const int width = viewport()->width();
    const int cell = ColumnLength();
    QScrollBar* hbar = horizontalScrollBar();
    if (hint == PositionAtCenter) {
        hbar->setValue(-(width - cell) / 2);
    } else if (-hbar->value() < 0 || cell > width) {
        hbar->setValue(0);
    } else if (-hbar->value() + cell > width) {
        hbar->setValue(cell - width);
    }
}

void CTamriskView::reset() {
    QAbstractItemView::reset();
    ForgetRowHeight();
    updateGeometries();
    viewport()->update();
}

void CTamriskView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
}

void CTamriskView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (m_hover.isValid() && m_hover.row() >= start && m_hover.row() <= end) {
        m_hover = QModelIndex();
    }
}

void CTamriskView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void CTamriskView::RowsMoved() {
    updateGeometries();
    viewport()->update();
    FitColumnLater(false);
    if (!ScanRuns()) {
        emit RowsChanged();
    }
}

void CTamriskView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && current.isValid()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(FolderTreeAccessible::ChildOfRow(current.row()));
        QAccessible::updateAccessibility(&event);
    }
    // Also for a click, which the view scrolls to only after the time of a double click.
    ShowCurrentLabel();
    emit CurrentItemChanged();
}

void CTamriskView::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive()) {
        return;
    }
    const QModelIndex on = selected.indexes().value(0);
    if (on.isValid()) {
        QAccessibleEvent event(this, QAccessible::SelectionAdd);
        event.setChild(FolderTreeAccessible::ChildOfRow(on.row()));
        QAccessible::updateAccessibility(&event);
    }
    const QModelIndex off = deselected.indexes().value(0);
    if (off.isValid()) {
        QAccessibleEvent event(this, QAccessible::SelectionRemove);
        event.setChild(FolderTreeAccessible::ChildOfRow(off.row()));
        QAccessible::updateAccessibility(&event);
    }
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

int CTamriskView::sizeHintForColumn(int column) const {
    const int rows = Rows();
    if (column != 0 || rows == 0) {
        return -1;
    }
    // The rows on screen, as a tree view measures them for its header's precision 0: from the
    // first row on screen to the last, or the last screenful when that reaches the end.
    const int h = RowHeight();
    int start = verticalScrollBar()->value();
    int end = std::min(rows - 1, start + viewport()->height() / std::max(h, 1));
    if (start >= rows || end == rows - 1) {
        end = rows - 1;
        start = std::max(0, end - 1);
        for (int remaining = viewport()->height(); start > 0 && remaining > 0; --start) {
            remaining -= h;
        }
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = 0;
    RowWalk walk(m_model.Rows(), Tree(), static_cast<std::size_t>(start));
    for (int row = start; row <= end && walk.item != TreeItem::kNone; ++row, walk.Next()) {
        const QModelIndex index = m_model.IndexAt(static_cast<std::size_t>(row), walk.item);
        const int hint = itemDelegateForIndex(index)->sizeHint(option, index).width();
        width = std::max(width, hint + walk.level * kIndent);
    }
    return width;
}

void CTamriskView::FitColumnLater(bool grow) {
    // Once for all the changes of one event: the keyboard's "*" may open thousands of rows in
    // one call, and measuring the rows on screen in each report costs.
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
    // The rows on screen only: a million rows are not measured.
    const int hint = sizeHintForColumn(0);
    const int current = m_stretch ? 0 : m_columnWidth;
    const int need = grow ? std::max(hint, current) : hint;
    const bool stretch = need <= viewport()->width();
    // The rows fit: the column follows the window, with no scroll bar to come and go.
    if (stretch == m_stretch && (stretch || need == m_columnWidth)) {
        return;
    }
    m_stretch = stretch;
    if (!stretch) {
        m_columnWidth = need;
    }
    updateGeometries();
    viewport()->update();
}

// ---- Drawing, as a tree view draws its one column

void CTamriskView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int rows = Rows();
    const int h = RowHeight();
    if (rows == 0 || h <= 0) {
        return;
    }
    // The rows each part of the region to paint touches, as a tree view draws them: a scroll
    // by a few rows paints those it brings in (and the region's other parts), not the screen.
    const int top = verticalScrollBar()->value();
    std::vector<std::pair<int, int>> spans;
    for (const QRect& area : event->region()) {
        const int first = top + std::max(0, area.top()) / h;
        const int last = std::min(rows - 1, top + std::max(0, area.bottom()) / h);
        if (first <= last) {
            spans.emplace_back(first, last);
        }
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 0; i < spans.size();) {
        int last = spans[i].second;
        std::size_t j = i + 1;
        for (; j < spans.size() && spans[j].first <= last + 1; ++j) {
            last = std::max(last, spans[j].second);
        }
        DrawRows(&painter, spans[i].first, last);
        i = j;
    }
}

void CTamriskView::DrawRows(QPainter* painter, int first, int last) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const int h = RowHeight();
    const int top = verticalScrollBar()->value();
    const int width = viewport()->width();
    const TreeCtrl& tree = Tree();
    RowWalk walk(m_model.Rows(), tree, static_cast<std::size_t>(first));
    for (int row = first, y = (first - top) * h; row <= last && walk.item != TreeItem::kNone;
         ++row, y += h, walk.Next()) {
        const bool children = tree.ItemHasChildren(walk.item);
        const bool open = children && tree.IsExpanded(walk.item);
        option.rect = QRect(0, y, width, h);
        option.state = state | (open ? QStyle::State_Open : QStyle::State_None) |
                       (children ? QStyle::State_Children : QStyle::State_None) |
                       (walk.hasNext.back() ? QStyle::State_Sibling : QStyle::State_None);
        DrawRow(painter, option, m_model.IndexAt(static_cast<std::size_t>(row), walk.item),
                walk.level, walk.hasNext);
    }
}

void CTamriskView::DrawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index, int level,
                           const std::vector<char>& hasNext) const {
    QStyleOptionViewItem opt = option;
    const int y = option.rect.y();
    const int height = option.rect.height();
    const QStyle::State state = opt.state;
    // Rows are selected whole: the selection reaches over the indentation too.
    opt.showDecorationSelected = true;
    opt.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    const int position = -horizontalOffset();
    const int width = ColumnLength();
    if (selectionModel()->isSelected(index)) {
        opt.state |= QStyle::State_Selected;
    }
    if (hasFocus() && currentIndex() == index) {
        opt.state |= QStyle::State_HasFocus;
    }
    const bool hovered = m_hover.isValid() && m_hover.row() == index.row();
    opt.state.setFlag(QStyle::State_MouseOver,
                      hovered && (option.showDecorationSelected ||
                                  ExpanderRowAt(viewport()->mapFromGlobal(QCursor::pos())) < 0));
    if (state & QStyle::State_Enabled) {
        opt.palette.setCurrentColorGroup((opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive);
    }
    // The indentation's background (the selection, where the style shows it there), then the
    // item's, then the branch lines, then the item.
    const int indent = level * kIndent;
    const QRect branches(position, y, indent, height);
    const bool clip = branches.width() > width;
    if (clip) {
        painter->save();
        painter->setClipRect(QRect(position, y, width, height));
    }
    opt.rect = branches;
    const bool showDecorationSelected = opt.showDecorationSelected;
    opt.showDecorationSelected =
        style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &opt, this);
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
    const QStyle::State withSelection = opt.state;
    opt.state &= ~QStyle::State_Selected;
    opt.rect = QRect(indent + position, y, width - indent, height);
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
    opt.state = withSelection;
    opt.showDecorationSelected = showDecorationSelected;
    if (kIndent != 0) {
        DrawBranches(painter, branches, m_model.ItemOf(index), level, hasNext);
    }
    if (clip) {
        painter->restore();
    }
    itemDelegateForIndex(index)->paint(painter, opt, index);
}

void CTamriskView::DrawBranches(QPainter* painter, const QRect& rect, TreeItem item, int level,
                                const std::vector<char>& hasNext) const {
    // The root has no column of its own; each deeper level has one, the row's own rightmost.
    if (level == 0) {
        return;
    }
    const TreeCtrl& tree = Tree();
    const QColor line = palette().color(QPalette::Mid);
    const int midY = rect.top() + rect.height() / 2;
    painter->save();
    QPen dotted(line);
    dotted.setStyle(Qt::DotLine);
    painter->setPen(dotted);
    // Only the columns on screen: a row a hundred thousand levels deep has as many, and each
    // line stands alone.
    const int left = rect.left();  // the x of level 1's column
    const int lowest = std::max(1, (0 - left) / kIndent);
    const int highest = std::min(level, (viewport()->width() - left) / kIndent + 1);
    for (int l = highest; l >= lowest; --l) {
        const int x = left + (l - 1) * kIndent;
        const int cx = x + kIndent / 2;
        const bool next = hasNext[static_cast<std::size_t>(l)] != 0;
        if (l == level) {
            painter->drawLine(cx, rect.top(), cx, next ? rect.bottom() : midY);
            painter->drawLine(cx, midY, x + kIndent, midY);
            if (tree.ItemHasChildren(item)) {
                QRect box(cx - 4, midY - 4, 8, 8);
                painter->setPen(line);
                painter->fillRect(box, palette().color(QPalette::Base));
                painter->drawRect(box);
                painter->setPen(palette().color(QPalette::Text));
                painter->drawLine(cx - 2, midY, cx + 2, midY);
                if (!tree.IsExpanded(item)) {
                    painter->drawLine(cx, midY - 2, cx, midY + 2);
                }
                painter->setPen(dotted);
            }
        } else if (next) {
            painter->drawLine(cx, rect.top(), cx, rect.bottom());
        }
    }
    painter->restore();
}

// ---- Events

bool CTamriskView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            // A horizontal scroll bar came or went: the rows beside the graph did too.
            emit RowsChanged();
            break;
        case QEvent::HoverMove:
        case QEvent::HoverEnter: {
            // Where the style follows the mouse over rows (it asks for hover events).
            const QModelIndex now = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
            if (now != m_hover) {
                for (const QModelIndex& row : {QModelIndex(m_hover), now}) {
                    if (row.isValid()) {
                        viewport()->update(
                            QRect(0, RowY(row.row()), viewport()->width(), RowHeight()));
                    }
                }
                m_hover = now;
            }
            break;
        }
        case QEvent::HoverLeave:
        case QEvent::Leave:
            if (m_hover.isValid()) {
                viewport()->update(QRect(0, RowY(m_hover.row()), viewport()->width(), RowHeight()));
            }
            m_hover = QModelIndex();
            break;
        default:
            break;
    }
    return QAbstractItemView::viewportEvent(event);
}

void CTamriskView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        ForgetRowHeight();
    }
    QAbstractItemView::changeEvent(event);
}

void CTamriskView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // At once, so that a scroll bar the new width needs comes with the resize.
    FitColumn(false);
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

}  // namespace tamrisk
