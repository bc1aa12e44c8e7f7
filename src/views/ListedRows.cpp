#include "views/ListedRows.h"

#include <algorithm>

namespace tamrisk {

namespace {

// Groups of children at least this large keep the rows before each child; smaller ones add them
// up when asked.
constexpr int kPrefixGroup = TreeCtrl::kStampedGroup;

// How far a read of a row walks from a row met lately before it looks the row up from the top.
constexpr std::size_t kAnchorReach = 64;

}  // namespace

void ListedRows::Reset(const TreeCtrl* tree) {
    m_tree = tree;
    if (++m_epoch == 0) {
        std::fill(m_mark.begin(), m_mark.end(), 0);
        m_epoch = 1;
    }
    m_countKnown = false;
    m_prefix.clear();
    ForgetAnchors();
}

void ListedRows::Grow() const {
    const std::size_t limit = m_tree ? m_tree->HandleLimit() : 0;
    if (m_mark.size() < limit) {
        m_mark.resize(limit, 0);
        m_total.resize(limit, 0);
    }
}

void ListedRows::Store(std::uint32_t id, std::size_t total) const {
    m_total[id] = static_cast<std::uint32_t>(total);
    m_mark[id] = m_epoch;
}

void ListedRows::Unknow(std::uint32_t id) {
    if (id < m_mark.size()) {
        m_mark[id] = 0;
    }
    if (!m_prefix.empty()) {
        m_prefix.erase(id);
    }
}

void ListedRows::ForgetAnchors() const {
    for (Anchor& a : m_anchors) {
        a.item = TreeItem::kNone;
    }
}

void ListedRows::Remember(std::size_t row, TreeItem item, int level) const {
    m_anchors[m_nextAnchor] = {row, item, level};
    m_nextAnchor = (m_nextAnchor + 1) % m_anchors.size();
}

std::size_t ListedRows::Total(TreeItem item) const {
    return IsOpen(item) ? OpenTotal(item) : 1;
}

std::size_t ListedRows::OpenTotal(TreeItem item) const {
    Grow();
    if (Known(static_cast<std::uint32_t>(item))) {
        return m_total[static_cast<std::uint32_t>(item)];
    }
    // Counted without recursion, in the order the children are stored: a chain of folders may be
    // a million levels deep, and a count does not need the children in order.
    m_stack.clear();
    m_stack.push_back({item, 0, m_tree->GetChildCount(item), 1});
    std::size_t total = 0;
    while (!m_stack.empty()) {
        Frame& f = m_stack.back();
        if (f.next < f.count) {
            const TreeItem child = m_tree->GetStoredChildAt(f.item, f.next++);
            const auto cid = static_cast<std::uint32_t>(child);
            if (!IsOpen(child)) {
                f.sum += 1;
            } else if (Known(cid)) {
                f.sum += m_total[cid];
            } else {
                m_stack.push_back({child, 0, m_tree->GetChildCount(child), 1});
            }
            continue;
        }
        Store(static_cast<std::uint32_t>(f.item), f.sum);
        total = f.sum;
        m_stack.pop_back();
        if (!m_stack.empty()) {
            m_stack.back().sum += total;
        }
    }
    return total;
}

std::size_t ListedRows::Count() const {
    if (!m_tree) {
        return 0;
    }
    if (!m_countKnown) {
        m_count = RowsBefore(TreeItem::kNone, m_tree->GetChildCount(TreeItem::kNone));
        m_countKnown = true;
    }
    return m_count;
}

std::size_t ListedRows::RowsBelowIfOpen(TreeItem item) const {
    return m_tree->ItemHasChildren(item) ? OpenTotal(item) - 1 : 0;
}

const std::vector<std::size_t>& ListedRows::Prefix(TreeItem parent) const {
    m_tree->SettleChildren(parent);
    const std::uint64_t stamp = m_tree->GroupStamp(parent);
    const int n = m_tree->GetChildCount(parent);
    PrefixSums& sums = m_prefix[static_cast<std::uint32_t>(parent)];
    if (sums.stamp == stamp && sums.rows.size() == static_cast<std::size_t>(n) + 1) {
        return sums.rows;
    }
    sums.stamp = stamp;
    sums.rows.resize(static_cast<std::size_t>(n) + 1);
    sums.rows[0] = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        sums.rows[at + 1] = sums.rows[at] + Total(m_tree->GetChildAt(parent, i));
    }
    // Known from here on, so that a change below comes to these sums (Propagate) or drops them
    // (Unknow). A count already known stays: children that came are told (ChildrenCame), and
    // until then the rows around them stand as they were.
    if (parent == TreeItem::kNone) {
        if (!m_countKnown) {
            m_count = sums.rows.back();
            m_countKnown = true;
        }
    } else if (!Known(static_cast<std::uint32_t>(parent))) {
        Grow();
        Store(static_cast<std::uint32_t>(parent), 1 + sums.rows.back());
    }
    return sums.rows;
}

