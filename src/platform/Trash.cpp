#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/DriveList.h"
#include "platform/MimeApps.h"

namespace tamrisk {

namespace {

// A descriptor closed when it goes.
class Fd {
  public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

  private:
    int m_fd;
};

std::string ReadMountInfo() {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mount point of the mount that holds `realPath` (an absolute path without symbolic links):
// the longest mount point it lies at or below; of several mounts there, the last one.
std::string MountPointOf(const std::string& realPath, const std::vector<MountEntry>& mounts) {
    std::string best = "/";
    for (const MountEntry& m : mounts) {
        const std::string& p = m.mountPoint;
        const bool holds = p == "/" || (realPath.compare(0, p.size(), p) == 0 &&
                                        (realPath.size() == p.size() || realPath[p.size()] == '/'));
        if (holds && p.size() >= best.size()) {
            best = p;
        }
    }
    return best;
}

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) {
        return {};
    }
    std::string result(real);
    std::free(real);
    return result;
}

// The real path of the nearest folder at or above `path` that exists.
std::string RealPathOfNearestExisting(std::string path) {
    for (;;) {
        std::string real = RealPath(path);
        if (!real.empty() || path.empty() || path == "/") {
            return real.empty() ? "/" : real;
        }
        std::size_t slash = path.find_last_of('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

// Opens a directory of this user, made with 0700 when missing, never through a symbolic link.
Fd OpenOwnDirectory(int at, const char* name, uid_t uid, int* error) {
    if (mkdirat(at, name, 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return Fd();
    }
    Fd fd(openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) {
        *error = errno == ELOOP ? EPERM : errno;
        return Fd();
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
        *error = EPERM;  // someone else's: not a trash to put our files in
        return Fd();
    }
    return fd;
}

// Makes `path` and its missing parents, each new one 0700.
int MakeFolders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            std::string prefix = path.substr(0, at);
            if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
                return errno;
            }
        }
    }
    return 0;
}

// A trash directory with its "files" and "info" folders.
struct TrashDir {
    Fd files;
    Fd info;
    std::string path;
    std::string topdir;  // empty for the home trash, whose info files hold absolute paths
};

bool OpenFilesAndInfo(Fd trash, TrashDir* dir, uid_t uid, int* error) {
    dir->files = OpenOwnDirectory(trash.get(), "files", uid, error);
    if (!dir->files.ok()) {
        return false;
    }
    dir->info = OpenOwnDirectory(trash.get(), "info", uid, error);
    return dir->info.ok();
}

bool OpenHomeTrash(const TrashHome& home, TrashDir* dir, int* error) {
    if (int e = MakeFolders(home.dataHome); e != 0) {
        *error = e;
        return false;
    }
    Fd data(open(home.dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!data.ok()) {
        *error = errno;
        return false;
    }
    Fd trash = OpenOwnDirectory(data.get(), "Trash", home.uid, error);
    if (!trash.ok()) {
        return false;
    }
    dir->path = home.dataHome + "/Trash";
    return OpenFilesAndInfo(std::move(trash), dir, home.uid, error);
}

bool OpenTopdirTrash(const std::string& topdir, uid_t uid, TrashDir* dir, int* error) {
    Fd top(open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.ok()) {
        *error = errno;
        return false;
    }
    const std::string id = std::to_string(uid);
    const std::string base = topdir == "/" ? "" : topdir;
    // An administrator's shared $topdir/.Trash: a real directory with the sticky bit.
    struct stat st {};
    if (fstatat(top.get(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX) != 0) {
        Fd shared(openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int ignored = 0;
        Fd mine = shared.ok() ? OpenOwnDirectory(shared.get(), id.c_str(), uid, &ignored) : Fd();
        if (mine.ok() && OpenFilesAndInfo(std::move(mine), dir, uid, &ignored)) {
            dir->path = base + "/.Trash/" + id;
            dir->topdir = topdir;
            return true;
        }
    }
    const std::string own = ".Trash-" + id;
    Fd trash = OpenOwnDirectory(top.get(), own.c_str(), uid, error);
    if (!trash.ok()) {
        return false;
    }
    dir->path = base + "/" + own;
    dir->topdir = topdir;
    return OpenFilesAndInfo(std::move(trash), dir, uid, error);
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

TrashHome TrashHome::FromEnvironment() {
    return {XdgDirs::FromEnvironment().dataHome, getuid()};
}

std::string PercentEncodePath(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                          c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

// The entry to move: the path as given without trailing slashes, and its real path (its folder
// resolved, the entry itself not followed). 0, or the errno of the failure.
int ResolveEntry(const std::string& path, std::string* entry, std::string* name,
                 std::string* real) {
    *entry = path;
    while (entry->size() > 1 && entry->back() == '/') {
        entry->pop_back();
    }
    const std::size_t slash = entry->find_last_of('/');
    if (entry->empty() || *entry == "/" || slash == std::string::npos) {
        return EINVAL;
    }
    *name = entry->substr(slash + 1);
    const std::string parent = RealPath(slash == 0 ? "/" : entry->substr(0, slash));
    struct stat st {};
    if (parent.empty() || lstat(entry->c_str(), &st) != 0) {
        return errno != 0 ? errno : ENOENT;
    }
    *real = (parent == "/" ? "" : parent) + "/" + *name;
    return 0;
}

// The trash on the entry's own mount: the home trash when the home's data lies there, else the
// one at the top of the mount. False with `result` saying why.
bool OpenTrashFor(const std::string& real, const TrashHome& home, TrashDir* dir,
                  TrashResult* result) {
    const std::vector<MountEntry> mounts = ParseMountInfo(ReadMountInfo());
    const std::string mount = MountPointOf(real, mounts);
    if (mount == real) {
        result->error = EBUSY;  // a mount point itself does not move
        return false;
    }
    int error = 0;
    const bool homeMount = MountPointOf(RealPathOfNearestExisting(home.dataHome), mounts) == mount;
    const bool opened = homeMount ? OpenHomeTrash(home, dir, &error)
                                  : OpenTopdirTrash(mount, home.uid, dir, &error);
    if (!opened) {
        result->error = error;
        result->noTrash = true;
    }
    return opened;
}

// "name", "name.2", ...: the first that neither the files nor the info folder has. The info file
// is made first (exclusively), so that two programs never pick the same name. Returns it open, or
// an invalid one with the errno in `error`.
Fd ReserveTrashName(const TrashDir& dir, const std::string& name, std::string* trashName,
                    std::string* infoName, int* error) {
    const std::string base = name.substr(0, 255 - 16);
    for (int n = 1; n < 100000; ++n) {
        *trashName = n == 1 ? base : base + "." + std::to_string(n);
        *infoName = *trashName + ".trashinfo";
        struct stat existing {};
        if (fstatat(dir.files.get(), trashName->c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            continue;
        }
        Fd info(openat(dir.info.get(), infoName->c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (info.ok() || errno != EEXIST) {
            *error = info.ok() ? 0 : errno;
            return info;
        }
    }
    *error = EEXIST;
    return Fd();
}

// The info file's text. The home trash names the absolute path; a trash at the top of a mount
// names it from there, so that it still applies when the mount is mounted elsewhere.
std::string TrashInfo(const std::string& real, const TrashDir& dir) {
    std::string original = real;
    if (!dir.topdir.empty() && dir.topdir != "/") {
        original = real.substr(dir.topdir.size() + 1);
    } else if (!dir.topdir.empty()) {
        original = real.substr(1);
    }
    return "[Trash Info]\nPath=" + PercentEncodePath(original) + "\nDeletionDate=" + Now() + "\n";
}

}  // namespace

TrashResult MoveToTrash(const std::string& path, const TrashHome& home) {
    TrashResult result;
    std::string entry;
    std::string name;
    std::string real;
    if ((result.error = ResolveEntry(path, &entry, &name, &real)) != 0) {
        return result;
    }
    TrashDir dir;
    if (!OpenTrashFor(real, home, &dir, &result)) {
        return result;
    }
    std::string trashName;
    std::string infoName;
    Fd info = ReserveTrashName(dir, name, &trashName, &infoName, &result.error);
    if (!info.ok()) {
        return result;
    }
    if (!WriteAll(info.get(), TrashInfo(real, dir)) || fsync(info.get()) != 0) {
        result.error = errno != 0 ? errno : EIO;
        unlinkat(dir.info.get(), infoName.c_str(), 0);
        return result;
    }
    if (renameat(AT_FDCWD, entry.c_str(), dir.files.get(), trashName.c_str()) != 0) {
        result.error = errno;
        unlinkat(dir.info.get(), infoName.c_str(), 0);
        return result;
    }
    result.ok = true;
    result.trashDir = dir.path;
    result.trashedAs = dir.path + "/files/" + trashName;
    return result;
}

}  // namespace tamrisk
