#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ChunkedVector.h"

namespace tamrisk {

// Handle of a tree item. kNone is "no item"; as a parent it means the top level.
enum class TreeItem : std::uint32_t { kNone = 0 };

// The application data value of an item (what sort comparisons receive).
using ItemData = std::uint64_t;

// The tree of folder items that the scan fills and the views, the ordering commands and the reports
// read: a plain data structure with the operations of a native tree control (insert at the end,
// data value, images, expanded bit, sort the children of one item, delete all).
//
// Texts are not copied: InsertItem keeps a view of `text`, which the caller keeps alive as long as
// the item (the scan's name pool does). Children are kept as one array per parent, built lazily
// after insertions, so that the n-th child, an item's row and its siblings are O(1).
//
// A result can also be changed in place: a subtree deleted, or another tree's subtree grafted
// below an item, each at the cost of the subtree (and of the later siblings' rows). Handles of
// deleted items are given out again, lowest first, so that a graft's items, like a scan's, have
// handles that grow in pre-order: among siblings, the order of their handles is their listing
// order.
//
// Ordering every item's children (OrderAllChildren) is done as it is asked for as far as anyone
// reading the tree can tell, but each item's children are put in order only when they are first
// read after it, so that ordering a tree of millions of folders costs the groups of children that
// are then looked at. Not thread-safe: one thread at a time, including for the const queries.
class TreeCtrl {
  public:
    enum class Expand { kExpand, kCollapse, kToggle };

    // Compares two items by their data values; negative puts the first one first.
    using CompareFunc = int (*)(ItemData data1, ItemData data2, void* param);

    // What OrderAllChildren orders by: the items' texts in byte order (kText), or numbers that a
    // provider gives for them, larger first (kLargerNumberFirst, `source` telling the provider
    // which number).
    struct OrderKey {
        enum Kind : std::uint8_t { kText, kLargerNumberFirst };
        Kind kind = kText;
        int source = 0;
        bool operator==(const OrderKey&) const = default;
    };
    // The number of `item` for the keys of `source`.
    using NumberKeyFunc = double (*)(const void* param, int source, TreeItem item);
    // Groups of children at least this large have a GroupStamp.
    static constexpr int kStampedGroup = 64;

    TreeCtrl();
    // A moved-from tree is empty and usable.
    TreeCtrl(TreeCtrl&& other) noexcept;
    TreeCtrl& operator=(TreeCtrl&& other) noexcept;

    // Appends a child at the end of `parent`'s children (kNone: a top-level item).
    TreeItem InsertItem(std::string_view text, TreeItem parent = TreeItem::kNone);

    void SetItemData(TreeItem item, ItemData data) { At(item).data = data; }
    ItemData GetItemData(TreeItem item) const { return At(item).data; }
    void SetItemImage(TreeItem item, int image, int selectedImage);
    int GetItemImage(TreeItem item) const { return At(item).image; }
    int GetItemSelectedImage(TreeItem item) const { return At(item).selectedImage; }
    std::string_view GetItemText(TreeItem item) const {
        const Item& it = At(item);
        return {it.text, it.textLength};
    }

    // Expands every ancestor of the item; true when one of them was collapsed.
    bool EnsureVisible(TreeItem item);
    // Sets or clears the expanded bit. An item without children never counts as expanded.
    // Returns true when the bit changed.
    bool ExpandItem(TreeItem item, Expand code);
    bool IsExpanded(TreeItem item) const { return (At(item).state & kExpanded) != 0; }

    void DeleteAllItems();
    // As DeleteAllItems, handing the items over instead of freeing them (to be freed elsewhere).
    TreeCtrl TakeAllItems();
    // Deletes every item below `item`; the item stays, without children. Returns how many went;
    // `gone`, when given, gets their handles.
    std::size_t DeleteChildren(TreeItem item, std::vector<TreeItem>* gone = nullptr);
    // Deletes `item` and everything below it; its later siblings move up a row.
    std::size_t DeleteItem(TreeItem item);
    // Copies the items below `sourceParent` of `source` (their texts, images, expanded bits, in
    // their order) below `parent`, which must have no children. Each copy's data value is its
    // own handle. The copies' handles grow in the source's pre-order with siblings in the order
    // of their handles: the order they were listed in, also once they were put in another one.
    // `listing`, when given, is that pre-order (a scan's records hold it), which then need not be
    // found; one that does not hold every item below `sourceParent` once, after its parent, is
    // not used.
    // Returns the new handle of each source item, indexed by the source's handle (kNone where it
    // was not copied).
    std::vector<TreeItem> GraftChildren(TreeItem parent, const TreeCtrl& source,
                                        TreeItem sourceParent,
                                        std::span<const TreeItem> listing = {});
    // The item's text is now `text` (the same bytes, stored elsewhere).
    void SetItemText(TreeItem item, std::string_view text);