std::size_t ListedRows::RowsBefore(TreeItem parent, int row) const {
    if (m_tree->GetChildCount(parent) >= kPrefixGroup) {
        return Prefix(parent)[static_cast<std::size_t>(row)];
    }
    std::size_t rows = 0;
    for (int i = 0; i < row; ++i) {
        rows += Total(m_tree->GetChildAt(parent, i));
    }
    return rows;
}

TreeItem ListedRows::ChildHolding(TreeItem parent, std::size_t offset, std::size_t* before) const {
    const int n = m_tree->GetChildCount(parent);
    if (n >= kPrefixGroup) {
        const std::vector<std::size_t>& rows = Prefix(parent);
        if (offset >= rows.back()) {
            return TreeItem::kNone;
        }
        const auto at = std::upper_bound(rows.begin(), rows.end(), offset) - rows.begin() - 1;
        *before = rows[static_cast<std::size_t>(at)];
        return m_tree->GetChildAt(parent, static_cast<int>(at));
    }
    std::size_t rows = 0;
    for (int i = 0; i < n; ++i) {
        const TreeItem child = m_tree->GetChildAt(parent, i);
        const std::size_t total = Total(child);
        if (offset < rows + total) {
            *before = rows;
            return child;
        }
        rows += total;
    }
    return TreeItem::kNone;
}

TreeItem ListedRows::ItemAt(std::size_t row, int* level) const {
    if (!m_tree || row >= Count()) {
        return TreeItem::kNone;
    }
    // From a row met lately, when it is just above.
    const Anchor* from = nullptr;
    for (const Anchor& a : m_anchors) {
        if (a.item != TreeItem::kNone && a.row <= row && row - a.row <= kAnchorReach &&
            (!from || a.row > from->row)) {
            from = &a;
        }
    }
    if (from) {
        TreeItem item = from->item;
        int at = from->level;
        for (std::size_t r = from->row; r < row && item != TreeItem::kNone; ++r) {
            item = NextListed(item, &at);
        }
        if (item != TreeItem::kNone) {
            Remember(row, item, at);
            if (level) {
                *level = at;
            }
            return item;
        }
    }
    TreeItem parent = TreeItem::kNone;
    std::size_t offset = row;
    int depth = 0;
    for (;;) {
        std::size_t before = 0;
        const TreeItem child = ChildHolding(parent, offset, &before);
        if (child == TreeItem::kNone) {
            return TreeItem::kNone;
        }
        offset -= before;
        if (offset == 0) {
            Remember(row, child, depth);
            if (level) {
                *level = depth;
            }
            return child;
        }
        offset -= 1;
        parent = child;
        ++depth;
    }
}

std::ptrdiff_t ListedRows::RowOf(TreeItem item, int* level) const {
    if (!m_tree || !m_tree->IsValid(item)) {
        return -1;
    }
    for (const Anchor& a : m_anchors) {
        if (a.item == item) {
            if (level) {
                *level = a.level;
            }
            return static_cast<std::ptrdiff_t>(a.row);
        }
    }
    std::size_t row = 0;
    int depth = 0;
    for (TreeItem at = item;;) {
        const TreeItem parent = m_tree->GetParentItem(at);
        if (parent != TreeItem::kNone &&
            (!m_tree->IsExpanded(parent) || !m_tree->ItemHasChildren(parent))) {
            return -1;
        }
        row += RowsBefore(parent, m_tree->GetItemRow(at));
        if (parent == TreeItem::kNone) {
            break;
        }
        row += 1;
        ++depth;
        at = parent;
    }
    Remember(row, item, depth);
    if (level) {
        *level = depth;
    }
    return static_cast<std::ptrdiff_t>(row);
}

int ListedRows::LevelOf(TreeItem item) const {
    int steps = 0;
    for (TreeItem at = item; at != TreeItem::kNone; at = m_tree->GetParentItem(at)) {
        for (const Anchor& a : m_anchors) {
            if (a.item == at) {
                return a.level + steps;
            }
        }
        ++steps;
    }
    return steps - 1;
}

TreeItem ListedRows::NextListed(TreeItem item, int* level) const {
    int depth = level ? *level : 0;
    TreeItem next = TreeItem::kNone;
    // By the counts, not the bits: while children that came are not yet told (ChildrenCame),
    // the rows stand as they were.
    if (Total(item) > 1) {
        next = m_tree->GetChildAt(item, 0);
        ++depth;
    } else {
        for (TreeItem at = item; at != TreeItem::kNone; at = m_tree->GetParentItem(at), --depth) {
            next = m_tree->GetNextSiblingItem(at);
            if (next != TreeItem::kNone) {
                break;
            }
        }
    }
    if (level) {
        *level = depth;
    }
    return next;
}

