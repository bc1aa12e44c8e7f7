/*
 * Passes a walk's items on to its tree and queues copies of the root and first-level folders for
 * the user-interface thread. InsertItem remembers the root, but its entry waits for SetItemImage
 * to supply the image. The mutex guards the queue alone.
 */
#include "scan/WindowScanSink.h"

#include "scan/ProgressDialog.h"

namespace tamrisk {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WindowScanSink::WindowScanSink(TreeCtrl& tree, ScanProgressState* state)
    : TreeSink(tree), m_state(state) {}

TreeItem WindowScanSink::InsertItem(std::string_view text, TreeItem parent) {
    TreeItem item = TreeSink::InsertItem(text, parent);
    if (parent == TreeItem::kNone) {
        m_root = item;  // listed with its image, which comes next
    } else if (parent == m_root) {
        std::lock_guard lock(m_mutex);
        m_live.push_back({1, ToQString(text), 0});
    }
    return item;
}

void WindowScanSink::SetItemImage(TreeItem item, int image, int selectedImage) {
    TreeSink::SetItemImage(item, image, selectedImage);
    if (item == m_root && !m_rootListed) {
        m_rootListed = true;  // a later image (an incomplete root) shows with the result
        std::lock_guard lock(m_mutex);
        // Goes in front of first-level folders still queued, so that the root leads its batch.
        m_live.insert(m_live.begin(), {0, ToQString(Tree().GetItemText(item)), image});
    }
}

void WindowScanSink::ShowText(std::string_view text) {
    m_state->SetText(text);
}

void WindowScanSink::ShowPosition(int position) {
    m_state->SetPosition(position);
}

void WindowScanSink::AnnounceEnd() {
    // Pairs with the acquire load in Ended(): a thread that sees true also sees what was written
    // before this store.
    m_ended.store(true, std::memory_order_release);
}

std::vector<WindowScanSink::LiveItem> WindowScanSink::TakeLiveItems() {
    std::lock_guard lock(m_mutex);
    std::vector<LiveItem> items;
    // The swap empties m_live, so an entry is handed out once.
    items.swap(m_live);
    return items;
}

}  // namespace tamrisk
