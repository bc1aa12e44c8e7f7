#pragma once

#include <vector>

#include "platform/TreeCtrl.h"

namespace tamrisk::testing {

// A row of a tree's listing: the item and its depth (0 for a top-level item).
struct WalkedRow {
    TreeItem item;
    int level;
    bool operator==(const WalkedRow&) const = default;
};

// The listing as a plain walk of the tree gives it: every top-level item, and the children of
// every open item, each after its parent.
inline std::vector<WalkedRow> WalkListing(const TreeCtrl& tree) {
    std::vector<WalkedRow> rows;
    std::vector<WalkedRow> stack;
    for (int i = tree.GetChildCount(TreeItem::kNone); i-- > 0;) {
        stack.push_back({tree.GetChildAt(TreeItem::kNone, i), 0});
    }
    while (!stack.empty()) {
        const WalkedRow r = stack.back();
        stack.pop_back();
        rows.push_back(r);
        if (tree.IsExpanded(r.item)) {
            for (int i = tree.GetChildCount(r.item); i-- > 0;) {
                stack.push_back({tree.GetChildAt(r.item, i), r.level + 1});
            }
        }
    }
    return rows;
}

}  // namespace tamrisk::testing
