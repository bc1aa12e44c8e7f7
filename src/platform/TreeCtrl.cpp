/*
 * Keeps a tree in one array of items, where an item's index is its handle and slot 0 is the root.
 * Siblings lie side by side in m_children, but an inserted item only raises its parent's
 * childCount until the index is next built. OrderAllChildren just records an order; a group is
 * sorted once something settles it, so even const lookups may rewrite rows and arrays. Freed
 * handles wait in the min-heap m_free, from which grafts take them. Code that reads a row or
 * m_children has to build the index first, then settle the group, then read.
 */
#include "platform/TreeCtrl.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/RadixSort.h"

namespace tamrisk {

TreeCtrl::TreeCtrl() {
    m_items.push_back(Item{});
}

TreeCtrl::TreeCtrl(TreeCtrl&& other) noexcept
    : m_items(std::move(other.m_items)),
      m_children(std::move(other.m_children)),
      m_indexed(other.m_indexed),
      m_free(std::move(other.m_free)),
      m_unusedChildSlots(other.m_unusedChildSlots),
      m_orders(std::move(other.m_orders)),
      m_numbers(other.m_numbers),
      m_numbersParam(other.m_numbersParam),
      m_groupStamps(std::move(other.m_groupStamps)),
      m_stampClock(other.m_stampClock) {
    // The move leaves the source without its root slot and with stale counters. This puts both
    // right, so the source is an empty tree that can be filled again.
    other.DeleteAllItems();
}

TreeCtrl& TreeCtrl::operator=(TreeCtrl&& other) noexcept {
    // Without this test a self-assignment would reach DeleteAllItems below and empty the tree.
    if (this != &other) {
        m_items = std::move(other.m_items);
        m_children = std::move(other.m_children);
        m_indexed = other.m_indexed;
        m_free = std::move(other.m_free);
        m_unusedChildSlots = other.m_unusedChildSlots;
        m_orders = std::move(other.m_orders);
        m_numbers = other.m_numbers;
        m_numbersParam = other.m_numbersParam;
        m_groupStamps = std::move(other.m_groupStamps);
        // Later than any stamp either tree gave out, so that none is taken for another group's.
        m_stampClock = std::max(m_stampClock, other.m_stampClock);
        other.DeleteAllItems();
    }
    return *this;
}

// Appends at the end of m_items and never takes a handle from m_free, because BuildIndex
// recognises unplaced items by their handles being m_indexed or above. The item keeps only a
// pointer to the text and its length, so the bytes must outlive the item and need no terminating
// zero.
TreeItem TreeCtrl::InsertItem(std::string_view text, TreeItem parent) {
    // At the end of the children as they stand after the orders asked for before.
    Settle(static_cast<std::uint32_t>(parent));
    auto id = static_cast<std::uint32_t>(m_items.size());
    Item item;
    item.text = text.data();
    item.textLength = static_cast<std::uint32_t>(text.size());
    item.parent = static_cast<std::uint32_t>(parent);
    // A new item has no children to sort, so the orders asked for so far count as taken.
    item.ordered = Generation();
    m_items.push_back(item);
    ++At(parent).childCount;
    return static_cast<TreeItem>(id);
}

void TreeCtrl::SetItemImage(TreeItem item, int image, int selectedImage) {
    // Stored in one signed byte each, so image numbers must lie within -128 to 127.
    At(item).image = static_cast<std::int8_t>(image);
    At(item).selectedImage = static_cast<std::int8_t>(selectedImage);
}

void TreeCtrl::SetItemText(TreeItem item, std::string_view text) {
    // Only the pointer and length change. The item keeps its row even if the new text belongs
    // elsewhere; MoveIntoKeyOrder can then put it in its place.
    At(item).text = text.data();
    At(item).textLength = static_cast<std::uint32_t>(text.size());
}

// Starts at the parent, so the item's own expanded state is left alone. The |= below calls
// ExpandItem for every ancestor, even after one has already changed.
bool TreeCtrl::EnsureVisible(TreeItem item) {
    bool changed = false;
    for (TreeItem p = GetParentItem(item); p != TreeItem::kNone; p = GetParentItem(p)) {
        changed |= ExpandItem(p, Expand::kExpand);
    }
    return changed;
}

// An item without children cannot be expanded: asking for it changes nothing and returns false. A
// toggle expands a collapsed item and collapses an expanded one.
bool TreeCtrl::ExpandItem(TreeItem item, Expand code) {
    Item& it = At(item);
    std::uint8_t before = it.state;
    bool expand = code == Expand::kExpand || (code == Expand::kToggle && !(before & kExpanded));
    if (expand && it.childCount != 0) {
        it.state |= kExpanded;
    } else if (!expand) {
        it.state &= static_cast<std::uint8_t>(~kExpanded);
    }
    return it.state != before;
}

void TreeCtrl::DeleteAllItems() {
    m_items.clear();
    m_items.push_back(Item{});
    m_children.clear();
    m_children.shrink_to_fit();
    // The root slot counts as indexed, so the next inserted item, handle 1, is the first that
    // BuildIndex has to place. m_stampClock is left running, so stamps given out earlier are not
    // given again.
    m_indexed = 1;
    m_free.clear();
    m_free.shrink_to_fit();
    m_unusedChildSlots = 0;
    m_orders.clear();
    m_groupStamps.clear();
}

TreeCtrl TreeCtrl::TakeAllItems() {
    TreeCtrl taken;
    std::swap(m_items, taken.m_items);
    std::swap(m_children, taken.m_children);
    std::swap(m_free, taken.m_free);
    std::swap(m_orders, taken.m_orders);
    std::swap(m_groupStamps, taken.m_groupStamps);
    std::swap(m_sortScratch, taken.m_sortScratch);
    DeleteAllItems();
    return taken;
}

// Returns the lowest freed handle, or a new one at the end. The index must be complete beforehand,
// since raising m_indexed would otherwise mark inserted items as placed that are in no children
// array.
std::uint32_t TreeCtrl::AllocateHandle() {
    if (m_free.empty()) {
        auto id = static_cast<std::uint32_t>(m_items.size());
        m_items.push_back(Item{});
        m_indexed = m_items.size();  // the caller places the item in its parent's array
        return id;
    }
    // With std::greater the heap keeps its smallest handle in front, and pop_heap moves it to the
    // back, where it can be taken off.
    std::pop_heap(m_free.begin(), m_free.end(), std::greater<>());
    std::uint32_t id = m_free.back();
    m_free.pop_back();
    // A fresh Item also clears the kDeleted mark and the old text and counts.
    m_items[id] = Item{};
    return id;
}

// Returns the handles in rising order, freed ones first. With 3, 7 and 9 free, 12 slots in m_items
// and a count of 5, the result is 3, 7, 9, 12, 13. As with AllocateHandle, the index must be
// complete before the call.
std::vector<std::uint32_t> TreeCtrl::AllocateHandles(std::size_t count) {
    std::vector<std::uint32_t> ids;
    ids.reserve(count);
    if (count != 0 && !m_free.empty()) {
        // The lowest ones, rising; what stays is sorted, which is a min-heap too.
        SortAscending(m_free, static_cast<std::uint32_t>(m_items.size()));
        const std::size_t reused = std::min(count, m_free.size());
        ids.assign(m_free.begin(), m_free.begin() + static_cast<std::ptrdiff_t>(reused));
        m_free.erase(m_free.begin(), m_free.begin() + static_cast<std::ptrdiff_t>(reused));
        for (std::uint32_t id : ids) {
            m_items[id] = Item{};
        }
    }
    while (ids.size() < count) {
        ids.push_back(static_cast<std::uint32_t>(m_items.size()));
        m_items.push_back(Item{});
    }
    m_indexed = m_items.size();  // the caller places the items in their parents' arrays
    return ids;
}

// Frees everything below the item but not the item itself, and returns how many were freed. Each
// freed handle is appended to m_free, so the entries from `first` on are this call's, until the
// heap is restored at the end.
std::size_t TreeCtrl::ReleaseBelow(TreeItem item, std::vector<TreeItem>* gone) {
    EnsureIndex();
    // Depth first through the children arrays as they are stored (no order needs settling for
    // items that go); each item is marked once its own children are taken.
    const std::size_t first = m_free.size();
    std::vector<std::uint32_t> pending;
    auto take = [&](Item& it) {
        const auto children = m_children.begin() + it.childBegin;
        // The child handles are copied out before childCount is cleared, since the count is the
        // only record of where the array ends.
        pending.insert(pending.end(), children, children + it.childCount);
        m_unusedChildSlots += it.childCount;
        it.childCount = 0;
    };
    take(At(item));
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        Item& it = m_items[id];
        take(it);
        it.state |= kDeleted;
        m_free.push_back(id);
    }
    // Has to be read out before the heap is restored, which mixes the new handles with the older
    // ones.
    if (gone) {
        gone->clear();
        gone->reserve(m_free.size() - first);
        for (std::size_t i = first; i < m_free.size(); ++i) {
            gone->push_back(static_cast<TreeItem>(m_free[i]));
        }
    }
    // Rebuilding the heap takes time in proportion to its whole size, single pushes a little for
    // each new handle. So 1000 handles freed beside 10 old ones rebuild it, while 3 freed beside
    // 1000 are pushed one by one.
    if (m_free.size() - first > first) {
        std::make_heap(m_free.begin(), m_free.end(), std::greater<>());
    } else {
        for (std::size_t i = first; i < m_free.size(); ++i) {
            std::push_heap(m_free.begin(), m_free.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           std::greater<>());
        }
    }
    m_groupStamps.erase(static_cast<std::uint32_t>(item));
    return m_free.size() - first;
}

