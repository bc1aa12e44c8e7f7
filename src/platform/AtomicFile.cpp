#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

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

std::string Reason(const std::string& path, int error, const std::string& reason = {}) {
    return path + ": " + (reason.empty() ? std::strerror(error) : reason);
}

FileWriteResult Failure(const std::string& path, int error, const std::string& reason = {}) {
    return {false, error, Reason(path, error, reason)};
}

// Where a write to a path lands: the file a symbolic link names, its folder and its name.
struct Target {
    std::string file;
    std::string folder;
    std::string name;
    bool exists = false;
    struct stat st {};
};

FileWriteResult Resolve(const std::string& path, Target* t) {
    if (path.empty()) {
        return Failure(path, ENOENT);
    }
    t->file = path;
    t->exists = lstat(path.c_str(), &t->st) == 0;
    if (!t->exists && errno != ENOENT) {
        return Failure(path, errno);  // e.g. ENOTDIR: a file where a folder should be
    }
    if (t->exists && S_ISLNK(t->st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (!real) {
            int error = errno;
            return Failure(path, error,
                           error == ENOENT ? "a symbolic link to nothing" : std::strerror(error));
        }
        t->file = real;
        std::free(real);
        t->exists = lstat(t->file.c_str(), &t->st) == 0;
    }
    if (t->exists && S_ISDIR(t->st.st_mode)) {
        return Failure(path, EISDIR);
    }
    if (t->exists && !S_ISREG(t->st.st_mode)) {
        return Failure(path, EINVAL, "not a regular file");
    }
    std::size_t slash = t->file.find_last_of('/');
    t->folder = slash == std::string::npos ? "." : t->file.substr(0, slash == 0 ? 1 : slash);
    t->name = slash == std::string::npos ? t->file : t->file.substr(slash + 1);
    struct stat folder;
    if (stat(t->folder.c_str(), &folder) != 0) {
        return Failure(path, errno);
    }
    if (!S_ISDIR(folder.st_mode)) {
        return Failure(path, ENOTDIR);
    }
    return {true, 0, {}};
}

std::atomic<void (*)(std::uint64_t)> g_inPlaceWriteHook{nullptr};

// The writer whose temporary file a signal removes: its folder and the file's name there.
std::atomic<int> g_signalDir{-1};
char g_signalName[NAME_MAX + 1];

void RemoveTemporaryAndReraise(int sig) {
    int dir = g_signalDir.exchange(-1);
    if (dir >= 0) {
        unlinkat(dir, g_signalName, 0);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// SIGINT, SIGTERM and SIGHUP wait in the calling thread while one lives, and act once it ends.
class HeldSignals {
  public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&held, sig);
        }
        pthread_sigmask(SIG_BLOCK, &held, &m_saved);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t m_saved;
};

// A fresh temporary file beside the target, named after it (cut to fit a name's limit).
int CreateTemporary(int dirFd, const std::string& name, std::string* tempName) {
    constexpr std::size_t kKeep = NAME_MAX - 16;
    std::string stem = ".";
    stem.append(name, 0, kKeep);
    stem += '.';
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof(random), 0) != sizeof(random)) {
            return -1;
        }
        std::string candidate = stem;
        for (unsigned char r : random) {
            candidate += kLetters[r % (sizeof(kLetters) - 1)];
        }
        int fd = openat(dirFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0) {
                *tempName = std::move(candidate);
            }
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// An unnamed file for the new bytes of an in-place rewrite: nothing to remove, whatever happens.
int CreateSpool() {
    const char* dir = std::getenv("TMPDIR");
    int fd = open(dir && *dir ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        fd = memfd_create("tamrisk-spool", MFD_CLOEXEC);
    }
    return fd;
}

}  // namespace

FileWriteResult AtomicFileWriter::CheckTarget(const std::string& path) {
    Target t;
    if (FileWriteResult r = Resolve(path, &t); !r.ok) {
        return r;
    }
    // Permission does not tell whether a folder takes a new file (root may write to /proc, which
    // makes none; a file system may have no inode left): the temporary file is made where and as
    // the write will make it, and removed again.
    int dirFd = open(t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return Failure(path, errno);
    }
    int error = 0;
    {
        HeldSignals held;  // so that no signal can leave the probe behind
        std::string temp;
        int fd = CreateTemporary(dirFd, t.name, &temp);
        if (fd < 0) {
            error = errno;
        } else {
            close(fd);
            unlinkat(dirFd, temp.c_str(), 0);
        }
    }
    close(dirFd);
    if (error == 0) {
        return {true, 0, {}};
    }
    if (t.exists && (error == EACCES || error == EPERM || error == EROFS)) {
        if (faccessat(AT_FDCWD, t.file.c_str(), W_OK, AT_EACCESS) == 0) {
            return {true, 0, {}};  // rewritten in place
        }
        error = errno;
    }
    return Failure(path, error);
}

void AtomicFileWriter::RemoveTemporaryOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndReraise;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, sig);
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
}

