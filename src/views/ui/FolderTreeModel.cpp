/*
 * Presents a TreeCtrl to Qt as one flat list: m_rows turns rows into items and back, and an index
 * carries its item's handle, so going from index to item needs no search. A change of the rows is
 * bracketed: Qt's begin signal, the change, m_rows told of it, Qt's end signal. One run of rows
 * goes as an insertion or removal, while several scattered changes go as one layout change, whose
 * brackets nest through m_changes. The Begin and End halves of a document edit share m_editParent,
 * m_editRows and m_editSignalled, so one edit must end before the next begins.
 */
#include "views/ui/FolderTreeModel.h"

#include <cstdint>

#include "resources/Resources.h"
#include "resources/ui/DriveImages.h"
#include "resources/ui/UiText.h"
#include "scan/ScanWorker.h"

namespace tamrisk {

namespace {

// An index's internal id is its item's handle spread over 64 bits: Qt hashes an index as
// (row << 4) + column + internalId with linear probing, and raw handles, dense and sequential,
// pile up in one run of its table of persistent indexes. A multiplication by an odd constant is
// a bijection modulo 2^64 and is undone by its inverse.
constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15ull;
// `a` must be odd. Then a * a is 1 modulo 8, so the first guess x = a already has 3 correct bits,
// and the steps give 6, 12, 24, 48 and 96: all 64 are right by the fifth.
constexpr std::uint64_t Inverse(std::uint64_t a) {
    std::uint64_t x = a;  // Newton's iteration: each step doubles the correct low bits
    for (int i = 0; i < 6; ++i) {
        x *= 2 - a * x;
    }
    return x;
}
constexpr std::uint64_t kUnspread = Inverse(kSpread);
static_assert(kSpread * kUnspread == 1);
// An index keeps its id in a quintptr; a narrower one would cut the product, and the inverse could
// no longer restore the handle.
static_assert(sizeof(quintptr) == sizeof(std::uint64_t));

quintptr IdOf(TreeItem item) {
    return static_cast<quintptr>(static_cast<std::uint64_t>(item) * kSpread);
}

TreeItem ItemOfId(quintptr id) {
    const std::uint64_t handle = static_cast<std::uint64_t>(id) * kUnspread;
    // Handles fit 32 bits, so a larger result cannot stem from IdOf and counts as no item.
    return handle > 0xFFFFFFFFull ? TreeItem::kNone
                                  : static_cast<TreeItem>(static_cast<std::uint32_t>(handle));
}

}  // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractListModel(parent) {}

// A null `strip` keeps the images cut before. The index is built and m_rows reset inside the model
// reset, so the view asks for rows again only when both fit the new tree.
void FolderTreeModel::SetTree(TreeCtrl* tree, const QPixmap* strip) {
    beginResetModel();
    m_tree = tree;
    if (strip) {
        for (int i = 0; i < 7; ++i) {
            // Image i starts at x = i * 16; image 3, for example, covers x 48 to 63.
            m_images[i] = strip->copy(i * 16, 0, 16, 16);
        }
        m_images[kImageIncompleteFolder] = IncompleteFolderImage();
    }
    if (m_tree) {
        m_tree->BuildIndex();
    }
    m_rows.Reset(m_tree);
    endResetModel();
}

QModelIndex FolderTreeModel::Make(std::size_t row, TreeItem item) const {
    return createIndex(static_cast<int>(row), 0, IdOf(item));
}

TreeItem FolderTreeModel::ItemOf(const QModelIndex& index) const {
    // Another model's internal id means something else, so decoding it here could yield a wrong
    // item.
    if (!index.isValid() || index.model() != this) {
        return TreeItem::kNone;
    }
    return ItemOfId(index.internalId());
}

QModelIndex FolderTreeModel::IndexOf(TreeItem item) const {
    if (!m_tree || !m_tree->IsValid(item)) {
        return {};
    }
    const std::ptrdiff_t row = m_rows.RowOf(item);
    return row < 0 ? QModelIndex() : Make(static_cast<std::size_t>(row), item);
}

int FolderTreeModel::LevelOf(const QModelIndex& index) const {
    const TreeItem item = ItemOf(index);
    return item == TreeItem::kNone ? 0 : m_rows.LevelOf(item);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_tree) {
        return 0;
    }
    return static_cast<int>(m_rows.Count());
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!m_tree || parent.isValid() || column != 0 || row < 0) {
        return {};
    }
    // No upper bound is tested before this: ItemAt answers kNone for a row past the end, which
    // becomes an invalid index.
    const TreeItem item = m_rows.ItemAt(static_cast<std::size_t>(row));
    return item == TreeItem::kNone ? QModelIndex() : Make(static_cast<std::size_t>(row), item);
}