std::size_t TreeCtrl::DeleteChildren(TreeItem item, std::vector<TreeItem>* gone) {
    std::size_t released = ReleaseBelow(item, gone);
    // Compacting moves the arrays of the items that stay, so it waits until the release has
    // finished with its offsets.
    CompactChildrenIfWasteful();
    return released;
}

// Returns the number of items freed, the item itself included. The siblings need no settling
// first: closing the gap keeps their relative order, so a waiting order can still be applied to
// them later.
std::size_t TreeCtrl::DeleteItem(TreeItem item) {
    EnsureIndex();
    std::size_t released = ReleaseBelow(item) + 1;
    const auto id = static_cast<std::uint32_t>(item);
    Item& it = m_items[id];
    Item& parent = m_items[it.parent];
    // The later siblings move up one row; the array's last slot is left unused.
    for (std::uint32_t row = it.row; row + 1 < parent.childCount; ++row) {
        const std::uint32_t next = m_children[parent.childBegin + row + 1];
        m_children[parent.childBegin + row] = next;
        m_items[next].row = row;
    }
    --parent.childCount;
    ++m_unusedChildSlots;
    Touch(it.parent);
    it.state |= kDeleted;
    m_free.push_back(id);
    std::push_heap(m_free.begin(), m_free.end(), std::greater<>());
    CompactChildrenIfWasteful();
    return released;
}