    TreeItem GetRootItem() const { return GetChildItem(TreeItem::kNone); }
    TreeItem GetChildItem(TreeItem item) const;
    TreeItem GetNextSiblingItem(TreeItem item) const;
    TreeItem GetPrevSiblingItem(TreeItem item) const;
    TreeItem GetParentItem(TreeItem item) const { return static_cast<TreeItem>(At(item).parent); }
    bool ItemHasChildren(TreeItem item) const { return At(item).childCount != 0; }
    int GetChildCount(TreeItem item) const { return static_cast<int>(At(item).childCount); }
    // The child at `row` of `parent` (kNone: the top level); kNone when out of range.
    TreeItem GetChildAt(TreeItem parent, int row) const;
    // The item's position among its parent's children.
    int GetItemRow(TreeItem item) const;

    // Orders the direct children of `parent` (not recursively). Stable: children that compare equal
    // keep their order.
    void SortChildren(TreeItem parent, CompareFunc compare, void* param);
    // The same with `less(a, b)`: whether item a goes before item b. For ordering a whole tree,
    // where a call through CompareFunc per comparison would cost more than the comparison.
    template <typename Less>
    void SortChildrenBy(TreeItem parent, Less less);

    // Orders the children of `parent` now by `keys`, the first deciding first (see OrderKey;
    // `numbers` gives the numbers), children equal by all of them in the order they had. Each
    // child's keys are read once.
    void SortChildrenByKeys(TreeItem parent, const std::vector<OrderKey>& keys,
                            NumberKeyFunc numbers, const void* param);
    // Whether SortChildrenByKeys would leave the children of `parent` as they are.
    bool ChildrenInKeyOrder(TreeItem parent, const std::vector<OrderKey>& keys,
                            NumberKeyFunc numbers, const void* param) const;
    // For a group in the order of `keys` but for `item`, whose keys changed: whether `item` still
    // stands in order beside its neighbours, and moving it to where that order puts it (the
    // siblings between keep their order and shift by a row). Each costs the neighbours read, not
    // the group; the move returns the item's row before it.
    bool InKeyOrderBesideSiblings(TreeItem item, const std::vector<OrderKey>& keys,
                                  NumberKeyFunc numbers, const void* param) const;
    int MoveIntoKeyOrder(TreeItem item, const std::vector<OrderKey>& keys, NumberKeyFunc numbers,
                         const void* param);

    // Orders the children of every item by `key`, as a stable sort of each item's children would
    // (so that children equal by `key` keep the order the orders before left them in), each
    // group when it is next read. `numbers` (with `param`) gives the numbers of a number key, now
    // and whenever a waiting group is put in order: until then it must go on giving the numbers
    // this order was asked for with (SettleOrderAround, before they change).
    void OrderAllChildren(OrderKey key, NumberKeyFunc numbers, const void* param);
    // Puts in order now what waits for the children of each of `item`'s ancestors and of the top
    // level: before the numbers of `item` or of an ancestor change.
    void SettleOrderAround(TreeItem item);
    // Puts in order now what waits for the children of `parent`.
    void SettleChildren(TreeItem parent) const { Settle(static_cast<std::uint32_t>(parent)); }
    // The child at `row` of `parent` as the children are stored, which is their order unless an
    // order still waits for them: for what does not depend on the order (kNone out of range).
    TreeItem GetStoredChildAt(TreeItem parent, int row) const {
        const Item& p = At(parent);
        if (row < 0 || static_cast<std::uint32_t>(row) >= p.childCount) {
            return TreeItem::kNone;
        }
        EnsureIndex();
        return static_cast<TreeItem>(
            m_children[At(parent).childBegin + static_cast<std::uint32_t>(row)]);
    }
    // A value that changes whenever the children of `parent` change or move, for parents of at
    // least kStampedGroup children (0 for fewer): for what is kept about such a group elsewhere.
    std::uint64_t GroupStamp(TreeItem parent) const;

    // The number of items.
    std::size_t GetCount() const { return m_items.size() - 1 - m_free.size(); }
    // Every handle, of a live item or not, is below this.
    std::size_t HandleLimit() const { return m_items.size(); }
    bool IsValid(TreeItem item) const {
        auto id = static_cast<std::uint32_t>(item);
        return id != 0 && id < m_items.size() && (m_items[id].state & kDeleted) == 0;
    }

