#pragma once

#include <string>
#include <string_view>

#include "scan/ScanJob.h"

namespace tamrisk {

// The report tool's progress line on a terminal: folders, files, bytes and the tail of the folder
// being read, redrawn in place, and wiped at the end.
class ProgressLine {
  public:
    // `fd` is the terminal to draw on; -1 draws nothing.
    explicit ProgressLine(int fd) : m_fd(fd) {}
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Draws what the job tells now.
    void Draw(ScanJob& job);
    // Wipes the line, if one was drawn.
    void Clear();

  private:
    int m_fd;
    std::string m_folder;
    bool m_drawn = false;
};

}  // namespace tamrisk
