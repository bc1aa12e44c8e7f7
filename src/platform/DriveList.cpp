#include "platform/DriveList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>

namespace tamrisk {

namespace {

// File systems that hold no user data: kernel interfaces, desktop helpers, automount triggers.
constexpr std::string_view kPseudoTypes[] = {
    "autofs",
    "binder",
    "binfmt_misc",
    "bpf",
    "cgroup",
    "cgroup2",
    "configfs",
    "cpuset",
    "debugfs",
    "devpts",
    "devtmpfs",
    "efivarfs",
    "fuse.gvfs-fuse-daemon",
    "fuse.gvfsd-fuse",
    "fuse.lxcfs",
    "fuse.portal",
    "fusectl",
    "hugetlbfs",
    "mqueue",
    "nfsd",
    "nsfs",
    "proc",
    "pstore",
    "rpc_pipefs",
    "securityfs",
    "selinuxfs",
    "smackfs",
    "sysfs",
    "tracefs",
};

// Read-only images mounted from loop devices or FUSE (snaps, AppImages and the like).
constexpr std::string_view kImageTypes[] = {
    "fuse.snapfuse",
    "fuse.squashfuse",
    "fuse.squashfuse_ll",
    "squashfs",
};

// File systems served over a network. These are never stat'ed while listing: a dead server can
// make a stat hang.
constexpr std::string_view kRemoteTypes[] = {
    "9p",
    "afs",
    "ceph",
    "cifs",
    "coda",
    "davfs",
    "fuse.ceph",
    "fuse.ceph-fuse",
    "fuse.curlftpfs",
    "fuse.davfs2",
    "fuse.gcsfuse",
    "fuse.glusterfs",
    "fuse.rclone",
    "fuse.s3fs",
    "fuse.sshfs",
    "glusterfs",
    "lustre",
    "ncpfs",
    "nfs",
    "nfs4",
    "smb3",
    "smbfs",
    "sshfs",
};

template <std::size_t N>
bool IsOneOf(std::string_view value, const std::string_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// Whether `path` is `dir` or lies below it; "/devices" is not below "/dev".
bool IsUnder(std::string_view path, std::string_view dir) {
    return path.starts_with(dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

bool IsSystemMountPoint(std::string_view mountPoint) {
    if (IsUnder(mountPoint, "/run")) {
        // Removable media are mounted below /run/media on some systems.
        return !mountPoint.starts_with("/run/media/");
    }
    return IsUnder(mountPoint, "/proc") || IsUnder(mountPoint, "/sys") ||
           IsUnder(mountPoint, "/dev");
}

// Undoes the kernel's \ooo escapes. A backslash that does not start three octal digits of at most
// \377 is kept as it is.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && field.size() - i > 3) {
            char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool ParseUnsigned(std::string_view text, unsigned* value) {
    const char* end = text.data() + text.size();
    auto [last, ec] = std::from_chars(text.data(), end, *value);
    return !text.empty() && ec == std::errc() && last == end;
}

// Parses one mountinfo line; false when it is malformed.
bool ParseLine(std::string_view line, MountEntry* entry) {
    // Fields are separated by single spaces; an empty field is an empty mount source.
    std::vector<std::string_view> fields;
    for (std::size_t pos = 0;;) {
        std::size_t space = line.find(' ', pos);
        fields.push_back(line.substr(pos, space - pos));
        if (space == std::string_view::npos) {
            break;
        }
        pos = space + 1;
    }
    // id, parent id, major:minor, root, mount point, options, optional fields..., "-", type,
    // source[, super options]
    if (fields.size() < 9) {
        return false;
    }
    auto separator = std::find(fields.begin() + 6, fields.end(), "-");
    if (fields.end() - separator < 3) {
        return false;
    }
    unsigned id = 0, parent = 0;
    std::string_view device = fields[2];
    std::size_t colon = device.find(':');
    if (!ParseUnsigned(fields[0], &id) || !ParseUnsigned(fields[1], &parent) ||
        colon == std::string_view::npos || !ParseUnsigned(device.substr(0, colon), &entry->major) ||
        !ParseUnsigned(device.substr(colon + 1), &entry->minor)) {
        return false;
    }
    if (fields[3].empty() || fields[4].empty() || separator[1].empty()) {
        return false;
    }
    entry->root = Unescape(fields[3]);
    entry->mountPoint = Unescape(fields[4]);
    entry->fsType = Unescape(separator[1]);
    entry->source = Unescape(separator[2]);
    return true;
}

bool ReadFile(const char* path, std::string* text) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    text->clear();
    char buffer[16 * 1024];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        text->append(buffer, static_cast<std::size_t>(n));
    }
}

// Reads a sysfs flag such as "removable"; false when the attribute is missing.
bool ReadFlag(const std::string& path, bool* value) {
    std::string text;
    if (!ReadFile(path.c_str(), &text) || text.empty()) {
        return false;
    }
    *value = text[0] == '1';
    return true;
}

std::string RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return {};
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// Whether the block device at `link` (a sysfs link to its device directory) is removable: marked
// so by its disk, or attached through USB or MMC.
bool IsRemovableBlockDevice(const std::string& sysRoot, const std::string& link) {
    std::string device = RealPath(link);
    if (device.empty()) {
        return false;
    }
    bool removable = false;
    if (!ReadFlag(device + "/removable", &removable) &&
        access((device + "/partition").c_str(), F_OK) == 0) {
        ReadFlag(device.substr(0, device.rfind('/')) + "/removable", &removable);
    }
    if (removable) {
        return true;
    }
    // Only the part below the sysfs root tells how the device is attached.
    std::string root = RealPath(sysRoot);
    std::string_view bus = device;
    if (!root.empty() && IsUnder(bus, root)) {
        bus.remove_prefix(root.size());
    }
    return bus.find("/usb") != std::string_view::npos || bus.find("/mmc") != std::string_view::npos;
}

bool IsRemovable(const MountEntry& entry, const std::string& sysRoot) {
    if (entry.major != 0) {
        return IsRemovableBlockDevice(sysRoot, sysRoot + "/dev/block/" +
                                                   std::to_string(entry.major) + ':' +
                                                   std::to_string(entry.minor));
    }
    // btrfs reports a device number of its own; its source still names the block device.
    if (entry.source.starts_with("/dev/")) {
        std::string name = entry.source.substr(entry.source.rfind('/') + 1);
        if (!name.empty() && name != "." && name != "..") {
            return IsRemovableBlockDevice(sysRoot, sysRoot + "/class/block/" + name);
        }
    }
    return false;
}

// Whether a mount point is a directory, without revalidating it against a server. Only a mount
// point known to be something else (or gone) counts as no directory: one that cannot be examined
// keeps its button.
bool MountPointIsDirectory(const std::string& path) {
    struct statx stx;
    int rc = statx(AT_FDCWD, path.c_str(),
                   AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &stx);
    if (rc == 0 && (stx.stx_mask & STATX_TYPE) != 0) {
        return S_ISDIR(stx.stx_mode);
    }
    if (rc != 0 && errno != ENOSYS && errno != EPERM) {
        return errno != ENOENT && errno != ENOTDIR;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    return errno != ENOENT && errno != ENOTDIR;
}

bool ReadMountInfo(std::string* text) {
    return ReadFile("/proc/self/mountinfo", text);
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        MountEntry entry;
        if (ParseLine(line, &entry)) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

int ClassifyMount(const MountEntry& entry, const DriveProbe& probe) {
    const std::string& type = entry.fsType;
    const std::string& mountPoint = entry.mountPoint;
    if (IsOneOf(type, kPseudoTypes) || IsOneOf(type, kImageTypes) || IsUnder(mountPoint, "/snap") ||
        IsSystemMountPoint(mountPoint)) {
        return kDriveUnknown;
    }
    if (IsOneOf(type, kRemoteTypes)) {
        return kDriveRemote;
    }
    // A bind-mounted file (such as /etc/hosts in a container) is no drive.
    bool isDirectory =
        probe.isDirectory ? probe.isDirectory(mountPoint) : MountPointIsDirectory(mountPoint);
    if (!isDirectory) {
        return kDriveUnknown;
    }
    if (type == "iso9660" || type == "udf" || entry.source.starts_with("/dev/sr")) {
        return kDriveCdrom;
    }
    if (type == "tmpfs" || type == "ramfs" || type == "rootfs") {
        return kDriveRamDisk;
    }
    if (IsRemovable(entry, probe.sysRoot)) {
        return kDriveRemovable;
    }
    return kDriveFixed;
}

std::vector<Drive> ListDrives(std::string_view mountInfo, const DriveProbe& probe) {
    std::vector<MountEntry> entries = ParseMountInfo(mountInfo);
    // Keyed by mount point in byte order; a later mount on the same point replaces the one it
    // hides, so that a hidden mount is never examined.
    std::map<std::string_view, const MountEntry*> topmost;
    for (const MountEntry& entry : entries) {
        topmost[entry.mountPoint] = &entry;
    }
    std::vector<Drive> drives;
    for (const auto& [mountPoint, entry] : topmost) {
        int type = ClassifyMount(*entry, probe);
        if (type != kDriveUnknown) {
            drives.push_back({entry->mountPoint, type});
        }
    }
    return drives;
}

std::vector<Drive> ListDrives() {
    std::string text;
    if (!ReadMountInfo(&text)) {
        return {};
    }
    return ListDrives(text, DriveProbe{});
}

int DefaultDriveIndex(const std::vector<Drive>& drives) {
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (drives[i].type == kDriveFixed) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool IsPseudoFileSystemDevice(std::uint64_t device, std::string_view mountInfo) {
    for (const MountEntry& entry : ParseMountInfo(mountInfo)) {
        if (entry.major == major(device) && entry.minor == minor(device)) {
            return IsOneOf(entry.fsType, kPseudoTypes);
        }
    }
    return false;
}

bool IsPseudoFileSystemDevice(std::uint64_t device) {
    std::string text;
    return ReadMountInfo(&text) && IsPseudoFileSystemDevice(device, text);
}

int DriveTypeOfPath(const std::string& path) {
    std::string text;
    if (!ReadMountInfo(&text)) {
        return kDriveUnknown;  // no mount table: nothing can be told about the path
    }
    // "/home/" names the same mount point as "/home".
    std::string_view wanted = path;
    while (wanted.size() > 1 && wanted.ends_with('/')) {
        wanted.remove_suffix(1);
    }
    std::vector<MountEntry> entries = ParseMountInfo(text);
    const MountEntry* topmost = nullptr;
    for (const MountEntry& entry : entries) {
        if (entry.mountPoint == wanted) {
            topmost = &entry;
        }
    }
    if (topmost == nullptr) {
        return kDriveNoRootDir;
    }
    return ClassifyMount(*topmost, DriveProbe{});
}

}  // namespace tamrisk
