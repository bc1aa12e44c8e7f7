#include "platform/TreeCtrl.h"

#include <algorithm>
#include <functional>

namespace tamrisk {

TreeCtrl::TreeCtrl() {
    m_items.push_back(Item{});
}

TreeCtrl::TreeCtrl(TreeCtrl&& other) noexcept
    : m_items(std::move(other.m_items)),
      m_children(std::move(other.m_children)),
      m_indexed(other.m_indexed),
      m_free(std::move(other.m_free)),
      m_unusedChildSlots(other.m_unusedChildSlots) {
    other.DeleteAllItems();
}

TreeCtrl& TreeCtrl::operator=(TreeCtrl&& other) noexcept {
    if (this != &other) {
        m_items = std::move(other.m_items);
        m_children = std::move(other.m_children);
        m_indexed = other.m_indexed;
        m_free = std::move(other.m_free);
        m_unusedChildSlots = other.m_unusedChildSlots;
        other.DeleteAllItems();
    }
    return *this;
}

TreeItem TreeCtrl::InsertItem(std::string_view text, TreeItem parent) {
    auto id = static_cast<std::uint32_t>(m_items.size());
    Item item;
    item.text = text.data();
    item.textLength = static_cast<std::uint32_t>(text.size());
    item.parent = static_cast<std::uint32_t>(parent);
    m_items.push_back(item);
    ++At(parent).childCount;
    return static_cast<TreeItem>(id);
}

void TreeCtrl::SetItemImage(TreeItem item, int image, int selectedImage) {
    At(item).image = static_cast<std::int8_t>(image);
    At(item).selectedImage = static_cast<std::int8_t>(selectedImage);
}

void TreeCtrl::SetItemText(TreeItem item, std::string_view text) {
    At(item).text = text.data();
    At(item).textLength = static_cast<std::uint32_t>(text.size());
}

std::string_view TreeCtrl::GetItemText(TreeItem item) const {
    const Item& it = At(item);
    return {it.text, it.textLength};
}

bool TreeCtrl::EnsureVisible(TreeItem item) {
    bool changed = false;
    for (TreeItem p = GetParentItem(item); p != TreeItem::kNone; p = GetParentItem(p)) {
        changed |= ExpandItem(p, Expand::kExpand);
    }
    return changed;
}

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
    m_indexed = 1;
    m_free.clear();
    m_free.shrink_to_fit();
    m_unusedChildSlots = 0;
}

std::uint32_t TreeCtrl::AllocateHandle() {
    if (m_free.empty()) {
        auto id = static_cast<std::uint32_t>(m_items.size());
        m_items.push_back(Item{});
        m_indexed = m_items.size();  // the caller places the item in its parent's array
        return id;
    }
    std::pop_heap(m_free.begin(), m_free.end(), std::greater<>());
    std::uint32_t id = m_free.back();
    m_free.pop_back();
    m_items[id] = Item{};
    return id;
}

std::size_t TreeCtrl::ReleaseBelow(TreeItem item) {
    EnsureIndex();
    // The walk reads the children arrays, so the items are marked and emptied after it; the
    // free list itself keeps which they are.
    const std::size_t first = m_free.size();
    PreorderWalk walk(*this, item);
    for (walk.Next(); !walk.Done(); walk.Next()) {
        m_free.push_back(static_cast<std::uint32_t>(walk.Item()));
    }
    Item& top = At(item);
    m_unusedChildSlots += top.childCount;
    top.childCount = 0;
    for (std::size_t i = first; i < m_free.size(); ++i) {
        Item& it = m_items[m_free[i]];
        it.state |= kDeleted;
        m_unusedChildSlots += it.childCount;
        it.childCount = 0;
        std::push_heap(m_free.begin(), m_free.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       std::greater<>());
    }
    return m_free.size() - first;
}

