#pragma once

#include <cstdint>
#include <string>

namespace tamrisk {

// Drive types, with the numbers of the drive image strip (image n shows type n).
enum DriveType : int {
    kDriveUnknown = 0,
    kDriveNoRootDir = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdrom = 5,
    kDriveRamDisk = 6,
};

// The cluster geometry of a drive. Cluster counts are 64-bit: at 4 KiB clusters a 32-bit count
// overflows past 16 TiB.
struct DiskGeometry {
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t bytesPerSector = 0;
    std::uint64_t freeClusters = 0;
    std::uint64_t totalClusters = 0;

    std::uint32_t ClusterBytes() const { return sectorsPerCluster * bytesPerSector; }
};

// statvfs on `path`: bytes per cluster is f_frsize, bytes per sector the backing device's logical
// sector size (512 when unknown), free clusters f_bavail, total clusters f_blocks. Never call this
// for every mount up front: on a dead network mount it can hang.
bool QueryDiskGeometry(const std::string& path, DiskGeometry* geometry);
// The same for an open file or directory.
bool QueryDiskGeometryFd(int fd, DiskGeometry* geometry);

}  // namespace tamrisk
