#pragma once

#include <string>
#include <string_view>

#include "scan/ScanJob.h"

namespace tamrisk {

// The report tool's progress line on a terminal: folders, files, bytes and the tail of the folder
// being read, redrawn in place, and wiped at the end.
class ProgressLine {
  public:
    // `fd` is the terminal to draw on; -1 draws nothing. `ambiguousWidth` is the columns of an
    // East Asian ambiguous character there (1 or 2), as the report counts them.
    ProgressLine(int fd, int ambiguousWidth) : m_fd(fd), m_ambiguousWidth(ambiguousWidth) {}
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Draws what the job tells now.
    void Draw(ScanJob& job);
    // Wipes the line, if one was drawn.
    void Clear();

  private:
    int m_fd;
    int m_ambiguousWidth;
    std::string m_folder;
    bool m_drawn = false;
};

// The line's text: the counts, then as much of the end of `folder` as fits, control characters
// shown as '?', all within `columns` - 1 columns, so that the terminal never wraps it.
std::string ProgressText(const ScanCounts& counts, std::string_view folder, int columns,
                         int ambiguousWidth);

}  // namespace tamrisk