// Copies all that lies below `sourceParent` to below `parent` and returns a table from source
// handle to copy, kNone where nothing was copied. `parent` should have no children yet, because
// its array and count are replaced. The copies share the source's text pointers, so that text must
// outlive both trees. A usable listing sets the order of the new handles; otherwise they follow
// pre-order.
std::vector<TreeItem> TreeCtrl::GraftChildren(TreeItem parent, const TreeCtrl& source,
                                              TreeItem sourceParent,
                                              std::span<const TreeItem> listing) {
    EnsureIndex();
    source.EnsureIndex();
    std::vector<TreeItem> copyOf(source.m_items.size(), TreeItem::kNone);
    copyOf[static_cast<std::uint32_t>(sourceParent)] = parent;
    // Each copy gets its children array at the end of m_children when it is reached.
    auto openArray = [&](std::uint32_t copy, std::uint32_t count) {
        m_items[copy].childBegin = static_cast<std::uint32_t>(m_children.size());
        m_items[copy].childCount = count;
        m_children.resize(m_children.size() + count);
        Touch(copy);
    };
    auto copyItem = [&](std::uint32_t sourceId, std::uint32_t id) {
        const Item& from = source.m_items[sourceId];
        // This lookup is why parents must be copied before their children: the parent's copy must
        // already have its handle and its opened array.
        const auto parentCopy = static_cast<std::uint32_t>(copyOf[from.parent]);
        Item& it = m_items[id];
        it.text = from.text;
        it.textLength = from.textLength;
        it.image = from.image;
        it.selectedImage = from.selectedImage;
        // Only the expanded mark is carried over; other state bits start clear.
        it.state = static_cast<std::uint8_t>(from.state & kExpanded);
        // The copy's data is its own new handle, not the data of the source item.
        it.data = id;
        it.ordered = Generation();
        it.parent = parentCopy;
        it.row = from.row;
        // Filling the slot by row lets siblings arrive in any order and still stand as they do in
        // the source.
        m_children[m_items[parentCopy].childBegin + from.row] = id;
        copyOf[sourceId] = static_cast<TreeItem>(id);
        openArray(id, from.childCount);
    };
    openArray(static_cast<std::uint32_t>(parent), source.At(sourceParent).childCount);
    if (!listing.empty() && source.m_orders.empty()) {
        // Taken as it is where it holds each item below `sourceParent` once, after its parent.
        constexpr auto kMet = static_cast<TreeItem>(0xFFFFFFFFu);
        std::size_t children = source.At(sourceParent).childCount;
        bool whole = true;
        for (TreeItem item : listing) {
            const auto id = static_cast<std::uint32_t>(item);
            // Rejects an invalid item, one met before and one whose parent has not been met.
            // IsValid comes first, so the handle is tested before it is used as an index.
            if (!source.IsValid(item) || copyOf[id] != TreeItem::kNone ||
                copyOf[source.m_items[id].parent] == TreeItem::kNone) {
                whole = false;
                break;
            }
            copyOf[id] = kMet;
            children += source.m_items[id].childCount;
        }
        // The sum counts the direct children of `sourceParent` and of each listed item, so it
        // equals the listing's length only if none is left out. With A and B below `sourceParent`
        // and C below A, the listing A, C, B gives 2+1+0+0 = 3 and passes, while A, B gives 2+1+0
        // = 3 against 2 and fails.
        if (whole && children == listing.size()) {
            const std::vector<std::uint32_t> ids = AllocateHandles(listing.size());
            m_children.reserve(m_children.size() + listing.size());
            for (std::size_t k = 0; k < listing.size(); ++k) {
                copyItem(static_cast<std::uint32_t>(listing[k]), ids[k]);
            }
            return copyOf;
        }
        // A rejected listing may have left kMet marks, which would otherwise be taken for real
        // handles.
        std::fill(copyOf.begin(), copyOf.end(), TreeItem::kNone);
        copyOf[static_cast<std::uint32_t>(sourceParent)] = parent;
    }
    if (source.m_orders.empty()) {
        // In one go: the copies' handles in pre-order with siblings in the order of their
        // handles, which is the order they were listed in whatever order they stand in now (a
        // scan's tree comes with its levels ordered), each copy in its source's row.
        const auto limit = static_cast<std::uint32_t>(source.m_items.size());
        // After the sums below, the children of item p stand in byParent from first[p] up to
        // first[p + 1]. With items 1 and 2 under the root and 3 under item 1, the counts 0, 2, 1,
        // 0, 0 become 0, 2, 3, 3, 3 and byParent holds 1, 2, 3; the walk then yields 1, 3, 2.
        std::vector<std::uint32_t> first(limit + 1, 0);
        for (std::uint32_t id = 1; id < limit; ++id) {
            if ((source.m_items[id].state & kDeleted) == 0) {
                ++first[source.m_items[id].parent + 1];
            }
        }
        for (std::uint32_t id = 0; id < limit; ++id) {
            first[id + 1] += first[id];
        }
        std::vector<std::uint32_t> byParent(first[limit]);
        {
            // A running copy of the starts, one write position per parent, because `first` is
            // needed unchanged for the walk.
            std::vector<std::uint32_t> at(first.begin(), first.end() - 1);
            for (std::uint32_t id = 1; id < limit; ++id) {
                if ((source.m_items[id].state & kDeleted) == 0) {
                    byParent[at[source.m_items[id].parent]++] = id;
                }
            }
        }
        std::vector<std::uint32_t> order;
        std::vector<std::uint32_t> stack;
        auto pushChildren = [&](std::uint32_t id) {
            // Pushed from last to first, so that the lowest handle is popped first. Testing k
            // before lowering it ends the loop properly even when first[id] is 0.
            for (std::uint32_t k = first[id + 1]; k-- > first[id];) {
                stack.push_back(byParent[k]);
            }
        };
        pushChildren(static_cast<std::uint32_t>(sourceParent));
        while (!stack.empty()) {
            const std::uint32_t id = stack.back();
            stack.pop_back();
            order.push_back(id);
            pushChildren(id);
        }
        const std::vector<std::uint32_t> ids = AllocateHandles(order.size());
        m_children.reserve(m_children.size() + order.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            copyItem(order[k], ids[k]);
        }
        return copyOf;
    }
    // Pre-order: a folder's handle is taken before those of its sub-folders and of its later
    // siblings, so handles grow as a scan's do.
    PreorderWalk walk(source, sourceParent);
    for (walk.Next(); !walk.Done(); walk.Next()) {
        copyItem(static_cast<std::uint32_t>(walk.Item()), AllocateHandle());
    }
    return copyOf;
}

