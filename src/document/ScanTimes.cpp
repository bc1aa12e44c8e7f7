/*
 * Answers how fresh a folder's figures are from one scan time and two sparse maps of later events,
 * keyed by item handle. A rescan counts for everything below it, which Of finds by climbing the
 * parents, while a change counts for its own folder only. Pruning climbs the tree too, so it has
 * to run while the items are still in it.
 */
#include "document/ScanTimes.h"

#include <time.h>

#include <algorithm>

namespace tamrisk {

namespace {

std::uint32_t Key(TreeItem item) {
    return static_cast<std::uint32_t>(item);
}

bool IsAtOrBelow(const TreeCtrl& tree, TreeItem item, TreeItem ancestor) {
    for (TreeItem at = item; at != TreeItem::kNone; at = tree.GetParentItem(at)) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ScanTimes::NewScan(Timestamp start) {
    m_scan = start;
    m_rescans.clear();
    m_changes.clear();
}

void ScanTimes::ForgetAtOrBelow(const TreeCtrl& tree, TreeItem item) {
    for (auto* entries : {&m_rescans, &m_changes}) {
        std::erase_if(*entries, [&](const auto& entry) {
            return IsAtOrBelow(tree, static_cast<TreeItem>(entry.first), item);
        });
    }
}

void ScanTimes::Rescanned(const TreeCtrl& tree, TreeItem folder, Timestamp start) {
    // Pruning comes first, as it also drops the folder's own entry; after the assignment it would
    // erase the new time.
    ForgetAtOrBelow(tree, folder);
    m_rescans[Key(folder)] = start;
}

void ScanTimes::Removing(const TreeCtrl& tree, TreeItem item) {
    ForgetAtOrBelow(tree, item);
}

void ScanTimes::Changed(TreeItem folder, Timestamp at) {
    Timestamp& kept = m_changes[Key(folder)];
    // Reports may arrive out of order: an earlier time never replaces a later one.
    kept = std::max(kept, at);
}

Timestamp ScanTimes::Of(const TreeCtrl& tree, TreeItem folder) const {
    Timestamp taken = m_scan;
    if (auto own = m_changes.find(Key(folder)); own != m_changes.end()) {
        taken = std::max(taken, own->second);
    }
    // Without rescans no ancestor can matter, which saves the climb.
    if (m_rescans.empty()) {
        return taken;
    }
    for (TreeItem at = folder; at != TreeItem::kNone; at = tree.GetParentItem(at)) {
        if (auto rescan = m_rescans.find(Key(at)); rescan != m_rescans.end()) {
            taken = std::max(taken, rescan->second);
        }
    }
    return taken;
}

Timestamp ScanTimes::StartNow() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) {
        return TimestampNow();  // a kernel without the coarse clock stamps by the fine one
    }
    // A change in the same tick is stamped with this very time: one nanosecond before it, so that
    // the comparison (later than the start) takes it.
    if (now.tv_nsec > 0) {
        return {now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec - 1)};
    }
    // Borrows from the seconds: {100, 0} becomes {99, 999999999}, where {100, 5} would give {100,
    // 4}.
    return {now.tv_sec - 1, 999999999u};
}

}  // namespace tamrisk
