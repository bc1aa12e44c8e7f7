#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace tamrisk {

namespace {

FileWriteResult Failure(const std::string& path, int error, const char* reason = nullptr) {
    FileWriteResult r;
    r.error = error;
    r.message = path + ": " + (reason ? reason : std::strerror(error));
    return r;
}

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

FileWriteResult RewriteInPlace(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return Failure(path, errno);
    }
    int error = WriteAll(fd, bytes);
    if (error == 0 && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        error = errno;
    }
    if (error == 0 && fsync(fd) != 0) {
        error = errno;
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        return Failure(path, error);
    }
    return {true, 0, {}};
}

}  // namespace

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty()) {
        return Failure(path, ENOENT);
    }
    std::string target = path;
    struct stat st;
    bool exists = lstat(target.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (!real) {
            return Failure(path, errno);
        }
        target = real;
        std::free(real);
        exists = lstat(target.c_str(), &st) == 0;
    } else if (!exists && errno != ENOENT) {
        return Failure(path, errno);
    }
    if (exists && S_ISDIR(st.st_mode)) {
        return Failure(path, EISDIR);
    }
    if (exists && !S_ISREG(st.st_mode)) {
        return Failure(path, EINVAL, "not a regular file");
    }

    std::size_t slash = target.find_last_of('/');
    std::string folder =
        slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + (folder.ends_with('/') ? "." : "/.") + name + ".XXXXXX";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    int fd = mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
            return RewriteInPlace(target, bytes);
        }
        return Failure(path, error);
    }
    temp = tempName.data();

    int error = 0;
    if (exists) {
        if (fchmod(fd, st.st_mode & 07777) != 0) {
            error = errno;
        }
        if (error == 0 && geteuid() == 0) {
            (void)fchown(fd, st.st_uid, st.st_gid);
        }
    } else if (fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = WriteAll(fd, bytes);
    }
    if (error == 0 && fsync(fd) != 0) {
        error = errno;
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temp.c_str());
        return Failure(path, error);
    }
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);  // the rename itself reaches the disk; a failure here loses nothing visible
        close(dir);
    }
    return {true, 0, {}};
}

}  // namespace tamrisk