TreeCtrl::PreorderWalk::PreorderWalk(const TreeCtrl& tree, TreeItem root)
    : m_tree(tree), m_root(root), m_item(root == TreeItem::kNone ? tree.GetRootItem() : root) {}

TreeItem TreeCtrl::GetChildItem(TreeItem item) const {
    return GetChildAt(item, 0);
}

TreeItem TreeCtrl::GetChildAt(TreeItem parent, int row) const {
    const Item& p = At(parent);
    // Rows outside the group give kNone, which lets the sibling lookups pass -1 or one past the
    // last row. childCount also includes items not yet placed, so the test needs no index.
    if (row < 0 || static_cast<std::uint32_t>(row) >= p.childCount) {
        return TreeItem::kNone;
    }
    // Both calls may move the array or reorder it. `p` is a reference, so the childBegin read
    // afterwards is the current one.
    EnsureIndex();
    Settle(static_cast<std::uint32_t>(parent));
    return static_cast<TreeItem>(m_children[p.childBegin + static_cast<std::uint32_t>(row)]);
}

TreeItem TreeCtrl::GetNextSiblingItem(TreeItem item) const {
    EnsureIndex();
    Settle(At(item).parent);
    // The row is read only now, because settling the group may have changed it.
    const Item& it = At(item);
    return GetChildAt(static_cast<TreeItem>(it.parent), static_cast<int>(it.row) + 1);
}