    // A walk over the subtree of `root` in pre-order: `root` first, then the subtree of each of
    // its children in row order (kNone as root: every item, the top-level items at depth 0). It
    // keeps no stack: each step climbs through the parents, so a chain of any depth walks in
    // constant memory and the whole walk costs the items it passes. The tree may change on the
    // way as long as the current item, its ancestors and the items still ahead keep their places:
    // expanding, collapsing or sorting the children of the current item is fine. Children are
    // met in the order asked for: an order waiting for them is applied as the walk reaches them.
    class PreorderWalk {
      public:
        PreorderWalk(const TreeCtrl& tree, TreeItem root);

        bool Done() const { return m_item == TreeItem::kNone; }
        TreeItem Item() const { return m_item; }
        // Levels below the walk's root: 0 for the root itself.
        int Depth() const { return m_depth; }
        // On to the next item: into the current item's children when `intoChildren`, else past
        // everything below it.
        void Next(bool intoChildren = true) {
            m_item = m_tree.NextInPreorder(m_item, m_root, intoChildren, &m_depth);
        }

        // For a range-for over every item of the subtree.
        struct End {};
        class Iterator {
          public:
            explicit Iterator(PreorderWalk& walk) : m_walk(&walk) {}
            TreeItem operator*() const { return m_walk->Item(); }
            Iterator& operator++() {
                m_walk->Next();
                return *this;
            }
            bool operator==(End) const { return m_walk->Done(); }

          private:
            PreorderWalk* m_walk;
        };
        Iterator begin() { return Iterator(*this); }
        End end() const { return {}; }

      private:
        const TreeCtrl& m_tree;
        TreeItem m_root;
        TreeItem m_item;
        int m_depth = 0;
    };
    PreorderWalk Preorder(TreeItem root) const { return PreorderWalk(*this, root); }
    // The item after `item` in the pre-order of the subtree of `root` (kNone: the whole tree):
    // its first child when `intoChildren` and it has one, else the next sibling of the item or of
    // its nearest ancestor below `root` that has one; kNone after the last. `depth`, when given,
    // follows the levels gone down or up.
    TreeItem NextInPreorder(TreeItem item, TreeItem root, bool intoChildren,
                            int* depth = nullptr) const;

    // Builds the children arrays now rather than at the first query; the scan calls it before
    // handing the tree over, so that the user-interface thread finds it ready.
    void BuildIndex() const;

    std::size_t MemoryUsage() const;

  private:
    // A child as a sort by keys compares it: its keys, the first deciding first, then its place.
    struct SortEntry {
        static constexpr std::size_t kKeys = 4;
        std::uint64_t key[kKeys];
        std::uint32_t pos;
        std::uint32_t id;
    };
    static constexpr std::uint8_t kExpanded = 1;
    static constexpr std::uint8_t kDeleted = 2;

    struct Item {
        ItemData data = 0;
        const char* text = nullptr;
        std::uint32_t textLength = 0;
        std::uint32_t parent = 0;
        std::uint32_t row = 0;
        std::uint32_t childBegin = 0;
        std::uint32_t childCount = 0;
        std::int8_t image = 0;
        std::int8_t selectedImage = 0;
        std::uint8_t state = 0;
        // The children are in the order of m_orders up to here (the rest waits).
        std::uint8_t ordered = 0;
    };

    Item& At(TreeItem item) { return m_items[static_cast<std::uint32_t>(item)]; }
    const Item& At(TreeItem item) const { return m_items[static_cast<std::uint32_t>(item)]; }
    void EnsureIndex() const {
        if (m_indexed != m_items.size()) {
            BuildIndex();
        }
    }

    // Sets the rows of children [first, last) after they moved.
    void Renumber(std::vector<std::uint32_t>::iterator first,
                  std::vector<std::uint32_t>::iterator last);
    // A handle for a new item: the lowest freed one, else a new slot.
    std::uint32_t AllocateHandle();
    // Handles for `count` new items, as that many AllocateHandle calls would give them.
    std::vector<std::uint32_t> AllocateHandles(std::size_t count);
    // Marks every item below `item` deleted and frees their handles; leaves `item` childless.
    std::size_t ReleaseBelow(TreeItem item, std::vector<TreeItem>* gone = nullptr);
    // Rewrites the children arrays without the slots that changes in place left unused, once
    // they outnumber the used ones.
    void CompactChildrenIfWasteful();
    // Applies the orders that wait for the children of `parent`.
    void Settle(std::uint32_t parent) const {
        if (m_items[parent].ordered != Generation()) {
            SettleWaiting(parent);
        }
    }
    void SettleWaiting(std::uint32_t parent) const;
    void SortByWaitingOrders(std::uint32_t parent) const;
    // The keys of each child of `parent` (see SortEntry), in a large group read in the order of
    // their handles.
    void ReadKeys(std::uint32_t parent, const std::vector<OrderKey>& keys, NumberKeyFunc numbers,
                  const void* param) const;
    // The keys of the child `id` standing at `pos`.
    SortEntry EntryOf(std::uint32_t id, std::uint32_t pos, const std::vector<OrderKey>& keys,
                      NumberKeyFunc numbers, const void* param) const;
    bool EntryBefore(const std::vector<OrderKey>& keys, const SortEntry& a,
                     const SortEntry& b) const;
    void SortByKeys(std::uint32_t parent, const std::vector<OrderKey>& keys, NumberKeyFunc numbers,
                    const void* param) const;
    // The children of `parent` changed or moved.
    void Touch(std::uint32_t parent) const {
        if (m_items[parent].childCount >= static_cast<std::uint32_t>(kStampedGroup)) {
            m_groupStamps[parent] = ++m_stampClock;
        }
    }
    std::uint8_t Generation() const { return static_cast<std::uint8_t>(m_orders.size()); }
    // NextInPreorder; kSettle false reads the children as they are stored, for what does not
    // depend on their order and must not read their keys (a subtree being deleted).
    template <bool kSettle>
    TreeItem Step(TreeItem item, TreeItem root, bool intoChildren, int* depth) const;