bool FolderTreeModel::SetExpanded(TreeItem item, bool expanded) {
    if (!m_tree || !m_tree->IsValid(item) || m_tree->IsExpanded(item) == expanded ||
        (expanded && !m_tree->ItemHasChildren(item))) {
        return false;
    }
    // Counted before the expanded bit changes, because Qt must hear the range before the rows come
    // or go. With the item on row 4 and 3 rows below it, the range is 5 to 7. An unlisted item
    // gives 0 rows: its bit and m_rows still change, but without a signal.
    const std::ptrdiff_t row = m_rows.RowOf(item);
    const std::size_t rows = row < 0    ? 0
                             : expanded ? m_rows.RowsBelowIfOpen(item)
                                        : m_rows.RowsBelow(item);
    const int first = static_cast<int>(row) + 1;
    const int last = first + static_cast<int>(rows) - 1;
    if (rows > 0) {
        if (expanded) {
            beginInsertRows({}, first, last);
        } else {
            beginRemoveRows({}, first, last);
        }
    }
    m_tree->ExpandItem(item, expanded ? TreeCtrl::Expand::kExpand : TreeCtrl::Expand::kCollapse);
    if (expanded) {
        m_rows.Opened(item);
    } else {
        m_rows.Closed(item);
    }
    if (rows > 0) {
        if (expanded) {
            endInsertRows();
        } else {
            endRemoveRows();
        }
    }
    return true;
}

// Only the outermost pair emits the layout signals, so a nested call such as Recount joins the
// change already under way.
void FolderTreeModel::BeginChanges() {
    if (m_changes++ == 0) {
        emit layoutAboutToBeChanged();
    }
}

// To be called between BeginChanges and EndChanges with a tree set; it emits nothing itself.
// m_rows is told only when ExpandItem reports a change.
void FolderTreeModel::Open(TreeItem item) {
    if (m_tree->ExpandItem(item, TreeCtrl::Expand::kExpand)) {
        m_rows.Changed(item);
    }
}

void FolderTreeModel::Close(TreeItem item) {
    if (m_tree->ExpandItem(item, TreeCtrl::Expand::kCollapse)) {
        m_rows.Changed(item);
    }
}

void FolderTreeModel::EndChanges() {
    if (--m_changes == 0) {
        // Persistent indexes must be moved before layoutChanged, since the view reads its current
        // row and selection through them on that signal.
        FollowItems();
        emit layoutChanged();
    }
}

void FolderTreeModel::FollowItems() {
    // A handful: the view's current row and selection, the rows a test holds.
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    now.reserve(old.size());
    for (const QModelIndex& index : old) {
        TreeItem item = ItemOf(index);
        std::ptrdiff_t row = -1;
        // Climbs until an ancestor is listed. If a is open and b inside it was closed, an index to
        // a folder below b moves to b's row. When no valid ancestor is left, the index becomes
        // invalid.
        while (m_tree && m_tree->IsValid(item) && (row = m_rows.RowOf(item)) < 0) {
            item = m_tree->GetParentItem(item);
        }
        now.push_back(row < 0 ? QModelIndex() : Make(static_cast<std::size_t>(row), item));
    }
    changePersistentIndexList(old, now);
}

void FolderTreeModel::Recount(TreeItem item) {
    if (!m_tree || !m_tree->IsValid(item)) {
        return;
    }
    BeginChanges();
    m_rows.Forget(item);
    m_rows.Changed(item);
    EndChanges();
}

void FolderTreeModel::BeginReorder() {
    BeginChanges();
}

void FolderTreeModel::EndReorder() {
    // Must come before EndChanges, where FollowItems asks m_rows for the new rows of the items.
    m_rows.Reordered();
    EndChanges();
}

// The lists of parents and moved items are not needed: the whole order is noted as changed, and
// FollowItems finds each persistent index's row afresh.
void FolderTreeModel::BeginReorder(const std::vector<TreeItem>&) {
    BeginReorder();
}

void FolderTreeModel::EndReorder(const std::vector<std::pair<TreeItem, int>>&) {
    EndReorder();
}

void FolderTreeModel::BeginRemoveRows(TreeItem parent, int first, int last) {
    m_editParent = parent;
    m_editRows = 0;
    m_editSignalled = false;
    // Counted now, while the rows are there: after the removal only the difference is told.
    m_rows.RowsBelow(parent);
    for (int i = first; i <= last; ++i) {
        // Each child counts itself and the rows listed below it. Two children with 2 and 0 rows
        // below make 3 + 1 = 4; if the first is on row 5, rows 5 to 8 are signalled.
        m_editRows += m_rows.RowsBelow(m_tree->GetChildAt(parent, i)) + 1;
    }
    const std::ptrdiff_t row = m_rows.RowOf(m_tree->GetChildAt(parent, first));
    // A negative row means the children are not listed, so the view has nothing to remove and
    // EndRemoveRows must stay silent too.
    if (row >= 0 && m_editRows > 0) {
        beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row + m_editRows) - 1);
        m_editSignalled = true;
    }
    for (int i = first; i <= last; ++i) {
        // Done while the children can still be reached by position; after the removal GetChildAt
        // would no longer find them.
        m_rows.Forget(m_tree->GetChildAt(parent, i));
    }
}