TreeItem TreeCtrl::GetPrevSiblingItem(TreeItem item) const {
    EnsureIndex();
    Settle(At(item).parent);
    const Item& it = At(item);
    return GetChildAt(static_cast<TreeItem>(it.parent), static_cast<int>(it.row) - 1);
}

int TreeCtrl::GetItemRow(TreeItem item) const {
    EnsureIndex();
    Settle(At(item).parent);
    return static_cast<int>(At(item).row);
}

void TreeCtrl::SortChildren(TreeItem parent, CompareFunc compare, void* param) {
    SortChildrenBy(
        parent, [&](TreeItem a, TreeItem b) { return compare(At(a).data, At(b).data, param) < 0; });
}

// The range must be one whole children array, since rows are counted from 0 at `first`.
void TreeCtrl::Renumber(std::vector<std::uint32_t>::iterator first,
                        std::vector<std::uint32_t>::iterator last) {
    std::uint32_t row = 0;
    for (auto it = first; it != last; ++it) {
        m_items[*it].row = row++;
    }
}

// Runs only when at least 4096 slots are unused and they make up half of m_children or more: 5000
// unused of 9000 are compacted, 5000 of 12000 are not. The index must be complete, because
// childCount is taken as the number of slots to copy. Freed items have a count of 0 and copy
// nothing.
void TreeCtrl::CompactChildrenIfWasteful() {
    if (m_unusedChildSlots < 4096 || m_unusedChildSlots * 2 < m_children.size()) {
        return;
    }
    // Handles and rows stay; only where each item's children array lies changes.
    std::vector<std::uint32_t> children;
    children.reserve(m_children.size() - m_unusedChildSlots);
    for (std::size_t id = 0; id < m_items.size(); ++id) {
        Item& it = m_items[id];
        const auto begin = static_cast<std::uint32_t>(children.size());
        children.insert(children.end(), m_children.begin() + it.childBegin,
                        m_children.begin() + it.childBegin + it.childCount);
        it.childBegin = begin;
    }
    m_children = std::move(children);
    m_unusedChildSlots = 0;
}

// Rebuilds m_children with the groups in the order of their parents' handles. If the root's
// children stand as 2, 1 and item 3 is inserted under it, childCount is 3 and `added` is 1: the
// two placed ones are copied as 2, 1, the cursor stops at the third slot, and item 3 goes there
// with row 2.
void TreeCtrl::BuildIndex() const {
    const std::size_t n = m_items.size();
    if (m_indexed == n) {
        return;
    }
    // Items below m_indexed already have a place: they keep their order (which a sort may have
    // changed), and the items inserted since follow them in insertion order.
    std::vector<std::uint32_t> added(n, 0);
    for (std::size_t id = m_indexed; id < n; ++id) {
        ++added[m_items[id].parent];
    }
    std::vector<std::uint32_t> children(m_children.size() - m_unusedChildSlots + (n - m_indexed));
    std::vector<std::uint32_t> cursor(n);
    std::uint32_t offset = 0;
    for (std::size_t id = 0; id < n; ++id) {
        Item& it = m_items[id];
        const std::uint32_t begin = offset;
        if (id < m_indexed) {
            // childCount already includes the new items, so they are taken off to find how many
            // slots the old array really holds.
            const std::uint32_t placed = it.childCount - added[id];
            std::copy(m_children.begin() + it.childBegin,
                      m_children.begin() + it.childBegin + placed, children.begin() + begin);
            cursor[id] = begin + placed;
        } else {
            cursor[id] = begin;
        }
        it.childBegin = begin;
        offset += it.childCount;
    }
    for (std::size_t id = m_indexed; id < n; ++id) {
        Item& it = m_items[id];
        std::uint32_t slot = cursor[it.parent]++;
        children[slot] = static_cast<std::uint32_t>(id);
        it.row = slot - m_items[it.parent].childBegin;
    }
    for (std::size_t id = 0; id < n; ++id) {
        if (added[id] != 0) {
            Touch(static_cast<std::uint32_t>(id));
        }
    }
    children.resize(offset);
    m_children = std::move(children);
    m_unusedChildSlots = 0;
    m_indexed = n;
}