std::size_t TreeCtrl::DeleteChildren(TreeItem item) {
    std::size_t released = ReleaseBelow(item);
    CompactChildrenIfWasteful();
    return released;
}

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
    it.state |= kDeleted;
    m_free.push_back(id);
    std::push_heap(m_free.begin(), m_free.end(), std::greater<>());
    CompactChildrenIfWasteful();
    return released;
}

std::vector<TreeItem> TreeCtrl::GraftChildren(TreeItem parent, const TreeCtrl& source,
                                              TreeItem sourceParent) {
    EnsureIndex();
    source.EnsureIndex();
    std::vector<TreeItem> copyOf(source.m_items.size(), TreeItem::kNone);
    copyOf[static_cast<std::uint32_t>(sourceParent)] = parent;
    // Each copy gets its children array at the end of m_children when it is reached.
    auto openArray = [&](std::uint32_t copy, std::uint32_t count) {
        m_items[copy].childBegin = static_cast<std::uint32_t>(m_children.size());
        m_items[copy].childCount = count;
        m_children.resize(m_children.size() + count);
    };
    openArray(static_cast<std::uint32_t>(parent), source.At(sourceParent).childCount);
    // Pre-order: a folder's handle is taken before those of its sub-folders and of its later
    // siblings, so handles grow as a scan's do.
    PreorderWalk walk(source, sourceParent);
    for (walk.Next(); !walk.Done(); walk.Next()) {
        const auto sourceId = static_cast<std::uint32_t>(walk.Item());
        const Item& from = source.m_items[sourceId];
        const auto parentCopy = static_cast<std::uint32_t>(copyOf[from.parent]);
        const std::uint32_t id = AllocateHandle();
        Item& it = m_items[id];
        it.text = from.text;
        it.textLength = from.textLength;
        it.image = from.image;
        it.selectedImage = from.selectedImage;
        it.state = static_cast<std::uint8_t>(from.state & kExpanded);
        it.data = id;
        it.parent = parentCopy;
        it.row = from.row;
        m_children[m_items[parentCopy].childBegin + from.row] = id;
        copyOf[sourceId] = static_cast<TreeItem>(id);
        openArray(id, from.childCount);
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
    if (row < 0 || static_cast<std::uint32_t>(row) >= p.childCount) {
        return TreeItem::kNone;
    }
    EnsureIndex();
    return static_cast<TreeItem>(m_children[p.childBegin + static_cast<std::uint32_t>(row)]);
}

TreeItem TreeCtrl::GetNextSiblingItem(TreeItem item) const {
    EnsureIndex();
    const Item& it = At(item);
    return GetChildAt(static_cast<TreeItem>(it.parent), static_cast<int>(it.row) + 1);
}

TreeItem TreeCtrl::GetPrevSiblingItem(TreeItem item) const {
    EnsureIndex();
    const Item& it = At(item);
    return GetChildAt(static_cast<TreeItem>(it.parent), static_cast<int>(it.row) - 1);
}

int TreeCtrl::GetItemRow(TreeItem item) const {
    EnsureIndex();
    return static_cast<int>(At(item).row);
}

void TreeCtrl::SortChildren(TreeItem parent, CompareFunc compare, void* param) {
    SortChildrenBy(
        parent, [&](TreeItem a, TreeItem b) { return compare(At(a).data, At(b).data, param) < 0; });
}

void TreeCtrl::Renumber(std::vector<std::uint32_t>::iterator first,
                        std::vector<std::uint32_t>::iterator last) {
    std::uint32_t row = 0;
    for (auto it = first; it != last; ++it) {
        m_items[*it].row = row++;
    }
}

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
    children.resize(offset);
    m_children = std::move(children);
    m_unusedChildSlots = 0;
    m_indexed = n;
}

std::size_t TreeCtrl::MemoryUsage() const {
    return m_items.MemoryUsage() +
           (m_children.capacity() + m_free.capacity()) * sizeof(std::uint32_t);
}

}  // namespace tamrisk
