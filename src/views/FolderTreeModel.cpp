/*
 * Lets Qt views read a TreeCtrl without copying it: each index carries the item's handle as its
 * internal id, and rows, parents, texts and images are asked of the tree on every call. SetTree
 * attaches the tree and its images; with a null tree the model is empty. A change of the
 * children's order has to be enclosed by BeginReorder and EndReorder, so that indexes held by
 * views follow their items.
 */
#include "views/FolderTreeModel.h"

#include "resources/DriveImages.h"
#include "scan/ScanWorker.h"

namespace tamrisk {

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FolderTreeModel::SetTree(const TreeCtrl* tree, const QPixmap* strip) {
    beginResetModel();
    m_tree = tree;
    // A null strip keeps the images set earlier. The strip is read as 16-pixel squares side by
    // side, so image 3 is cut from x = 48.
    if (strip) {
        for (int i = 0; i < 7; ++i) {
            m_images[i] = strip->copy(i * 16, 0, 16, 16);
        }
        m_images[kImageIncompleteFolder] = IncompleteFolderImage();
    }
    if (m_tree) {
        // Inside the reset, since attached views may ask for rows as soon as it ends.
        m_tree->BuildIndex();
    }
    endResetModel();
}

TreeItem FolderTreeModel::ItemOf(const QModelIndex& index) const {
    if (!index.isValid()) {
        // The invalid index, Qt's parent of the top level, maps to kNone, which index() and
        // rowCount() hand to the tree for the same purpose.
        return TreeItem::kNone;
    }
    return static_cast<TreeItem>(static_cast<std::uint32_t>(index.internalId()));
}

QModelIndex FolderTreeModel::IndexOf(TreeItem item) const {
    if (!m_tree || !m_tree->IsValid(item)) {
        return {};
    }
    return createIndex(m_tree->GetItemRow(item), 0, static_cast<quintptr>(item));
}

void FolderTreeModel::BeginReorder() {
    emit layoutAboutToBeChanged();
}

void FolderTreeModel::EndReorder() {
    // Persistent indexes hold handles, which still name the same items after the reorder; only
    // their row numbers are stale, so each is rebuilt with the row the tree now gives.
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

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!m_tree || column != 0) {
        return {};
    }
    TreeItem child = m_tree->GetChildAt(ItemOf(parent), row);
    if (child == TreeItem::kNone) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(child));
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
            // An image number outside 0 to kImageIncompleteFolder shows image 0 instead of reading
            // past the array.
            return m_images[image >= 0 && image <= kImageIncompleteFolder ? image : 0];
        }
        default:
            return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemFlags();
}

}  // namespace tamrisk
