#pragma once

#include <functional>

#include "document/SortOrder.h"
#include "document/TamriskDoc.h"
#include "platform/TreeCtrl.h"
#include "scan/LevelOrder.h"

namespace tamrisk {

// Comparisons for TreeCtrl::SortChildren; `param` is the document. By name: the names' bytes in
// order, which for UTF-8 is code-point order (case-sensitive, no locale, a prefix first). By size:
// larger displayed sizes first; equal sizes compare equal.
int CompareByName(ItemData data1, ItemData data2, void* param);
int CompareBySize(ItemData data1, ItemData data2, void* param);
// By size, and equal sizes in listing order: among siblings the order of their handles, which a
// scan and a change in place both hand out in pre-order. The size order that SortTree gives.
int CompareBySizeInListingOrder(ItemData data1, ItemData data2, void* param);

// By age: the newer newest file below a folder first (folders without files last), equal
// times in listing order.
int CompareByAgeInListingOrder(ItemData data1, ItemData data2, void* param);

// The comparison of the order `sortType` stands for (kSortByName, kSortByAge, else by size,
// equal keys in listing order).
TreeCtrl::CompareFunc CompareFor(int sortType);

// Orders the children of every item of the document's tree: by name for kSortByName, by age (the
// newest file below, newest first) for kSortByAge, else by size (the displayed size under the
// cluster flag as it is now), folders of equal keys in the scan's order whatever order they stood
// in before. As seen through the tree at once; the work is done for each item's children when they
// are next read (TreeCtrl::OrderAllChildren).
void SortTree(CTamriskDoc& doc, int sortType);
// Orders the children of `parent` at once as a fresh scan's level is ordered: by name for
// kSortByName, else by displayed size, larger first, equal sizes in listing order (the order of
// their handles). Each child's key is read once.
void OrderLevel(CTamriskDoc& doc, TreeItem parent, int sortType);
// The order OrderLevel gives a level, as a scan's walk can give it to its own tree's levels
// (the display rule `rule` as it is now).
LevelOrder LevelOrderFor(const DisplayRule& rule, int sortType);
// Whether OrderLevel would leave the children of `parent` as they are.
bool LevelInOrder(const CTamriskDoc& doc, TreeItem parent, int sortType);
// For a level in that order but for `item`, whose size changed: whether it still stands in order
// beside its neighbours, and moving it into place (returning its row before). Each costs a few
// of its siblings' keys, however many they are.
bool InPlaceAmongSiblings(const CTamriskDoc& doc, TreeItem item, int sortType);
int MoveIntoPlace(CTamriskDoc& doc, TreeItem item, int sortType);
// Whether SortTree would move any item: false when every item's children already stand in that
// order.
bool SortWouldMove(const CTamriskDoc& doc, int sortType);
// Expands every item that has children, at any depth.
void ExpandAllFolders(TreeCtrl& tree);
// Collapses the root's direct children; the root and deeper items keep their own state.
void FoldFolders(TreeCtrl& tree);
// Lists the folders down to `depth` levels below the root: items above that level are expanded,
// those at it or deeper collapsed (0: only the root is listed).
void ExpandToDepth(TreeCtrl& tree, int depth);
// Flips the cluster flag; under the size order the tree is sorted again, since its keys changed.
// `sort` (given the order) sorts in the caller's stead, where a view must follow the sort; empty:
// SortTree.
void ToggleCluster(CTamriskDoc& doc, int sortType, const std::function<void(int)>& sort = {});

// Whether the children of `parent` already stand in the order of `compare` (`param` as for
// SortChildren): no two neighbours the wrong way round.
bool ChildrenInOrder(const TreeCtrl& tree, TreeItem parent, TreeCtrl::CompareFunc compare,
                     void* param);

// Calls action(item, depth) for every item with children, in pre-order, collapsed or not.
template <typename Action>
void ForEachParentItem(const TreeCtrl& tree, Action action) {
    for (TreeCtrl::PreorderWalk walk(tree, TreeItem::kNone); !walk.Done(); walk.Next()) {
        if (tree.ItemHasChildren(walk.Item())) {
            action(walk.Item(), walk.Depth());
        }
    }
}

}  // namespace tamrisk