void AtomicFileWriter::SetInPlaceWriteHook(void (*hook)(std::uint64_t written)) {
    g_inPlaceWriteHook.store(hook);
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : m_path(path) {
    Target t;
    if (FileWriteResult r = Resolve(path, &t); !r.ok) {
        m_failed = true;
        m_failure = r;
        return;
    }
    m_name = t.name;
    m_dirFd = open(t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0) {
        Fail(errno);
        return;
    }
    m_fd = CreateTemporary(m_dirFd, t.name, &m_temp);
    if (m_fd < 0) {
        int error = errno;
        if (t.exists && (error == EACCES || error == EPERM || error == EROFS)) {
            // No new file can go into the folder, but the file itself may be writable.
            m_targetFd = openat(m_dirFd, t.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
            if (m_targetFd < 0) {
                Fail(errno);
                return;
            }
            m_fd = CreateSpool();
            if (m_fd < 0) {
                Fail(errno);
            }
            return;
        }
        Fail(error);
        return;
    }
    if (g_signalDir.load() == -1) {
        std::memcpy(g_signalName, m_temp.c_str(), m_temp.size() + 1);
        g_signalDir.store(m_dirFd);
    }
    int error = 0;
    if (t.exists) {
        if (fchmod(m_fd, t.st.st_mode & 07777) != 0) {
            error = errno;
        }
        if (error == 0 && geteuid() == 0) {
            (void)fchown(m_fd, t.st.st_uid, t.st.st_gid);
        }
    } else if (fchmod(m_fd, 0666 & ~CurrentUmask()) != 0) {
        error = errno;
    }
    if (error != 0) {
        Fail(error);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
    if (m_dirFd >= 0) {
        close(m_dirFd);
    }
}

void AtomicFileWriter::Discard() {
    if (!m_temp.empty()) {
        int expected = m_dirFd;
        g_signalDir.compare_exchange_strong(expected, -1);
        unlinkat(m_dirFd, m_temp.c_str(), 0);
        m_temp.clear();
    }
    for (int* fd : {&m_fd, &m_targetFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void AtomicFileWriter::Fail(int error, const std::string& reason) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    m_failure = Failure(m_path, error, reason);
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

FileWriteResult AtomicFileWriter::RewriteInPlace() {
    struct stat old;
    if (fstat(m_targetFd, &old) != 0) {
        Fail(errno);
        return m_failure;
    }
    if (!ReserveInPlace(old.st_size)) {
        return m_failure;
    }
    {
        // From the first overwritten byte on, a signal that ends the process would leave the new
        // head over the old tail: it waits until the file holds the new content alone.
        HeldSignals held;
        if (!CopyInPlace(old.st_size)) {
            return m_failure;
        }
        // Cut off what is left of the old content.
        if (ftruncate(m_targetFd, static_cast<off_t>(m_written)) != 0) {
            Fail(errno);
            return m_failure;
        }
    }
    // The file is whole: a signal may act now, during the sync, which can take long and which the
    // kernel finishes on its own.
    if (fsync(m_targetFd) != 0) {
        Fail(errno);
        return m_failure;
    }
    return {true, 0, {}};
}

// Every block the new content needs is reserved before the first old byte is overwritten: what
// cannot be reserved refuses the save while the old file is whole.
bool AtomicFileWriter::ReserveInPlace(off_t oldSize) {
    if (m_written == 0 ||
        fallocate(m_targetFd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(m_written)) == 0) {
        return true;
    }
    int error = errno;
    (void)ftruncate(m_targetFd, oldSize);  // gives back what was reserved past the end
    Fail(error, "cannot reserve room to rewrite it in place (" +
                    std::string(error == EOPNOTSUPP ? "the file system cannot reserve room"
                                                    : std::strerror(error)) +
                    "); the old file was left as it was");
    return false;
}

// The new content over the old, from the temporary file; `oldSize` is given back when a failure
// comes before anything was overwritten.
bool AtomicFileWriter::CopyInPlace(off_t oldSize) {
    auto buffer = std::make_unique_for_overwrite<char[]>(1 << 20);
    for (std::uint64_t at = 0; at < m_written;) {
        ssize_t n = pread(m_fd, buffer.get(), 1 << 20, static_cast<off_t>(at));
        if (n <= 0) {
            Fail(n < 0 ? errno : EIO);
            if (at == 0) {
                (void)ftruncate(m_targetFd, oldSize);
            }
            return false;
        }
        if (!WriteInPlaceAt(buffer.get(), static_cast<std::size_t>(n), at)) {
            return false;
        }
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool AtomicFileWriter::WriteInPlaceAt(const char* bytes, std::size_t size, std::uint64_t at) {
    for (std::size_t done = 0; done < size;) {
        ssize_t w = pwrite(m_targetFd, bytes + done, size - done,
                           static_cast<off_t>(at + static_cast<std::uint64_t>(done)));
        if (w <= 0) {
            if (w < 0 && errno == EINTR) {
                continue;
            }
            Fail(w < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(w);
        if (auto hook = g_inPlaceWriteHook.load()) {
            hook(at + static_cast<std::uint64_t>(done));
        }
    }
    return true;
}

FileWriteResult AtomicFileWriter::Commit() {
    if (m_committed) {
        return {true, 0, {}};
    }
    if (!m_failed && m_targetFd >= 0) {
        FileWriteResult r = RewriteInPlace();
        Discard();
        if (r.ok) {
            m_committed = true;
        }
        return r;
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
        Discard();
        return m_failure;
    }
    if (renameat(m_dirFd, m_temp.c_str(), m_dirFd, m_name.c_str()) != 0) {
        Fail(errno);
        Discard();
        return m_failure;
    }
    int expected = m_dirFd;
    g_signalDir.compare_exchange_strong(expected, -1);
    m_temp.clear();
    fsync(m_dirFd);  // the rename itself reaches the disk; a failure here loses nothing visible
    m_committed = true;
    return {true, 0, {}};
}

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.Write(bytes);
    return writer.Commit();
}

}  // namespace tamrisk
