#include "views/ui/FolderTreeModel.h"

#include <cstdint>

#include "resources/ui/DriveImages.h"
#include "scan/ScanWorker.h"

namespace tamrisk {

namespace {

// An index's internal id is its item's handle spread over 64 bits. Handles are dense and
// sequential, and Qt hashes an index as (row << 4) + column + internalId with linear probing, so
// raw handles pile up into huge clusters in the table of persistent indexes (one per open row):
// every sort or model swap then took quadratic time. A multiplication by an odd constant is a
// bijection modulo 2^64 and is undone by its inverse.
constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t Inverse(std::uint64_t a) {
    std::uint64_t x = a;  // Newton's iteration: each step doubles the correct low bits
    for (int i = 0; i < 6; ++i) {
        x *= 2 - a * x;
    }
    return x;
}
constexpr std::uint64_t kUnspread = Inverse(kSpread);
static_assert(kSpread * kUnspread == 1);
static_assert(sizeof(quintptr) == sizeof(std::uint64_t));

quintptr IdOf(TreeItem item) {
    return static_cast<quintptr>(static_cast<std::uint64_t>(item) * kSpread);
}

TreeItem ItemOfId(quintptr id) {
    const std::uint64_t handle = static_cast<std::uint64_t>(id) * kUnspread;
    return handle > 0xFFFFFFFFull ? TreeItem::kNone
                                  : static_cast<TreeItem>(static_cast<std::uint32_t>(handle));
}

}  // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FolderTreeModel::SetTree(const TreeCtrl* tree, const QPixmap* strip) {
    beginResetModel();
    m_tree = tree;
    if (strip) {
        for (int i = 0; i < 7; ++i) {
            m_images[i] = strip->copy(i * 16, 0, 16, 16);
        }
        m_images[kImageIncompleteFolder] = IncompleteFolderImage();
    }
    if (m_tree) {
        m_tree->BuildIndex();
    }
    endResetModel();
}

TreeItem FolderTreeModel::ItemOf(const QModelIndex& index) const {
    if (!index.isValid()) {
        return TreeItem::kNone;
    }
    return ItemOfId(index.internalId());
}

QModelIndex FolderTreeModel::IndexOf(TreeItem item) const {
    if (!m_tree || !m_tree->IsValid(item)) {
        return {};
    }
    return createIndex(m_tree->GetItemRow(item), 0, IdOf(item));
}

void FolderTreeModel::BeginReorder() {
    emit layoutAboutToBeChanged();
}

void FolderTreeModel::EndReorder() {
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(old.size());
    for (const QModelIndex& index : old) {
        TreeItem item = ItemOf(index);
        moved.push_back(createIndex(m_tree->GetItemRow(item), index.column(), index.internalId()));
    }
    changePersistentIndexList(old, moved);
    emit layoutChanged();
}

void FolderTreeModel::BeginRemoveRows(TreeItem parent, int first, int last) {
    beginRemoveRows(IndexOf(parent), first, last);
}

void FolderTreeModel::EndRemoveRows() {
    endRemoveRows();
}

void FolderTreeModel::BeginInsertRows(TreeItem parent, int first, int last) {
    beginInsertRows(IndexOf(parent), first, last);
}

void FolderTreeModel::EndInsertRows() {
    endInsertRows();
}

void FolderTreeModel::BeginReorder(const std::vector<TreeItem>& parents) {
    m_reordered.clear();
    for (TreeItem parent : parents) {
        m_reordered.push_back(QPersistentModelIndex(IndexOf(parent)));
    }
    emit layoutAboutToBeChanged(m_reordered, QAbstractItemModel::VerticalSortHint);
}

void FolderTreeModel::EndReorder(const std::vector<std::pair<TreeItem, int>>& moved) {
    // Only the moved children's persistent indexes change: one look-up each, not a pass over
    // every persistent index of the view.
    for (const auto& [item, oldRow] : moved) {
        const quintptr id = IdOf(item);
        changePersistentIndex(createIndex(oldRow, 0, id),
                              createIndex(m_tree->GetItemRow(item), 0, id));
    }
    emit layoutChanged(m_reordered, QAbstractItemModel::VerticalSortHint);
    m_reordered.clear();
}

void FolderTreeModel::ItemChanged(TreeItem item) {
    const QModelIndex index = IndexOf(item);
    if (index.isValid()) {
        emit dataChanged(index, index);
    }
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!m_tree || column != 0) {
        return {};
    }
    TreeItem child = m_tree->GetChildAt(ItemOf(parent), row);
    if (child == TreeItem::kNone) {
        return {};
    }
    return createIndex(row, 0, IdOf(child));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    TreeItem item = ItemOf(child);
    if (!m_tree || item == TreeItem::kNone) {
        return {};
    }
    return IndexOf(m_tree->GetParentItem(item));
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!m_tree || parent.column() > 0) {
        return 0;
    }
    return m_tree->GetChildCount(ItemOf(parent));
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    return m_tree && m_tree->GetChildCount(ItemOf(parent)) > 0;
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
            return m_images[image >= 0 && image <= kImageIncompleteFolder ? image : 0];
        }
        default:
            return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    TreeItem item = ItemOf(index);
    if (!m_tree || item == TreeItem::kNone) {
        return {};
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The view then skips its look-ups of expanded state for leaves, which are most of the rows of
    // a large result. A leaf that gains sub-folders (a rescan) loses the flag with them: the view
    // asks again whenever it lays the rows out.
    if (!m_tree->ItemHasChildren(item)) {
        flags |= Qt::ItemNeverHasChildren;
    }
    return flags;
}

}  // namespace tamrisk
