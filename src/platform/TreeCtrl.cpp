#include "platform/TreeCtrl.h"

#include <algorithm>

namespace tamrisk {

TreeCtrl::TreeCtrl() {
    m_items.push_back(Item{});
}

TreeCtrl::TreeCtrl(TreeCtrl&& other) noexcept
    : m_items(std::move(other.m_items)),
      m_children(std::move(other.m_children)),
      m_indexed(other.m_indexed) {
    other.DeleteAllItems();
}

TreeCtrl& TreeCtrl::operator=(TreeCtrl&& other) noexcept {
    if (this != &other) {
        m_items = std::move(other.m_items);
        m_children = std::move(other.m_children);
        m_indexed = other.m_indexed;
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
}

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

void TreeCtrl::BuildIndex() const {
    const std::size_t n = m_items.size();
    if (m_indexed == n) {
        return;
    }
    // Items below m_indexed already have a place: they keep their order (which a sort may have
    // changed), and the items inserted since follow them in insertion order.
    const std::size_t oldTotal = m_children.size();
    std::vector<std::uint32_t> children(n - 1);
    std::vector<std::uint32_t> cursor(n);
    std::uint32_t offset = 0;
    for (std::size_t id = 0; id < n; ++id) {
        Item& it = m_items[id];
        std::uint32_t begin = offset;
        if (id < m_indexed) {
            std::size_t oldBegin = it.childBegin;
            std::size_t oldEnd = id + 1 < m_indexed ? m_items[id + 1].childBegin : oldTotal;
            std::copy(m_children.begin() + static_cast<std::ptrdiff_t>(oldBegin),
                      m_children.begin() + static_cast<std::ptrdiff_t>(oldEnd),
                      children.begin() + begin);
            cursor[id] = begin + static_cast<std::uint32_t>(oldEnd - oldBegin);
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
    m_children = std::move(children);
    m_indexed = n;
}

std::size_t TreeCtrl::MemoryUsage() const {
    return m_items.MemoryUsage() + m_children.capacity() * sizeof(std::uint32_t);
}

}  // namespace tamrisk
