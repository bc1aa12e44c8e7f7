#include "cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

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

ProgressLine::ProgressLine(TreeCtrl& tree, const ScanProgress& progress, int fd)
    : TreeSink(tree), m_progress(progress), m_fd(fd) {
    if (m_fd >= 0) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            m_fd = -1;  // no thread to spare (a process limit): the scan goes on without the line
        }
    }
}

ProgressLine::~ProgressLine() {
    AnnounceEnd();
}

void ProgressLine::ShowText(std::string_view text) {
    if (m_fd < 0) {
        return;
    }
    std::unique_lock lock(m_textMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        m_text.assign(text);
    }
}

void ProgressLine::AnnounceEnd() {
    {
        std::lock_guard lock(m_stateMutex);
        if (m_ended) {
            return;
        }
        m_ended = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ProgressLine::Run() {
    std::unique_lock lock(m_stateMutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_ended; })) {
        lock.unlock();
        Draw();
        lock.lock();
    }
    if (m_drawn) {
        WriteAll(m_fd, "\r\x1b[K");
    }
}

void ProgressLine::Draw() {
    std::string path;
    {
        std::lock_guard lock(m_textMutex);
        path = m_text;
    }
    char head[160];
    std::snprintf(head, sizeof(head), "%s folders, %s files, %s bytes  ",
                  InsertThousandsCommas(std::to_string(m_progress.folders.load())).c_str(),
                  InsertThousandsCommas(std::to_string(m_progress.files.load())).c_str(),
                  InsertThousandsCommas(std::to_string(m_progress.bytes.load())).c_str());
    std::string line = "\r\x1b[K";
    line += head;
    int room = TerminalColumns(m_fd) - static_cast<int>(std::string_view(head).size()) - 1;
    line += Tail(path, room);
    WriteAll(m_fd, line);
    m_drawn = true;
}

}  // namespace tamrisk
