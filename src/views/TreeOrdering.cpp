#include "views/TreeOrdering.h"

#include <cstdint>
#include <vector>

namespace tamrisk {

int CompareByName(ItemData data1, ItemData data2, void* param) {
    const TreeCtrl& tree = static_cast<const CTamriskDoc*>(param)->GetTreeCtrl();
    int c = tree.GetItemText(static_cast<TreeItem>(data1))
                .compare(tree.GetItemText(static_cast<TreeItem>(data2)));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareBySize(ItemData data1, ItemData data2, void* param) {
    const auto* doc = static_cast<const CTamriskDoc*>(param);
    auto key = [&](ItemData data) {
        int index = doc->FindFolder(0, static_cast<TreeItem>(data));
        return index < 0 ? 0.0
                         : doc->DisplayedSize(doc->m_folders[static_cast<std::size_t>(index)]);
    };
    double key1 = key(data1);
    double key2 = key(data2);
    return key1 > key2 ? -1 : key1 < key2 ? 1 : 0;
}

namespace {

// The numbers the size order compares: source 1 the cluster-rounded size, 0 the exact one (the
// key CompareBySize takes under the cluster flag as it was when the order was asked for).
double SizeKey(const void* param, int source, TreeItem item) {
    const auto* doc = static_cast<const CTamriskDoc*>(param);
    const int index = doc->FindFolder(0, item);
    if (index < 0) {
        return 0.0;
    }
    const FolderInfo& rec = doc->m_folders[static_cast<std::size_t>(index)];
    return source == 1 ? rec.dAllocSize : rec.dSize;
}

}  // namespace

void SortTree(CTamriskDoc& doc, int sortType) {
    // Each parent's children are put in order when they are next read (the view reads those it
    // shows, a report all), as a stable sort by CompareByName or CompareBySize would order them.
    TreeCtrl::OrderKey key;
    if (sortType != kSortByName) {
        key.kind = TreeCtrl::OrderKey::kLargerNumberFirst;
        key.source = doc.m_nDispByCluster == 1 ? 1 : 0;
    }
    doc.GetTreeCtrl().OrderAllChildren(key, &SizeKey, &doc);
}

void OrderLevel(CTamriskDoc& doc, TreeItem parent, int sortType) {
    TreeCtrl& tree = doc.GetTreeCtrl();
    if (sortType == kSortByName) {
        tree.SortChildrenBy(parent, [&](TreeItem a, TreeItem b) {
            return tree.GetItemText(a) < tree.GetItemText(b);
        });
        return;
    }
    const int count = tree.GetChildCount(parent);
    if (count < 2) {
        return;
    }
    std::vector<std::pair<double, TreeItem>> keyed;
    keyed.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        const TreeItem child = tree.GetChildAt(parent, row);
        const int index = doc.FindFolder(0, child);
        keyed.emplace_back(
            index < 0 ? 0.0 : doc.DisplayedSize(doc.m_folders[static_cast<std::size_t>(index)]),
            child);
    }
    // A total order: larger first, then the lower handle (listing order).
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<TreeItem> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed) {
        order.push_back(k.second);
    }
    tree.ReorderChildren(parent, order);
}

bool SortWouldMove(const CTamriskDoc& doc, int sortType) {
    TreeCtrl::CompareFunc compare = sortType == kSortByName ? CompareByName : CompareBySize;
    const TreeCtrl& tree = doc.GetTreeCtrl();
    void* param = const_cast<CTamriskDoc*>(&doc);
    bool moves = false;
    ForEachParentItem(tree, [&](TreeItem item, int) {
        if (moves) {
            return;
        }
        TreeItem previous = tree.GetChildItem(item);
        for (TreeItem next = tree.GetNextSiblingItem(previous); next != TreeItem::kNone;
             previous = next, next = tree.GetNextSiblingItem(next)) {
            if (compare(tree.GetItemData(previous), tree.GetItemData(next), param) > 0) {
                moves = true;
                return;
            }
        }
    });
    return moves;
}

void ExpandAllFolders(TreeCtrl& tree) {
    // In handle order: which item opens first does not matter, and a walk would read (and so put
    // in order) every item's children.
    const auto limit = static_cast<std::uint32_t>(tree.HandleLimit());
    for (std::uint32_t id = 1; id < limit; ++id) {
        const auto item = static_cast<TreeItem>(id);
        if (tree.IsValid(item)) {
            tree.ExpandItem(item, TreeCtrl::Expand::kExpand);
        }
    }
}

void FoldFolders(TreeCtrl& tree) {
    TreeItem root = tree.GetRootItem();
    if (root == TreeItem::kNone) {
        return;
    }
    for (TreeItem c = tree.GetChildItem(root); c != TreeItem::kNone;
         c = tree.GetNextSiblingItem(c)) {
        if (tree.ItemHasChildren(c)) {
            tree.ExpandItem(c, TreeCtrl::Expand::kCollapse);
        }
    }
}

void ExpandToDepth(TreeCtrl& tree, int depth) {
    ForEachParentItem(tree, [&](TreeItem item, int level) {
        tree.ExpandItem(item,
                        level < depth ? TreeCtrl::Expand::kExpand : TreeCtrl::Expand::kCollapse);
    });
}

void ToggleCluster(CTamriskDoc& doc, int sortType) {
    doc.m_nDispByCluster = doc.m_nDispByCluster == 1 ? 0 : 1;
    if (sortType == kSortBySize) {
        SortTree(doc, kSortBySize);
    }
}

}  // namespace tamrisk
