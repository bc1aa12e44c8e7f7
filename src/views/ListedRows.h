#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/TreeCtrl.h"

namespace tamrisk {

// The rows a tree lists (the top-level items and every item whose ancestors are all expanded, in
// listing order) numbered from 0, without a list of them: each item keeps how many rows its
// subtree lists, counted when first needed. The row of an item and the item of a row then cost
// the item's depth (and a binary search in a group of many children), and opening or closing an
// item costs its depth, however many rows it shows or hides.
//
// The tree is changed by others, who tell this after each change:
//   - Opened / Closed: the expanded bit of one item changed (the counts above it follow at once);
//   - Changed: the expanded bit of an item changed, among many at once (the counts above it are
//     taken again when next needed);
//   - Forget: an item and everything below it are about to be deleted (their handles come back
//     later), and ChildrenGone / ChildrenCame once children have gone or come below an item,
//     with the rows they listed;
//   - Reordered: children were put in another order (counts stay; rows are looked up anew).
// Reset starts from nothing, for a new tree. Reading a row puts the children on its way in the
// order that waits for them (TreeCtrl::OrderAllChildren).
class ListedRows {
  public:
    ListedRows() = default;
    explicit ListedRows(const TreeCtrl* tree) { Reset(tree); }

    void Reset(const TreeCtrl* tree);
    const TreeCtrl* Tree() const { return m_tree; }

    std::size_t Count() const;
    // The item of `row` and its level (0 for a top-level item); kNone past the end.
    TreeItem ItemAt(std::size_t row, int* level = nullptr) const;
    // The row of `item`, or -1 when it is not listed (an ancestor is closed), and its level.
    std::ptrdiff_t RowOf(TreeItem item, int* level = nullptr) const;
    // How many ancestors `item` has.
    int LevelOf(TreeItem item) const;
    // The rows listed below `item` as it is, and as they would be were it open.
    std::size_t RowsBelow(TreeItem item) const { return Total(item) - 1; }
    std::size_t RowsBelowIfOpen(TreeItem item) const;

    void Opened(TreeItem item);
    void Closed(TreeItem item);
    void Changed(TreeItem item);
    void Forget(TreeItem item);
    void ChildrenGone(TreeItem parent, std::size_t rows) { Resize(parent, -Signed(rows)); }
    void ChildrenCame(TreeItem parent, std::size_t rows) { Resize(parent, Signed(rows)); }
    void Reordered() { ForgetAnchors(); }

    // The item listed after `item` (kNone at the end), `level` following it.
    TreeItem NextListed(TreeItem item, int* level = nullptr) const;

  private:
    // Rows listed by `item`'s subtree, the item's own included, as if it were listed; and as if
    // it were open too (what is kept per item).
    std::size_t Total(TreeItem item) const;
    std::size_t OpenTotal(TreeItem item) const;
    bool IsOpen(TreeItem item) const {
        return m_tree->IsExpanded(item) && m_tree->ItemHasChildren(item);
    }
    std::size_t Count(TreeItem item) const;
    // Rows listed by the children of `parent` before the child at `row` (the top level for kNone).
    std::size_t RowsBefore(TreeItem parent, int row) const;
    // The child of `parent` whose rows hold `offset` (counted from its first child's row), with
    // the rows before it.
    TreeItem ChildHolding(TreeItem parent, std::size_t offset, std::size_t* before) const;
    // For a group of many children: the rows before each child, one more entry for all of them.
    const std::vector<std::size_t>& Prefix(TreeItem parent) const;

    bool Known(std::uint32_t id) const { return id < m_mark.size() && m_mark[id] == m_epoch; }
    void Grow() const;
    void Store(std::uint32_t id, std::size_t total) const;
    void Unknow(std::uint32_t id);
    // Adds `delta` to the counts above `item` that are known.
    void Propagate(TreeItem item, std::ptrdiff_t delta);
    // `parent`'s own count and those above it change by `delta`; its children are other ones.
    void Resize(TreeItem parent, std::ptrdiff_t delta);
    static std::ptrdiff_t Signed(std::size_t n) { return static_cast<std::ptrdiff_t>(n); }
    void ForgetAnchors() const;
    void Remember(std::size_t row, TreeItem item, int level) const;

    struct PrefixSums {
        std::uint64_t stamp = 0;
        std::vector<std::size_t> rows;
    };
    struct Anchor {
        std::size_t row = 0;
        TreeItem item = TreeItem::kNone;
        int level = 0;
    };

    const TreeCtrl* m_tree = nullptr;
    // Per handle: the rows its subtree lists when it is open (its own bit aside, so that closing
    // and opening it again keeps what is known below), valid where its mark is the epoch.
    mutable std::vector<std::uint32_t> m_total;
    mutable std::vector<std::uint8_t> m_mark;
    std::uint8_t m_epoch = 1;
    mutable std::size_t m_count = 0;
    mutable bool m_countKnown = false;
    mutable std::unordered_map<std::uint32_t, PrefixSums> m_prefix;
    // Rows and levels met lately: reading rows one after another starts from the last one.
    mutable std::array<Anchor, 4> m_anchors{};
    mutable std::size_t m_nextAnchor = 0;
    struct Frame {
        TreeItem item;
        int next;
        int count;
        std::size_t sum;
    };
    mutable std::vector<Frame> m_stack;
};

}  // namespace tamrisk
