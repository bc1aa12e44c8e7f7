#include "cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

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

// The tail of `text` that fits in `columns` (counting one column per UTF-8 character).
std::string Tail(std::string_view text, int columns) {
    if (columns <= 0) {
        return {};
    }
    std::size_t chars = 0;
    std::size_t start = text.size();
    while (start > 0) {
        std::size_t prev = start - 1;
        while (prev > 0 && (static_cast<unsigned char>(text[prev]) & 0xC0) == 0x80) {
            --prev;
        }
        if (chars + 1 > static_cast<std::size_t>(columns)) {
            break;
        }
        ++chars;
        start = prev;
    }
    std::string out(text.substr(start));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';  // a control character in a name must not move the cursor
        }
    }
    return out;
}

}  // namespace

void ProgressLine::Draw(ScanJob& job) {
    if (m_fd < 0) {
        return;
    }
    job.TakeFolderText(&m_folder);
    const ScanCounts counts = job.Counts();
    char head[160];
    std::snprintf(head, sizeof(head), "%s folders, %s files, %s bytes  ",
                  InsertThousandsCommas(std::to_string(counts.folders)).c_str(),
                  InsertThousandsCommas(std::to_string(counts.files)).c_str(),
                  InsertThousandsCommas(std::to_string(counts.bytes)).c_str());
    std::string line = "\r\x1b[K";
    line += head;
    int room = TerminalColumns(m_fd) - static_cast<int>(std::string_view(head).size()) - 1;
    line += Tail(m_folder, room);
    WriteAll(m_fd, line);
    m_drawn = true;
}

void ProgressLine::Clear() {
    if (m_drawn) {
        WriteAll(m_fd, "\r\x1b[K");
        m_drawn = false;
    }
}

}  // namespace tamrisk
