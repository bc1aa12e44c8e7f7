/*
 * Orders the children in a document's folder tree and sets which folders are open. The comparisons
 * take two item handles plus the document and look up each item's text or folder record;
 * CompareFor picks one by sort type. SortTree does not call them but sorts by the same rules with
 * its own predicates, while SortWouldMove runs them over neighbouring siblings, so a change to an
 * order has to be made in both places. Sizes are read through the cluster flag, which must
 * therefore be set before a sort or check by size.
 */
#include "views/TreeOrdering.h"

#include <cstdint>
#include <vector>

namespace tamrisk {

// The item data is the item's own handle, so casting it back is enough to reach the text.
int CompareByName(ItemData data1, ItemData data2, void* param) {
    const TreeCtrl& tree = static_cast<const CTamriskDoc*>(param)->GetTreeCtrl();
    int c = tree.GetItemText(static_cast<TreeItem>(data1))
                .compare(tree.GetItemText(static_cast<TreeItem>(data2)));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A folder without a record counts as size 0 and so comes after those of positive size.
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

// Breaks ties by handle, so the result does not depend on where the items stood before: with sizes
// 500 and 500, handle 3 goes before handle 7.
int CompareBySizeInListingOrder(ItemData data1, ItemData data2, void* param) {
    int c = CompareBySize(data1, data2, param);
    if (c != 0) {
        return c;
    }
    return data1 < data2 ? -1 : data1 > data2 ? 1 : 0;
}

// The largest nNewest comes first, and an item without a record takes kNoTime. The unsigned keys
// are compared rather than subtracted, as a difference could wrap.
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

// Has to agree with the key that the comparison for the same sort type reads. A 32-bit value fits
// a double exactly, so distinct ages stay distinct.
double OrderKey(const CTamriskDoc& doc, const FolderInfo& rec, int sortType) {
    return sortType == kSortByAge ? static_cast<double>(rec.nNewest) : doc.DisplayedSize(rec);
}

TreeCtrl::CompareFunc CompareFor(int sortType) {
    if (sortType == kSortByAge) {
        return CompareByAgeInListingOrder;
    }
    return sortType == kSortByName ? CompareByName : CompareBySizeInListingOrder;
}

void SortTree(CTamriskDoc& doc, int sortType) {
    TreeCtrl& tree = doc.GetTreeCtrl();
    // Every item with children, in handle order: each sort stands alone, so the order of the
    // parents does not matter, and handle order reads the items in turn.
    auto forEachParent = [&](auto&& sort) {
        // Past the count too: a result changed in place leaves handles of deleted items.
        const auto limit = static_cast<std::uint32_t>(tree.HandleLimit());
        for (std::uint32_t id = 1; id < limit; ++id) {
            const auto item = static_cast<TreeItem>(id);
            // Validity is tested first, as an id in this range may be a deleted item's. A single
            // child needs no ordering.
            if (tree.IsValid(item) && tree.GetChildCount(item) > 1) {
                sort(item);
            }
        }
    };
    if (sortType == kSortByName) {
        // The order of CompareByName.
        forEachParent([&](TreeItem parent) {
            tree.SortChildrenBy(parent, [&](TreeItem a, TreeItem b) {
                return tree.GetItemText(a) < tree.GetItemText(b);
            });
        });
        return;
    }
    // The order of CompareBySizeInListingOrder, with each item's key looked up once rather than
    // per comparison. Ties go by handle, not by where they stand: after the cluster flag went
    // off and on again, the exact order must not linger among folders of equal cluster size.
    std::vector<double> keys(tree.HandleLimit(), 0.0);
    for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
        const FolderInfo& rec = doc.m_folders[i];
        auto id = static_cast<std::size_t>(rec.hItem);
        // A record supplies the key only if looking up its item leads back to it, so the keys come
        // from the same records the comparisons would find.
        if (id < keys.size() && doc.FindFolder(0, rec.hItem) == static_cast<int>(i)) {
            keys[id] = OrderKey(doc, rec, sortType);
        }
    }
    forEachParent([&](TreeItem parent) {
        tree.SortChildrenBy(parent, [&](TreeItem a, TreeItem b) {
            const double ka = keys[static_cast<std::size_t>(a)];
            const double kb = keys[static_cast<std::size_t>(b)];
            // A strict "goes before": an item never precedes itself, as the sort requires.
            return ka > kb || (ka == kb && a < b);
        });
    });
}

// Checking neighbours is enough because the comparisons are transitive; equal ones count as in
// order. `parent` must have a child, since the first one is used without a test.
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
    // The comparisons take a plain void pointer but cast it back to a const document, so nothing
    // is written through it.
    void* param = const_cast<CTamriskDoc*>(&doc);
    for (TreeItem item : tree.Preorder(TreeItem::kNone)) {
        if (tree.ItemHasChildren(item) && !ChildrenInOrder(tree, item, compare, param)) {
            return true;
        }
    }
    return false;
}

void ExpandAllFolders(TreeCtrl& tree) {
    ForEachParentItem(
        tree, [&](TreeItem item, int) { tree.ExpandItem(item, TreeCtrl::Expand::kExpand); });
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

// With depth 1 the root (level 0) is expanded and its sub-folders (level 1) are collapsed, so the
// listing ends with them.
void ExpandToDepth(TreeCtrl& tree, int depth) {
    ForEachParentItem(tree, [&](TreeItem item, int level) {
        tree.ExpandItem(item,
                        level < depth ? TreeCtrl::Expand::kExpand : TreeCtrl::Expand::kCollapse);
    });
}

void ToggleCluster(CTamriskDoc& doc, int sortType, const std::function<void(int)>& sort) {
    // Flipped before sorting, because the sort reads the displayed sizes under the new flag. A
    // given `sort` replaces the direct call to SortTree.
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
