#include "platform/DiskGeometry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>

namespace tamrisk {

namespace {

constexpr std::uint32_t kDefaultSectorBytes = 512;

// Reads a sysfs attribute that holds one unsigned number. False when it is missing or holds
// something else.
bool ReadNumber(const std::string& path, std::uint64_t* value) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[32];
    ssize_t n;
    do {
        n = read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) {
        return false;
    }
    const char* end = buffer + n;
    auto [last, ec] = std::from_chars(buffer, end, *value);
    return ec == std::errc() && (last == end || *last == '\n');
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The logical sector size of the block device behind `device`. A partition has no queue of its
// own; its disk (the parent directory in sysfs) has. Devices without a block device behind them
// (tmpfs, overlay, NFS, btrfs subvolumes: major 0) and odd values give 512.
std::uint32_t LogicalSectorBytes(dev_t device) {
    if (major(device) == 0) {
        return kDefaultSectorBytes;
    }
    std::string dir =
        "/sys/dev/block/" + std::to_string(major(device)) + ':' + std::to_string(minor(device));
    std::uint64_t bytes = 0;
    bool found = ReadNumber(dir + "/queue/logical_block_size", &bytes);
    if (!found && Exists(dir + "/partition")) {
        found = ReadNumber(dir + "/../queue/logical_block_size", &bytes);
    }
    bool plausible = bytes >= kDefaultSectorBytes &&
                     bytes <= std::numeric_limits<std::uint32_t>::max() &&
                     (bytes & (bytes - 1)) == 0;
    return found && plausible ? static_cast<std::uint32_t>(bytes) : kDefaultSectorBytes;
}

bool FillGeometry(const struct statvfs& vfs, dev_t device, DiskGeometry* geometry) {
    // ClusterBytes() is 32-bit; a larger fragment size is nothing this program can represent.
    if (vfs.f_frsize == 0 || vfs.f_frsize > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    auto clusterBytes = static_cast<std::uint32_t>(vfs.f_frsize);
    std::uint32_t sectorBytes = LogicalSectorBytes(device);
    // Keep sectorsPerCluster * bytesPerSector == f_frsize even when the cluster is smaller than
    // a sector or not a multiple of one.
    if (clusterBytes % sectorBytes != 0) {
        sectorBytes = clusterBytes;
    }
    geometry->bytesPerSector = sectorBytes;
    geometry->sectorsPerCluster = clusterBytes / sectorBytes;
    geometry->freeClusters = vfs.f_bavail;
    geometry->totalClusters = vfs.f_blocks;
    return true;
}

}  // namespace

bool QueryDiskGeometry(const std::string& path, DiskGeometry* geometry) {
    // One lookup for both the device and the counts, so that they cannot come from two different
    // file systems when the path is remounted in between.
    int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = QueryDiskGeometryFd(fd, geometry);
    close(fd);
    return ok;
}

bool QueryDiskGeometryFd(int fd, DiskGeometry* geometry) {
    if (geometry == nullptr) {
        return false;
    }
    struct statvfs vfs;
    struct stat st;
    if (fstatvfs(fd, &vfs) != 0 || fstat(fd, &st) != 0) {
        return false;
    }
    return FillGeometry(vfs, st.st_dev, geometry);
}

}  // namespace tamrisk
