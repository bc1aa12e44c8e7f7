#include "document/TreeOrdering.h"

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

int CompareBySizeInListingOrder(ItemData data1, ItemData data2, void* param) {
    int c = CompareBySize(data1, data2, param);
    if (c != 0) {
        return c;
    }
    return data1 < data2 ? -1 : data1 > data2 ? 1 : 0;
}

int CompareByAgeInListingOrder(ItemData data1, ItemData data2, void* param) {
    const auto* doc = static_cast<const CTamriskDoc*>(param);
    auto key = [&](ItemData data) {
        int index = doc->FindFolder(0, static_cast<TreeItem>(data));
        return index < 0 ? kNoTime : doc->m_folders[static_cast<std::size_t>(index)].nNewest;
    };
    const std::uint32_t key1 = key(data1);
    const std::uint32_t key2 = key(data2);
    if (key1 != key2) {
        return key1 > key2 ? -1 : 1;
    }
    return data1 < data2 ? -1 : data1 > data2 ? 1 : 0;
}

TreeCtrl::CompareFunc CompareFor(int sortType) {
    if (sortType == kSortByAge) {
        return CompareByAgeInListingOrder;
    }
    return sortType == kSortByName ? CompareByName : CompareBySizeInListingOrder;
}

namespace {

// The numbers the size orders compare: source 1 the cluster-rounded size, 0 the exact one (the
// key CompareBySize takes under the cluster flag as it was when the order was asked for), and
// kHandleSource the item's handle, negated (the lower first), kAgeSource the newest file's time
// below the folder.
constexpr int kHandleSource = 2;
constexpr int kAgeSource = 3;

// The first key of an order other than by name.
int PrimarySource(const CTamriskDoc& doc, int sortType) {
    if (sortType == kSortByAge) {
        return kAgeSource;
    }
    return doc.m_nDispByCluster == 1 ? 1 : 0;
}

double SizeKey(const void* param, int source, TreeItem item) {
    if (source == kHandleSource) {
        return -static_cast<double>(static_cast<std::uint32_t>(item));
    }
    const auto* doc = static_cast<const CTamriskDoc*>(param);
    const int index = doc->FindFolder(0, item);
    if (index < 0) {
        return 0.0;
    }
    const FolderInfo& rec = doc->m_folders[static_cast<std::size_t>(index)];
    if (source == kAgeSource) {
        return static_cast<double>(rec.nNewest);
    }
    return source == 1 ? rec.dAllocSize : rec.dSize;
}

}  // namespace

void SortTree(CTamriskDoc& doc, int sortType) {
    // Each parent's children are put in order when they are next read (the view reads those it
    // shows, a report all), as stable sorts by the orders asked for would order them, the latest
    // deciding first.
    TreeCtrl& tree = doc.GetTreeCtrl();
    if (sortType == kSortByName) {
        tree.OrderAllChildren(TreeCtrl::OrderKey{}, &SizeKey, &doc);
        return;
    }
    // Ties by handle, not by where they stand: after the cluster flag went off and on again, the
    // exact order must not linger among folders of equal cluster size.
    tree.OrderAllChildren({TreeCtrl::OrderKey::kLargerNumberFirst, kHandleSource}, &SizeKey, &doc);
    tree.OrderAllChildren({TreeCtrl::OrderKey::kLargerNumberFirst, PrimarySource(doc, sortType)},
                          &SizeKey, &doc);
}

namespace {

// The keys of a fresh scan's level order: by name, else by displayed size or by age, larger
// first, equal keys in listing order (the lower handle first).
std::vector<TreeCtrl::OrderKey> LevelKeys(const CTamriskDoc& doc, int sortType) {
    if (sortType == kSortByName) {
        return {TreeCtrl::OrderKey{}};
    }
    return {{TreeCtrl::OrderKey::kLargerNumberFirst, PrimarySource(doc, sortType)},
            {TreeCtrl::OrderKey::kLargerNumberFirst, kHandleSource}};
}

}  // namespace

void OrderLevel(CTamriskDoc& doc, TreeItem parent, int sortType) {
    doc.GetTreeCtrl().SortChildrenByKeys(parent, LevelKeys(doc, sortType), &SizeKey, &doc);
}

LevelOrder LevelOrderFor(const DisplayRule& rule, int sortType) {
    if (sortType == kSortByName) {
        return LevelOrder::kByName;
    }
    if (sortType == kSortByAge) {
        return LevelOrder::kByNewest;
    }
    return rule.m_nDispByCluster == 1 ? LevelOrder::kByAllocSize : LevelOrder::kBySize;
}

bool LevelInOrder(const CTamriskDoc& doc, TreeItem parent, int sortType) {
    return doc.GetTreeCtrl().ChildrenInKeyOrder(parent, LevelKeys(doc, sortType), &SizeKey, &doc);
}

bool InPlaceAmongSiblings(const CTamriskDoc& doc, TreeItem item, int sortType) {
    return doc.GetTreeCtrl().InKeyOrderBesideSiblings(item, LevelKeys(doc, sortType), &SizeKey,
                                                      &doc);
}

int MoveIntoPlace(CTamriskDoc& doc, TreeItem item, int sortType) {
    return doc.GetTreeCtrl().MoveIntoKeyOrder(item, LevelKeys(doc, sortType), &SizeKey, &doc);
}

bool ChildrenInOrder(const TreeCtrl& tree, TreeItem parent, TreeCtrl::CompareFunc compare,
                     void* param) {
    TreeItem previous = tree.GetChildItem(parent);
    for (TreeItem next = tree.GetNextSiblingItem(previous); next != TreeItem::kNone;
         previous = next, next = tree.GetNextSiblingItem(next)) {
        if (compare(tree.GetItemData(previous), tree.GetItemData(next), param) > 0) {
            return false;
        }
    }
    return true;
}

bool SortWouldMove(const CTamriskDoc& doc, int sortType) {
    const TreeCtrl::CompareFunc compare = CompareFor(sortType);
    const TreeCtrl& tree = doc.GetTreeCtrl();
    void* param = const_cast<CTamriskDoc*>(&doc);
    for (TreeItem item : tree.Preorder(TreeItem::kNone)) {
        if (tree.ItemHasChildren(item) && !ChildrenInOrder(tree, item, compare, param)) {
            return true;
        }
    }
    return false;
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

void ToggleCluster(CTamriskDoc& doc, int sortType, const std::function<void(int)>& sort) {
    doc.m_nDispByCluster = doc.m_nDispByCluster == 1 ? 0 : 1;
    if (sortType != kSortBySize) {
        return;
    }
    if (sort) {
        sort(kSortBySize);
    } else {
        SortTree(doc, kSortBySize);
    }
}

}  // namespace tamrisk
