#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DiskGeometry.h"

namespace tamrisk {

// One line of /proc/self/mountinfo, with the octal escapes (\040 and the like) undone.
struct MountEntry {
    std::string mountPoint;
    std::string root;  // the part of the file system that is mounted there
    std::string fsType;
    std::string source;
    unsigned major = 0;
    unsigned minor = 0;
};

std::vector<MountEntry> ParseMountInfo(std::string_view text);

// A drive: a mounted file system that a user would examine. Its name is its mount point.
struct Drive {
    std::string name;
    int type = kDriveUnknown;  // kDriveRemovable .. kDriveRamDisk
};

// Where the drive list looks, so that tests can hand in fixtures.
struct DriveProbe {
    std::string sysRoot = "/sys";
    // Whether a mount point is a directory (a bind-mounted file is no drive). Asked only for local
    // file systems: a stat on a dead network mount can hang.
    std::function<bool(const std::string&)> isDirectory;
};

// The type of one mount, or kDriveUnknown for a mount that gets no button (pseudo file systems,
// snap and other squashfs loop mounts, system mounts below /proc, /sys, /dev and /run).
int ClassifyMount(const MountEntry& entry, const DriveProbe& probe);

// The drives of a mount table in path order. A later mount on the same point hides an earlier one.
std::vector<Drive> ListDrives(std::string_view mountInfo, const DriveProbe& probe);
// The drives of this machine, from /proc/self/mountinfo.
std::vector<Drive> ListDrives();

// Index of the first fixed drive, or -1 when there is none.
int DefaultDriveIndex(const std::vector<Drive>& drives);

// Whether the file system on `device` (a st_dev) holds no user data (proc, sysfs, cgroup, ...), by
// the mount table; false when no mount has that device.
bool IsPseudoFileSystemDevice(std::uint64_t device, std::string_view mountInfo);
bool IsPseudoFileSystemDevice(std::uint64_t device);

// The type of the drive whose mount point is exactly `path`; kDriveNoRootDir when `path` is not a
// mount point, kDriveUnknown when it is one that gets no button.
int DriveTypeOfPath(const std::string& path);

}  // namespace tamrisk
