#pragma once

#include <functional>

#include "document/TamriskDoc.h"
#include "platform/TreeCtrl.h"
#include "views/SortOrder.h"

namespace tamrisk {

// Comparisons for TreeCtrl::SortChildren; `param` is the document. By name: the names' bytes in
// order, which for UTF-8 is code-point order (case-sensitive, no locale, a prefix first). By size:
// larger displayed sizes first; equal sizes compare equal, so the stable sort keeps the scan's
// order.
int CompareByName(ItemData data1, ItemData data2, void* param);
int CompareBySize(ItemData data1, ItemData data2, void* param);

// Orders the children of every item of the document's tree: by name for kSortByName, else by size.
void SortTree(CTamriskDoc& doc, int sortType);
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
// `sort` (given the order) sorts in the caller's stead, where a view must follow the sort; empty:
// SortTree.
void ToggleCluster(CTamriskDoc& doc, int sortType, const std::function<void(int)>& sort = {});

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
