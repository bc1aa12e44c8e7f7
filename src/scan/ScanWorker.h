#pragma once

#include <atomic>
#include <cstdint>

#include "scan/ScanParams.h"
#include "scan/ScanThreads.h"

namespace tamrisk {

// 1 while a worker runs, 0 otherwise. Written by the worker only: set before anything else, cleared
// just before the end is announced.
extern std::atomic<int> g_bScanning;

// The scan worker's thread procedure: walks the tree below params->request.folder into
// params->pResult and the sink's tree, then announces the end. Returns 0. Uses the one-thread walk
// when the request asks for one thread, otherwise the parallel walk (with ScanThreadsToRun of the
// request's count), which leaves the very same records, order, totals and counts.
unsigned ScanFolderTree(ScanParams* params);

// The reference walk: one thread, depth first, exactly in the order of the records.
unsigned ScanFolderTreeOneThread(ScanParams* params);
// The same result from `threads` threads.
unsigned ScanFolderTreeParallel(ScanParams* params, int threads);

// A file's size rounded up to whole clusters; an empty file takes one cluster. With an unknown
// cluster size (0) the size stays as it is.
inline std::uint64_t AllocatedSize(std::uint64_t size, std::uint32_t clusterBytes) {
    if (clusterBytes == 0) {
        return size;
    }
    if (size == 0) {
        return clusterBytes;
    }
    std::uint64_t rest = size % clusterBytes;
    return rest == 0 ? size : size - rest + clusterBytes;
}

// The image of a folder that could not be read completely: it could not be listed, or some of its
// entries could not be examined.
inline constexpr int kImageIncompleteFolder = 7;

// The image of the tree's root item: the drive image for a whole drive, else the folder image.
inline int RootImageForDriveType(int driveType) {
    return driveType >= 2 && driveType <= 6 ? driveType : 0;
}

}  // namespace tamrisk