// Sorts nothing by the new key now; each group takes it when it is next settled. The earlier
// orders stay in the list because they still decide between children that are equal under the new
// one.
void TreeCtrl::OrderAllChildren(OrderKey key, NumberKeyFunc numbers, const void* param) {
    std::vector<OrderKey> distinct{key};
    for (const OrderKey& k : m_orders) {
        if (std::find(distinct.begin(), distinct.end(), k) == distinct.end()) {
            distinct.push_back(k);
        }
    }
    // After 255 orders one more would no longer fit the byte. The settling below runs while
    // m_numbers is still the earlier function, and before the new key is recorded.
    if (m_orders.size() == 255 || distinct.size() > SortEntry::kKeys) {
        // An item counts the orders it has taken in one byte, and a sort compares a few keys at
        // most: settle everything, start again.
        for (std::size_t id = 0; id < m_items.size(); ++id) {
            if (id == 0 || IsValid(static_cast<TreeItem>(id))) {
                Settle(static_cast<std::uint32_t>(id));
            }
        }
        // The list starts again from empty, so each count of orders taken must return to 0 along
        // with it.
        for (std::size_t id = 0; id < m_items.size(); ++id) {
            m_items[id].ordered = 0;
        }
        m_orders.clear();
    }
    m_orders.push_back(key);
    // One function serves all waiting orders, earlier ones included, so it must be able to answer
    // for their sources too. It and its parameter must stay usable until the groups are settled.
    m_numbers = numbers;
    m_numbersParam = param;
}

// Settles the item's own group and that of each ancestor, which is enough to fix the path of rows
// leading to it. Groups elsewhere keep waiting.
void TreeCtrl::SettleOrderAround(TreeItem item) {
    for (TreeItem at = item; at != TreeItem::kNone && IsValid(at); at = GetParentItem(at)) {
        Settle(At(at).parent);
    }
}

// 0 means that no stamp is kept, either because the group is smaller than kStampedGroup or because
// none is recorded for it.
std::uint64_t TreeCtrl::GroupStamp(TreeItem parent) const {
    if (At(parent).childCount < static_cast<std::uint32_t>(kStampedGroup)) {
        return 0;
    }
    auto found = m_groupStamps.find(static_cast<std::uint32_t>(parent));
    return found == m_groupStamps.end() ? 0 : found->second;
}

void TreeCtrl::SettleWaiting(std::uint32_t parent) const {
    if (m_items[parent].childCount > 1) {
        EnsureIndex();
        SortByWaitingOrders(parent);
    }
    // Set only after the sort, which reads the old count to know which orders are still waiting. A
    // group of one child or none has nothing to sort and is just marked.
    m_items[parent].ordered = Generation();
}

namespace {

// The first eight bytes of a text as one number that orders as the bytes do (shorter texts
// padded with zero bytes, which no name holds).
std::uint64_t TextPrefix(const char* text, std::uint32_t length) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, text, std::min<std::uint32_t>(length, 8));
    std::uint64_t prefix = 0;
    for (unsigned char b : bytes) {
        prefix = (prefix << 8) | b;
    }
    return prefix;
}

// Positions 0..n-1 of `ids` in the order of their handles, for n large enough that it pays
// (empty otherwise): a radix sort by the handles' two halves.
const std::vector<std::uint32_t>& HandleOrder(const std::uint32_t* ids, std::uint32_t n) {
    static thread_local std::vector<std::uint32_t> order;
    static thread_local std::vector<std::uint32_t> spare;
    order.clear();
    if (n < 4096) {
        return order;
    }
    order.resize(n);
    spare.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        spare[i] = i;
    }
    for (const int shift : {0, 16}) {
        std::vector<std::uint32_t> counts(65537, 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Counting one place up makes the sums below the start of each bucket, hence 65537
            // counts for 65536 values.
            ++counts[((ids[spare[i]] >> shift) & 0xFFFF) + 1];
        }
        for (std::size_t b = 1; b < counts.size(); ++b) {
            counts[b] += counts[b - 1];
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            order[counts[(ids[spare[i]] >> shift) & 0xFFFF]++] = spare[i];
        }
        // Each pass reads `spare` and writes `order`, so the swap hands its result to the next
        // pass. The swap after the loop brings the final result back into `order`.
        order.swap(spare);
    }
    order.swap(spare);
    return order;
}

// A number as a key that orders the larger first (0 and -0 alike).
std::uint64_t LargerFirst(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value == 0.0 ? 0.0 : value);
    const std::uint64_t ascending = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    return ~ascending;
}

}  // namespace

