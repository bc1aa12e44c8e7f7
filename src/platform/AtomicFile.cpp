#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace tamrisk {

namespace {

// Writes everything or fails with an errno; a write that makes no progress is a full disk.
int WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

mode_t CurrentUmask() {
    // umask() can only be read by changing it, which races with other threads; the kernel tells.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    return 022;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : m_path(path), m_target(path) {
    if (path.empty()) {
        Fail(ENOENT);
        return;
    }
    struct stat st;
    bool exists = lstat(m_target.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (!real) {
            Fail(errno);
            return;
        }
        m_target = real;
        std::free(real);
        exists = lstat(m_target.c_str(), &st) == 0;
    } else if (!exists && errno != ENOENT) {
        Fail(errno);
        return;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        Fail(EISDIR);
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        Fail(EINVAL, "not a regular file");
        return;
    }

    std::size_t slash = m_target.find_last_of('/');
    std::string folder =
        slash == std::string::npos ? "." : m_target.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    std::string temp = folder + (folder.ends_with('/') ? "." : "/.") + name + ".XXXXXX";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    m_fd = mkostemp(tempName.data(), O_CLOEXEC);
    if (m_fd < 0) {
        int error = errno;
        if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
            // No new file can go into the folder, but the file itself may be writable.
            m_fd = open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
            if (m_fd < 0) {
                Fail(errno);
            }
            return;
        }
        Fail(error);
        return;
    }
    m_temp = tempName.data();
    int error = 0;
    if (exists) {
        if (fchmod(m_fd, st.st_mode & 07777) != 0) {
            error = errno;
        }
        if (error == 0 && geteuid() == 0) {
            (void)fchown(m_fd, st.st_uid, st.st_gid);
        }
    } else if (fchmod(m_fd, 0666 & ~CurrentUmask()) != 0) {
        error = errno;
    }
    if (error != 0) {
        Fail(error);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (m_fd >= 0) {
        close(m_fd);
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
    }
}

void AtomicFileWriter::Fail(int error, const char* reason) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    m_failure.error = error;
    m_failure.message = m_path + ": " + (reason ? reason : std::strerror(error));
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (m_failed || m_committed) {
        return false;
    }
    if (int error = WriteAll(m_fd, bytes); error != 0) {
        Fail(error);
        return false;
    }
    m_written += bytes.size();
    return true;
}

FileWriteResult AtomicFileWriter::Commit() {
    if (m_committed) {
        return {true, 0, {}};
    }
    if (!m_failed && m_temp.empty() && ftruncate(m_fd, static_cast<off_t>(m_written)) != 0) {
        Fail(errno);  // rewritten in place: cut off what is left of the old content
    }
    if (!m_failed && fsync(m_fd) != 0) {
        Fail(errno);
    }
    if (m_fd >= 0) {
        if (close(m_fd) != 0) {
            Fail(errno);
        }
        m_fd = -1;
    }
    if (m_failed) {
        return m_failure;
    }
    if (!m_temp.empty()) {
        if (rename(m_temp.c_str(), m_target.c_str()) != 0) {
            Fail(errno);
            return m_failure;
        }
        m_temp.clear();
        std::size_t slash = m_target.find_last_of('/');
        std::string folder =
            slash == std::string::npos ? "." : m_target.substr(0, slash == 0 ? 1 : slash);
        int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);  // the rename itself reaches the disk; a failure here loses nothing visible
            close(dir);
        }
    }
    m_committed = true;
    return {true, 0, {}};
}

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.Write(bytes);
    return writer.Commit();
}

}  // namespace tamrisk
