#include "cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "scan/Cp932Codec.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

namespace {

void WriteAll(int fd, const std::string& s) {
    const char* p = s.data();
    std::size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            return;  // a progress line is not worth an error
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

int TerminalColumns(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
        return ws.ws_col;
    }
    return 80;
}

// The tail of `text` that takes at most `columns` columns, as the report counts them, from a
// character that takes any (a combining mark cut off its letter is left out too).
std::string_view Tail(std::string_view text, std::size_t columns, int ambiguousWidth) {
    std::size_t width = TerminalWidth(text, ambiguousWidth);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        DecodeUtf8(text, next);
        std::size_t w = TerminalWidth(text.substr(start, next - start), ambiguousWidth);
        if (width <= columns && w != 0) {
            break;
        }
        width -= w;
        start = next;
    }
    return text.substr(start);
}

}  // namespace

std::string ProgressText(const ScanCounts& counts, std::string_view folder, int columns,
                         int ambiguousWidth) {
    // The last column stays free: a terminal may wrap a line that fills it.
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
    char head[160];
    std::snprintf(head, sizeof(head), "%s folders, %s files, %s bytes  ",
                  InsertThousandsCommas(std::to_string(counts.folders)).c_str(),
                  InsertThousandsCommas(std::to_string(counts.files)).c_str(),
                  InsertThousandsCommas(std::to_string(counts.bytes)).c_str());
    std::string line = head;
    if (line.size() >= room) {
        line.resize(room);  // ASCII: a byte is a column
        return line;
    }
    line += Tail(ToTerminalText(folder), room - line.size(), ambiguousWidth);
    return line;
}

void ProgressLine::Draw(ScanJob& job) {
    if (m_fd < 0) {
        return;
    }
    job.TakeFolderText(&m_folder);
    WriteAll(m_fd, "\r\x1b[K" + ProgressText(job.Counts(), m_folder, TerminalColumns(m_fd),
                                             m_ambiguousWidth));
    m_drawn = true;
}

void ProgressLine::Clear() {
    if (m_drawn) {
        WriteAll(m_fd, "\r\x1b[K");
        m_drawn = false;
    }
}

}  // namespace tamrisk
