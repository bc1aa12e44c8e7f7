/*
 * Pairs the folders of two scan results by walking both trees down from their roots, then ranks
 * the current tree by what each folder gained. Compare fills two index tables that mirror each
 * other, -1 standing for no partner, and derives the counts and the vanished tops from them.
 * Growth, and SortTreeByGrowth through it, read those tables, so they need the same two arrays
 * Compare was given, unchanged since.
 */
#include "document/ScanComparison.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "document/RecordChildren.h"

namespace tamrisk {

ScanComparison ScanComparison::Compare(const FolderArray& current, const FolderArray& earlier) {
    ScanComparison c;
    c.m_earlierOf.assign(current.size(), -1);
    c.m_currentOf.assign(earlier.size(), -1);
    RecordChildren now;
    RecordChildren then;
    // With either side empty nothing can pair: both tables keep -1, each live folder counts as new
    // or vanished, and no vanished top is listed, since a top needs a parent that is still there.
    if (current.empty() || earlier.empty() || FolderArray::IsFree(current[0]) ||
        FolderArray::IsFree(earlier[0]) || !now.Build(current) || !then.Build(earlier)) {
        c.m_newCount = current.LiveCount();
        c.m_vanishedCount = earlier.LiveCount();
        return c;
    }
    // Each earlier folder's sub-folders by name, for a binary search per current folder.
    auto nameOf = [&](std::uint32_t r) { return earlier[r].strName; };
    for (std::size_t r = 0; r < earlier.size(); ++r) {
        auto kids = then.Of(r);
        if (kids.size() > 1) {
            // The walk below fetches these same lists again through then.Of, and its lower_bound
            // relies on this order.
            std::sort(kids.begin(), kids.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return nameOf(a) < nameOf(b); });
        }
    }
    // The roots pair without a look at their names. Further pairs are pushed only beneath a
    // matched pair, so a folder moved to another parent is not recognised.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{0, 0}};
    std::size_t matched = 0;
    while (!stack.empty()) {
        const auto [now_r, then_r] = stack.back();
        stack.pop_back();
        c.m_earlierOf[now_r] = static_cast<std::int32_t>(then_r);
        c.m_currentOf[then_r] = static_cast<std::int32_t>(now_r);
        ++matched;
        const auto before = then.Of(then_r);
        if (before.empty()) {
            continue;
        }
        for (std::uint32_t kid : now.Of(now_r)) {
            const std::string_view name = current[kid].strName;
            auto found = std::lower_bound(
                before.begin(), before.end(), name,
                [&](std::uint32_t r, std::string_view n) { return nameOf(r) < n; });
            if (found != before.end() && nameOf(*found) == name) {
                stack.emplace_back(kid, *found);
            }
        }
    }
    c.m_newCount = current.LiveCount() - matched;
    c.m_vanishedCount = earlier.LiveCount() - matched;
    for (std::size_t r = 1; r < earlier.size(); ++r) {
        const FolderInfo& f = earlier[r];
        if (FolderArray::IsFree(f) || c.m_currentOf[r] >= 0) {
            continue;
        }
        // With both a and a/b gone, a is listed because its parent has a partner, and b is not
        // because a has none. Index 0 needs no visit: the roots are matched.
        const std::int32_t parentNow = c.m_currentOf[static_cast<std::size_t>(f.nParent)];
        if (parentNow >= 0) {
            c.m_vanishedTops.push_back({static_cast<std::int32_t>(r), parentNow});
        }
    }
    return c;
}

double ScanComparison::Growth(const FolderArray& current, const FolderArray& earlier,
                              std::size_t index, bool byCluster) const {
    const FolderInfo& now = current[index];
    const double size = byCluster ? now.dAllocSize : now.dSize;
    const std::int32_t then = EarlierOf(index);
    if (then < 0) {
        return size;
    }
    const FolderInfo& before = earlier[static_cast<std::size_t>(then)];
    // Negative for a folder that shrank: 3 GB now and 5 GB then give -2 GB, which sorts below the
    // unchanged ones.
    return size - (byCluster ? before.dAllocSize : before.dSize);
}

void SortTreeByGrowth(TreeCtrl& tree, const FolderArray& current, const FolderArray& earlier,
                      const ScanComparison& comparison, bool byCluster) {
    // Each item's key looked up once, not per comparison.
    std::vector<double> keys(tree.HandleLimit(), 0.0);
    for (std::size_t i = 0; i < current.size(); ++i) {
        const auto id = static_cast<std::size_t>(current[i].hItem);
        if (!FolderArray::IsFree(current[i]) && id < keys.size()) {
            keys[id] = comparison.Growth(current, earlier, i, byCluster);
        }
    }
    const auto limit = static_cast<std::uint32_t>(tree.HandleLimit());
    for (std::uint32_t id = 1; id < limit; ++id) {
        const auto item = static_cast<TreeItem>(id);
        if (!tree.IsValid(item) || tree.GetChildCount(item) < 2) {
            continue;
        }
        // Among siblings the handles' order is the listing order.
        tree.SortChildrenBy(item, [&](TreeItem a, TreeItem b) {
            const double ka = keys[static_cast<std::size_t>(a)];
            const double kb = keys[static_cast<std::size_t>(b)];
            return ka != kb ? ka > kb : a < b;
        });
    }
}

}  // namespace tamrisk