void TreeCtrl::SortByWaitingOrders(std::uint32_t parent) const {
    const Item& p = m_items[parent];
    // The latest order decides first; one asked for again counts where it was asked last.
    std::vector<OrderKey> keys;
    // One sort with the newest key first gives the same result as stable sorts by each waiting
    // order in turn. For name, size, name the keys are name, size: the first name order could not
    // break a tie that the last one leaves.
    for (std::size_t g = m_orders.size(); g-- > p.ordered;) {
        if (std::find(keys.begin(), keys.end(), m_orders[g]) == keys.end()) {
            keys.push_back(m_orders[g]);
        }
    }
    SortByKeys(parent, keys, m_numbers, m_numbersParam);
}

// Leaves one entry per child in the shared m_sortScratch, where it lasts until the next call.
// Whatever the reading order, an entry lands at its child's current row, so neighbours in the
// array are neighbours in the group.
void TreeCtrl::ReadKeys(std::uint32_t parent, const std::vector<OrderKey>& keys,
                        NumberKeyFunc numbers, const void* param) const {
    const Item& p = m_items[parent];
    const std::uint32_t n = p.childCount;
    const std::uint32_t* ids = m_children.data() + p.childBegin;
    // Each child's keys read once, as numbers that order as the keys do, beside the child: a
    // group of a million children is sorted in one pass over one array. A large group's keys are
    // read in the order of the handles, which is the order the scan stored the folders' records
    // and names in: one pass through memory instead of a jump per child.
    std::vector<SortEntry>& entries = m_sortScratch.entries;
    entries.resize(n);
    const std::vector<std::uint32_t>& reading = HandleOrder(ids, n);
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t i = reading.empty() ? j : reading[j];
        entries[reading.empty() ? j : i] = EntryOf(ids[i], i, keys, numbers, param);
    }
}

TreeCtrl::SortEntry TreeCtrl::EntryOf(std::uint32_t id, std::uint32_t pos,
                                      const std::vector<OrderKey>& keys, NumberKeyFunc numbers,
                                      const void* param) const {
    SortEntry e;
    e.id = id;
    e.pos = pos;
    const Item& child = m_items[id];
    for (std::size_t k = 0; k < keys.size() && k < SortEntry::kKeys; ++k) {
        e.key[k] =
            keys[k].kind == OrderKey::kText
                ? TextPrefix(child.text, child.textLength)
                : LargerFirst(numbers ? numbers(param, keys[k].source, static_cast<TreeItem>(id))
                                      : 0.0);
    }
    return e;
}

// Compares key by key and moves on only at a tie. Both sides must have been read with these same
// keys, since key[k] is matched with keys[k].
bool TreeCtrl::EntryBefore(const std::vector<OrderKey>& keys, const SortEntry& a,
                           const SortEntry& b) const {
    for (std::size_t k = 0; k < keys.size() && k < SortEntry::kKeys; ++k) {
        if (a.key[k] != b.key[k]) {
            return a.key[k] < b.key[k];
        }
        if (keys[k].kind == OrderKey::kText) {
            // The first eight bytes are alike: the rest decides.
            const Item& x = m_items[a.id];
            const Item& y = m_items[b.id];
            // If both texts have at most eight bytes, equal prefixes already mean equal texts.
            // "Document1" and "Document2" share the prefix "Document" and are told apart here,
            // byte by byte as in the prefix.
            if (x.textLength > 8 || y.textLength > 8) {
                const int c = std::string_view(x.text, x.textLength)
                                  .compare(std::string_view(y.text, y.textLength));
                if (c != 0) {
                    return c < 0;
                }
            }
        }
    }
    return a.pos < b.pos;  // stable: equal children keep the order they had
}

// Needs a complete index. It does not change the parent's count of orders taken, so callers settle
// the group beforehand or set the count afterwards. The entries hold copies of the handles, which
// allows the children array to be overwritten in place.
void TreeCtrl::SortByKeys(std::uint32_t parent, const std::vector<OrderKey>& keys,
                          NumberKeyFunc numbers, const void* param) const {
    ReadKeys(parent, keys, numbers, param);
    std::vector<SortEntry>& entries = m_sortScratch.entries;
    std::sort(entries.begin(), entries.end(),
              [&](const SortEntry& a, const SortEntry& b) { return EntryBefore(keys, a, b); });
    std::uint32_t* ids = m_children.data() + m_items[parent].childBegin;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        ids[i] = entries[i].id;
        m_items[ids[i]].row = i;
    }
    Touch(parent);
}

