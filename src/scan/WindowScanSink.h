#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

#include "scan/ScanSink.h"

namespace tamrisk {

class ScanProgressState;

// The window's side of a running walk. The items go into the walk's own fresh tree; copies of the
// root and the first-level folders and the end are kept here, and the progress in `state`, for the
// user-interface thread to take on its timer. The walk never waits for that thread and never calls
// into Qt from its own threads.
class WindowScanSink : public TreeSink {
  public:
    struct LiveItem {
        int level;  // 0: the root, 1: a first-level folder
        QString name;
        int image;
    };

    WindowScanSink(TreeCtrl& tree, ScanProgressState* state);

    TreeItem InsertItem(std::string_view text, TreeItem parent) override;
    void SetItemImage(TreeItem item, int image, int selectedImage) override;
    void ShowText(std::string_view text) override;
    void ShowPosition(int position) override;
    void AnnounceEnd() override;

    // On the user-interface thread: the live list entries since the last call, in order.
    std::vector<LiveItem> TakeLiveItems();
    // On the user-interface thread: whether the walk has announced its end.
    bool Ended() const { return m_ended.load(std::memory_order_acquire); }

  private:
    ScanProgressState* m_state;
    TreeItem m_root = TreeItem::kNone;
    bool m_rootListed = false;
    std::mutex m_mutex;
    std::vector<LiveItem> m_live;
    std::atomic<bool> m_ended{false};
};

}  // namespace tamrisk