void FolderTreeModel::EndRemoveRows() {
    // Told before endRemoveRows, because rowCount reads m_rows and the view may ask for it as soon
    // as that signal arrives.
    m_rows.ChildrenGone(m_editParent, m_editRows);
    if (m_editSignalled) {
        endRemoveRows();
    }
}

void FolderTreeModel::BeginInsertRows(TreeItem parent, int first, int last) {
    m_editParent = parent;
    m_editRows = static_cast<std::size_t>(first);  // where they go; their count comes at the end
    (void)last;
    // The result is dropped on purpose: the call has the parent counted before the new children
    // exist, so that EndInsertRows need only tell the difference.
    m_rows.RowsBelow(parent);
}

void FolderTreeModel::EndInsertRows() {
    const TreeItem parent = m_editParent;
    const auto first = static_cast<int>(m_editRows);
    const int count = m_tree->GetChildCount(parent);
    // The new rows, counted now that they are there; the rows around them still count as before
    // until they are told, so the view sees the insertion it expects.
    std::size_t before = 0;
    std::size_t added = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t rows = m_rows.RowsBelow(m_tree->GetChildAt(parent, i)) + 1;
        (i < first ? before : added) += rows;
    }
    // The new rows show only if the parent is open and itself listed; the top level counts as open
    // and has no row of its own, hence -1.
    const bool open = parent == TreeItem::kNone ||
                      (m_tree->IsExpanded(parent) && m_tree->ItemHasChildren(parent));
    const std::ptrdiff_t row = parent == TreeItem::kNone ? -1 : m_rows.RowOf(parent);
    const bool listed = open && (parent == TreeItem::kNone || row >= 0);
    if (listed && added > 0) {
        // With the parent on row 2 and 3 rows of earlier children, the first new row is 2 + 1 + 3
        // = 6. At the top level the -1 cancels the 1, leaving just `before`.
        const auto at = static_cast<int>(row + 1 + static_cast<std::ptrdiff_t>(before));
        beginInsertRows({}, at, at + static_cast<int>(added) - 1);
        m_rows.ChildrenCame(parent, added);
        endInsertRows();
    } else {
        // Nothing is shown, but m_rows must still learn of the rows for when the parent is opened.
        m_rows.ChildrenCame(parent, added);
    }
}

// Runs before the items are added, and counts one row for each since they have no children.
void FolderTreeModel::BeginAppendRows(TreeItem parent, int count) {
    m_editParent = parent;
    m_editRows = static_cast<std::size_t>(count);
    m_editSignalled = false;
    std::ptrdiff_t at = -1;
    if (parent == TreeItem::kNone) {
        at = static_cast<std::ptrdiff_t>(m_rows.Count());
    } else if (m_tree->IsExpanded(parent) && m_tree->ItemHasChildren(parent)) {
        const std::ptrdiff_t row = m_rows.RowOf(parent);
        // The place after the last row below the parent: row 2 with 4 rows below gives 7, and two
        // new items take rows 7 and 8. It stays -1 when the parent is closed or not listed, and no
        // signal is sent.
        at = row < 0 ? -1 : row + static_cast<std::ptrdiff_t>(m_rows.RowsBelow(parent)) + 1;
    }
    if (at >= 0 && count > 0) {
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at) + count - 1);
        m_editSignalled = true;
    }
}

void FolderTreeModel::EndAppendRows() {
    m_rows.ChildrenCame(m_editParent, m_editRows);
    if (m_editSignalled) {
        endInsertRows();
    }
}

void FolderTreeModel::ItemChanged(TreeItem item) {
    const QModelIndex index = IndexOf(item);
    if (index.isValid()) {
        emit dataChanged(index, index);
    }
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    TreeItem item = ItemOf(index);
    if (!m_tree || item == TreeItem::kNone) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            std::string_view text = m_tree->GetItemText(item);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        case Qt::DecorationRole: {
            int image = m_tree->GetItemImage(item);
            // An image number outside the table falls back to image 0 instead of reading past the
            // array.
            return m_images[image >= 0 && image <= kImageIncompleteFolder ? image : 0];
        }
        default:
            return {};
    }
}

QVariant FolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return UiText(kStrAccFolderColumn);
    }
    return QAbstractListModel::headerData(section, orientation, role);
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!m_tree || ItemOf(index) == TreeItem::kNone) {
        return {};
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tamrisk
