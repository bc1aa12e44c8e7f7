#pragma once

#include "document/TamriskDoc.h"
#include "platform/TreeCtrl.h"

namespace tamrisk {

// Sort orders, as the SortType setting stores them. Any other value sorts by size.
inline constexpr int kSortByName = 1;
inline constexpr int kSortBySize = 2;

// Comparisons for TreeCtrl::SortChildren; `param` is the document. By name: the names' bytes in
// order, which for UTF-8 is code-point order (case-sensitive, no locale, a prefix first). By size:
// larger displayed sizes first; equal sizes compare equal, so the stable sort keeps the scan's
// order.
int CompareByName(ItemData data1, ItemData data2, void* param);
int CompareBySize(ItemData data1, ItemData data2, void* param);

// Orders the children of every item of the document's tree: by name for kSortByName, else by size
// (the displayed size under the cluster flag as it is now). As seen through the tree at once; the
// work is done for each item's children when they are next read (TreeCtrl::OrderAllChildren).
void SortTree(CTamriskDoc& doc, int sortType);
// Orders the children of `parent` at once as a fresh scan's level is ordered: by name for
// kSortByName, else by displayed size, larger first, equal sizes in listing order (the order of
// their handles). Each child's key is read once.
void OrderLevel(CTamriskDoc& doc, TreeItem parent, int sortType);
// Whether OrderLevel would leave the children of `parent` as they are.
bool LevelInOrder(const CTamriskDoc& doc, TreeItem parent, int sortType);
// Whether SortTree would move any item: false when every item's children already stand in that
// order (the sort is stable, so it would leave them as they are).
bool SortWouldMove(const CTamriskDoc& doc, int sortType);
// Expands every item that has children, at any depth.
void ExpandAllFolders(TreeCtrl& tree);
// Collapses the root's direct children; the root and deeper items keep their own state.
void FoldFolders(TreeCtrl& tree);
// Lists the folders down to `depth` levels below the root: items above that level are expanded,
// those at it or deeper collapsed (0: only the root is listed).
void ExpandToDepth(TreeCtrl& tree, int depth);
// Flips the cluster flag; under the size order the tree is sorted again, since its keys changed.
void ToggleCluster(CTamriskDoc& doc, int sortType);

// Calls action(item, depth) for every item with children, in pre-order, collapsed or not.
template <typename Action>
void ForEachParentItem(const TreeCtrl& tree, Action action) {
    TreeItem item = tree.GetRootItem();
    int depth = 0;
    while (item != TreeItem::kNone) {
        if (tree.ItemHasChildren(item)) {
            action(item, depth);
            item = tree.GetChildItem(item);
            ++depth;
            continue;
        }
        for (;;) {
            TreeItem next = tree.GetNextSiblingItem(item);
            if (next != TreeItem::kNone) {
                item = next;
                break;
            }
            item = tree.GetParentItem(item);
            --depth;
            if (item == TreeItem::kNone) {
                return;
            }
        }
    }
}

}  // namespace tamrisk