    // Slot 0 stands for the invisible top level, the parent of the top-level items.
    mutable ChunkedVector<Item> m_items;
    mutable std::vector<std::uint32_t> m_children;
    mutable std::size_t m_indexed = 1;
    // Handles of deleted items, a min-heap; and the slots of m_children no item uses.
    std::vector<std::uint32_t> m_free;
    mutable std::size_t m_unusedChildSlots = 0;
    // The orders asked for by OrderAllChildren, oldest first; an item's `ordered` counts those
    // its children are in.
    std::vector<OrderKey> m_orders;
    NumberKeyFunc m_numbers = nullptr;
    const void* m_numbersParam = nullptr;
    mutable std::unordered_map<std::uint32_t, std::uint64_t> m_groupStamps;
    mutable std::uint64_t m_stampClock = 0;
    // Kept between the sorts of waiting groups, which come by the thousand when a whole tree is
    // read after an order.
    struct SortScratch {
        std::vector<SortEntry> entries;
    };
    mutable SortScratch m_sortScratch;
};

// Inline: every walk over the tree takes one step of this per item.
inline TreeItem TreeCtrl::NextInPreorder(TreeItem item, TreeItem root, bool intoChildren,
                                         int* depth) const {
    return Step<true>(item, root, intoChildren, depth);
}

template <bool kSettle>
TreeItem TreeCtrl::Step(TreeItem item, TreeItem root, bool intoChildren, int* depth) const {
    if (item == TreeItem::kNone) {
        return TreeItem::kNone;  // past the end the walk stays there
    }
    EnsureIndex();
    if (const Item& it = At(item); intoChildren && it.childCount != 0) {
        if constexpr (kSettle) {
            Settle(static_cast<std::uint32_t>(item));
        }
        if (depth) {
            ++*depth;
        }
        return static_cast<TreeItem>(m_children[At(item).childBegin]);
    }
    // Up until an item with a later sibling; the root's own siblings lie outside the walk.
    int up = 0;
    for (auto at = static_cast<std::uint32_t>(item);
         at != static_cast<std::uint32_t>(root) && at != 0; at = m_items[at].parent, ++up) {
        if constexpr (kSettle) {
            // A walk begun below an order that still waits: the rows are those of the order.
            Settle(m_items[at].parent);
        }
        const Item& a = m_items[at];
        const Item& p = m_items[a.parent];
        if (a.row + 1 < p.childCount) {
            if (depth) {
                *depth -= up;
            }
            return static_cast<TreeItem>(m_children[p.childBegin + a.row + 1]);
        }
    }
    return TreeItem::kNone;
}

template <typename Less>
void TreeCtrl::SortChildrenBy(TreeItem parent, Less less) {
    EnsureIndex();
    Settle(static_cast<std::uint32_t>(parent));
    const Item& p = At(parent);
    if (p.childCount < 2) {
        return;
    }
    auto first = m_children.begin() + p.childBegin;
    auto last = first + p.childCount;
    auto before = [&](std::uint32_t a, std::uint32_t b) {
        return less(static_cast<TreeItem>(a), static_cast<TreeItem>(b));
    };
    if (p.childCount <= 16) {
        // Most folders have a few sub-folders: an insertion sort, stable and with no buffer.
        for (auto it = first + 1; it != last; ++it) {
            std::uint32_t id = *it;
            auto hole = it;
            for (; hole != first && before(id, *(hole - 1)); --hole) {
                *hole = *(hole - 1);
            }
            *hole = id;
        }
    } else {
        std::stable_sort(first, last, before);
    }
    Renumber(first, last);
    Touch(static_cast<std::uint32_t>(parent));
}

}  // namespace tamrisk
