/*
 * Reads directories and file metadata on Linux through plain descriptors. An open call yields a
 * handle or an errno; ReadPage then fills a DirPage from the kernel's raw records, AddEntries
 * turns these into entries, and the caller ends with Close. Paths too long for one system call are
 * walked a component at a time. The file system object has no state of its own, so a listing's
 * progress lives in the descriptor and its results in the caller's page.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/DriveList.h"
#include "platform/FileSystem.h"
#include "platform/PageMemory.h"

namespace tamrisk {

namespace {

using Opened = FileSystem::Opened;

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Mirrors the record that getdents64 writes, so the order and width of the fields must stay as
// they are. The name starts at byte 19, and d_reclen is the distance to the next record.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The entry of one record of a getdents64 buffer.
inline DirEntry EntryOf(const LinuxDirent64* d) {
    // The kernel pads a record to 8 bytes after the name's NUL, so that NUL lies in the record's
    // last eight name bytes (the padding itself is not cleared).
    std::size_t room = d->d_reclen - offsetof(LinuxDirent64, d_name);
    // Searching only the tail spares a scan of the whole name. A 20-byte name makes a 40-byte
    // record (19 + 20 + 1), so room is 21, from is 13, and the NUL turns up at index 20, which is
    // the length.
    std::size_t from = room > 8 ? room - 8 : 0;
    const void* nul = std::memchr(d->d_name + from, '\0', room - from);
    std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - d->d_name)
                             : std::strlen(d->d_name);
    // Some file systems do not report a type; kUnknown keeps that apart from a known
    // non-directory. A symbolic link counts as kOther, even one that points to a folder.
    EntryKind kind = d->d_type == DT_DIR       ? EntryKind::kDirectory
                     : d->d_type == DT_UNKNOWN ? EntryKind::kUnknown
                                               : EntryKind::kOther;
    return {d->d_name, static_cast<std::uint32_t>(length), kind};
}

// The entries of the first `bytes` of the page's buffer, "." and ".." left out.
inline void AddEntries(DirPage& page, long bytes) {
    for (long off = 0; off < bytes;) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(page.buffer.get() + off);
        off += d->d_reclen;
        if (!IsDotOrDotDot(d->d_name)) {
            page.entries.push_back(EntryOf(d));
        }
    }
}

// Opens every component of a path in turn, so that a path longer than PATH_MAX still works.
int OpenLongPath(const std::string& path, int lastFlags) {
    // Only one descriptor is held at a time: each component is opened relative to the folder
    // before it, and that folder is then closed.
    int fd = path.starts_with('/') ? open("/", kDirFlags) : open(".", kDirFlags);
    std::size_t pos = 0;
    while (fd >= 0 && pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) {
            end = path.size();
        }
        // Doubled and trailing slashes give empty components, which are skipped. In "/a//b/" the
        // component b counts as last, because only slashes follow it, and so gets lastFlags.
        if (end > pos) {
            std::string component = path.substr(pos, end - pos);
            bool last = path.find_first_not_of('/', end) == std::string::npos;
            int next = openat(fd, component.c_str(), last ? lastFlags : kDirFlags);
            // close may overwrite errno, and the caller needs the one openat left. A failed openat
            // makes fd negative, which ends the loop.
            int saved = errno;
            close(fd);
            errno = saved;
            fd = next;
        }
        pos = end + 1;
    }
    return fd;
}

// Reads errno, so it must take the descriptor straight from the call that opened it, with nothing
// in between that could change errno.
Opened Result(int fd) {
    return fd >= 0 ? Opened{fd, 0} : Opened{FileSystem::kInvalid, errno};
}

FileType TypeOf(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return FileType::kRegular;
        case S_IFDIR:
            return FileType::kDirectory;
        case S_IFLNK:
            return FileType::kSymlink;
        case S_IFIFO:
            return FileType::kFifo;
        case S_IFSOCK:
            return FileType::kSocket;
        case S_IFCHR:
            return FileType::kCharDevice;
        case S_IFBLK:
            return FileType::kBlockDevice;
        default:
            return FileType::kOther;
    }
}

EntryStat FromStat(const struct stat& st) {
    EntryStat out;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.isDirectory = S_ISDIR(st.st_mode);
    out.type = TypeOf(st.st_mode);
    out.mtime = st.st_mtim.tv_sec;
    out.mtimeNsec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
    out.links = static_cast<std::uint32_t>(st.st_nlink);
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return out;
}

class PosixFileSystem final : public FileSystem {
  public:
    Opened OpenPath(const std::string& path) override {
        if (path.empty()) {
            return {kInvalid, ENOENT};
        }
        // PATH_MAX counts the terminating NUL, so a path of exactly PATH_MAX bytes already takes
        // the long way.
        if (path.size() < PATH_MAX) {
            return Result(open(path.c_str(), kDirFlags));
        }
        return Result(OpenLongPath(path, kDirFlags));
    }

    Opened OpenAt(Handle dir, const char* name) override {
        // With O_NOFOLLOW, an entry that is a symbolic link, or has become one since it was
        // listed, fails to open instead of leading the caller out of the tree.
        return Result(openat(dir, name, kDirFlags | O_NOFOLLOW));
    }

    Opened OpenParent(Handle dir) override { return Result(openat(dir, "..", kDirFlags)); }

    int Identify(Handle dir, DirIdentity* identity) override {
        struct statx stx;
        // The empty name with AT_EMPTY_PATH asks about the open descriptor itself, so a rename of
        // the folder meanwhile does not matter.
        if (statx(dir, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO, &stx) != 0) {
            return errno;
        }
        identity->id.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        identity->id.inode = stx.stx_ino;
        // A kernel that cannot tell mount roots makes every folder a possible one.
        identity->mountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0 ||
                              (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return 0;
    }

    // Returns the number of entries now in the page, 0 at the end of the directory, or -1 with
    // errno set. Each call continues where the descriptor stands and discards the previous
    // entries.
    int ReadPage(Handle dir, DirPage& page) override {
        page.entries.clear();
        for (;;) {
            long n = syscall(SYS_getdents64, dir, page.buffer.get(), page.capacity);
            if (n < 0) {
                return errno == ENOENT ? 0 : -1;  // ENOENT: the directory was removed meanwhile
            }
            if (n == 0) {
                return 0;
            }
            AddEntries(page, n);
            // A buffer that held only "." and ".." leaves no entries; returning 0 for it would
            // look like the end of the directory, so the next one is read.
            if (!page.entries.empty()) {
                return static_cast<int>(page.entries.size());
            }
        }
    }

    int StatAt(Handle dir, const char* name, EntryStat* out) override {
        struct stat st;
        // A link is described itself, not its target, and looking at an automount point does not
        // trigger the mount.
        if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
            return errno;
        }
        *out = FromStat(st);
        return 0;
    }

    void Close(Handle dir) override { close(dir); }

    int StatPath(const std::string& path, bool follow, EntryStat* out) override {
        if (path.empty()) {
            return ENOENT;
        }
        struct stat st;
        int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
        if (path.size() < PATH_MAX) {
            if (fstatat(AT_FDCWD, path.c_str(), &st, flags) != 0) {
                return errno;
            }
        } else {
            // Splits off the last name, trailing slashes included: "/a/b/" gives "/a/" and "b/".
            // Only the folder part needs the walk; the name is then looked up relative to it, with
            // `follow` applying to that name.
            std::size_t slash = path.find_last_of('/', path.find_last_not_of('/'));
            std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
            std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            int fd = OpenLongPath(dir, kDirFlags);
            if (fd < 0) {
                return errno;
            }
            int rc = fstatat(fd, name.c_str(), &st, flags);
            int error = errno;
            close(fd);
            if (rc != 0) {
                return error;
            }
        }
        *out = FromStat(st);
        return 0;
    }

    bool Geometry(const std::string& path, DiskGeometry* geometry) override {
        if (path.size() < PATH_MAX) {
            return QueryDiskGeometry(path, geometry);
        }
        // The walk ends in an open folder, so the query goes by descriptor, which is closed
        // whether or not it succeeds.
        int fd = OpenLongPath(path, kDirFlags);
        if (fd < 0) {
            return false;
        }
        bool ok = QueryDiskGeometryFd(fd, geometry);
        close(fd);
        return ok;
    }

    int DriveTypeOf(const std::string& path) override { return DriveTypeOfPath(path); }

    bool IsPseudoFileSystem(std::uint64_t device) override {
        return IsPseudoFileSystemDevice(device);
    }
};

}  // namespace

DirPage::DirPage() : buffer(static_cast<char*>(MapPages(kBytes))), capacity(kBytes) {
    // The smallest record takes 24 bytes (19 before the name, one byte of name and its NUL, padded
    // to 8), so a full buffer never makes the list reallocate.
    entries.reserve(kBytes / 24);
}

void DirPage::FreePages::operator()(char* buffer) const {
    UnmapPages(buffer, kBytes);
}

FileSystem& RealFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

}  // namespace tamrisk