void TreeCtrl::SortChildrenByKeys(TreeItem parent, const std::vector<OrderKey>& keys,
                                  NumberKeyFunc numbers, const void* param) {
    EnsureIndex();
    // Waiting orders are applied first, so that they only decide ties here and cannot later undo
    // this sort.
    Settle(static_cast<std::uint32_t>(parent));
    if (At(parent).childCount > 1) {
        SortByKeys(static_cast<std::uint32_t>(parent), keys, numbers, param);
    }
}

bool TreeCtrl::ChildrenInKeyOrder(TreeItem parent, const std::vector<OrderKey>& keys,
                                  NumberKeyFunc numbers, const void* param) const {
    EnsureIndex();
    Settle(static_cast<std::uint32_t>(parent));
    if (At(parent).childCount < 2) {
        return true;
    }
    // Read as for a sort, each child at its own place; in order when no child should go before
    // the one before it.
    ReadKeys(static_cast<std::uint32_t>(parent), keys, numbers, param);
    const std::vector<SortEntry>& entries = m_sortScratch.entries;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // Equal neighbours count as in order, because the later one has the higher position and so
        // never goes before the earlier one.
        if (EntryBefore(keys, entries[i], entries[i - 1])) {
            return false;
        }
    }
    return true;
}

// Reads at most three entries whatever the group's size. If the other siblings are known to be in
// order, a true result holds for the whole group.
bool TreeCtrl::InKeyOrderBesideSiblings(TreeItem item, const std::vector<OrderKey>& keys,
                                        NumberKeyFunc numbers, const void* param) const {
    EnsureIndex();
    const Item& it = At(item);
    Settle(it.parent);
    const Item& p = m_items[it.parent];
    const std::uint32_t row = At(item).row;
    const SortEntry self = EntryOf(static_cast<std::uint32_t>(item), row, keys, numbers, param);
    if (row > 0) {
        const SortEntry before =
            EntryOf(m_children[p.childBegin + row - 1], row - 1, keys, numbers, param);
        if (EntryBefore(keys, self, before)) {
            return false;
        }
    }
    if (row + 1 < p.childCount) {
        const SortEntry after =
            EntryOf(m_children[p.childBegin + row + 1], row + 1, keys, numbers, param);
        if (EntryBefore(keys, after, self)) {
            return false;
        }
    }
    return true;
}

// Returns the row the item had before, whether or not it moved. With names b, z, d, f and z at row
// 1, the others are b, d, f; the search ends at 3, the rotation gives b, d, f, z, and 1 is
// returned. The other siblings must already be in order by these keys, or the binary search has no
// meaning.
int TreeCtrl::MoveIntoKeyOrder(TreeItem item, const std::vector<OrderKey>& keys,
                               NumberKeyFunc numbers, const void* param) {
    EnsureIndex();
    const std::uint32_t parent = At(item).parent;
    Settle(parent);
    const Item& p = m_items[parent];
    const std::uint32_t old = At(item).row;
    const SortEntry self = EntryOf(static_cast<std::uint32_t>(item), old, keys, numbers, param);
    // The siblings without the item are in order: the first one the item goes before, by a
    // binary search over them (index i of the others is row i, or i + 1 past the item).
    const std::uint32_t others = p.childCount - 1;
    std::uint32_t low = 0;
    std::uint32_t high = others;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const std::uint32_t row = mid < old ? mid : mid + 1;
        const SortEntry sibling =
            EntryOf(m_children[p.childBegin + row], row, keys, numbers, param);
        // On equal keys the current rows decide, so the item stays behind equal siblings above it
        // and ahead of those below it, and does not move without need.
        if (EntryBefore(keys, self, sibling)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    // An index among the others is also the row the item would get once put back, so equality
    // means it is already in place and the group needs no new stamp.
    if (low == old) {
        return static_cast<int>(old);
    }
    auto first = m_children.begin() + p.childBegin;
    const std::uint32_t from = std::min(low, old);
    const std::uint32_t to = std::max(low, old) + 1;
    if (low < old) {
        std::rotate(first + low, first + old, first + old + 1);
    } else {
        std::rotate(first + old, first + old + 1, first + low + 1);
    }
    // Only rows between the old and the new place have shifted; those outside keep their numbers.
    for (std::uint32_t row = from; row < to; ++row) {
        m_items[first[row]].row = row;
    }
    Touch(parent);
    return static_cast<int>(old);
}

// Counts reserved capacity rather than the part in use. The texts, the waiting orders, the group
// stamps and the sort scratch space are not added.
std::size_t TreeCtrl::MemoryUsage() const {
    return m_items.MemoryUsage() +
           (m_children.capacity() + m_free.capacity()) * sizeof(std::uint32_t);
}

}  // namespace tamrisk