void ListedRows::Propagate(TreeItem item, std::ptrdiff_t delta) {
    if (delta == 0) {
        return;
    }
    for (TreeItem child = item;;) {
        const TreeItem parent = m_tree->GetParentItem(child);
        const auto pid = static_cast<std::uint32_t>(parent);
        if (parent != TreeItem::kNone) {
            if (!Known(pid)) {
                return;  // nothing above it counts on it
            }
            m_total[pid] =
                static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(m_total[pid]) + delta);
        } else if (m_countKnown) {
            m_count = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_count) + delta);
        }
        const int row = m_tree->GetItemRow(child);
        if (auto found = m_prefix.find(pid); found != m_prefix.end()) {
            std::vector<std::size_t>& rows = found->second.rows;
            if (found->second.stamp != m_tree->GroupStamp(parent) ||
                rows.size() != static_cast<std::size_t>(m_tree->GetChildCount(parent)) + 1) {
                m_prefix.erase(found);
            } else {
                for (std::size_t i = static_cast<std::size_t>(row) + 1; i < rows.size(); ++i) {
                    rows[i] =
                        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(rows[i]) + delta);
                }
            }
        }
        if (parent == TreeItem::kNone || !IsOpen(parent)) {
            return;  // a closed folder lists one row, however many it would list open
        }
        child = parent;
    }
}

void ListedRows::Opened(TreeItem item) {
    ForgetAnchors();
    if (!IsOpen(item)) {
        return;
    }
    Propagate(item, static_cast<std::ptrdiff_t>(OpenTotal(item)) - 1);
}

void ListedRows::Closed(TreeItem item) {
    ForgetAnchors();
    Grow();
    const auto id = static_cast<std::uint32_t>(item);
    if (!Known(id)) {
        return;  // it was open and not counted: neither is anything above it
    }
    Propagate(item, 1 - static_cast<std::ptrdiff_t>(m_total[id]));
}

void ListedRows::Changed(TreeItem item) {
    ForgetAnchors();
    Grow();
    // Its own count, as if open, stands (its children are the same, and each child that changes
    // is told itself); those above it are taken again when next needed.
    for (TreeItem at = m_tree->GetParentItem(item);; at = m_tree->GetParentItem(at)) {
        if (at == TreeItem::kNone) {
            m_countKnown = false;
            m_prefix.erase(0);
            return;
        }
        const auto id = static_cast<std::uint32_t>(at);
        if (!Known(id)) {
            return;
        }
        Unknow(id);
        if (!IsOpen(at)) {
            return;
        }
    }
}

void ListedRows::Resize(TreeItem parent, std::ptrdiff_t delta) {
    ForgetAnchors();
    Grow();
    const auto id = static_cast<std::uint32_t>(parent);
    m_prefix.erase(id);  // its children are not those the sums were of
    if (parent == TreeItem::kNone) {
        if (m_countKnown) {
            m_count = static_cast<std::size_t>(Signed(m_count) + delta);
        }
        return;
    }
    if (!Known(id)) {
        return;  // nothing above it counts on it
    }
    // Kept even when it has no children left: children that come later are told as they come,
    // and until then its rows stand as they were.
    m_total[id] = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(m_total[id]) + delta);
    if (m_tree->IsExpanded(parent)) {
        Propagate(parent, delta);
    }
}

void ListedRows::Forget(TreeItem item) {
    ForgetAnchors();
    Grow();
    Unknow(static_cast<std::uint32_t>(item));
    // Only a group large enough has prefix sums to drop: a look-up per item would cost more than
    // the rest of the walk.
    auto unknowBelow = [&](TreeItem child, int count) {
        const auto id = static_cast<std::uint32_t>(child);
        m_mark[id] = 0;
        if (count >= kPrefixGroup && !m_prefix.empty()) {
            m_prefix.erase(id);
        }
    };
    std::vector<TreeItem> stack{item};
    while (!stack.empty()) {
        const TreeItem at = stack.back();
        stack.pop_back();
        const int count = m_tree->GetChildCount(at);
        for (int i = 0; i < count; ++i) {
            const TreeItem child = m_tree->GetStoredChildAt(at, i);
            const int below = m_tree->GetChildCount(child);
            unknowBelow(child, below);
            if (below > 0) {
                stack.push_back(child);
            }
        }
    }
}

}  // namespace tamrisk
