#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "scan/ScanResult.h"
#include "scan/ScanSink.h"

namespace tamrisk {

// The report tool's sink: fills the tree, and while the walk runs redraws one progress line on a
// terminal (folders, files, bytes, the folder being read) ten times a second from its own thread.
// ShowText never waits for that thread: when the line is being drawn, the text is dropped.
class ProgressLine final : public TreeSink {
  public:
    // `fd` is the terminal to draw on; -1 draws nothing.
    ProgressLine(TreeCtrl& tree, const ScanProgress& progress, int fd);
    ~ProgressLine() override;

    void ShowText(std::string_view text) override;
    void AnnounceEnd() override;

  private:
    void Run();
    void Draw();

    const ScanProgress& m_progress;
    int m_fd;
    std::mutex m_textMutex;
    std::string m_text;
    std::mutex m_stateMutex;
    std::condition_variable m_wake;
    bool m_ended = false;
    bool m_drawn = false;
    std::thread m_thread;
};

}  // namespace tamrisk
