#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DiskGeometry.h"
#include "scan/FileKinds.h"
#include "scan/FolderInfo.h"
#include "scan/LevelOrder.h"
#include "scan/ScanOptions.h"

namespace tamrisk {

// One of the largest files a scan found.
struct LargeFile {
    std::uint64_t size = 0;
    std::uint64_t allocSize = 0;  // rounded up to whole clusters
    std::int32_t folder = 0;      // the index of its folder's record
    std::string name;
};

// What a scan leaves behind besides the tree: the records and the drive and scan totals. The
// worker writes a fresh one that nobody else reads until it has announced its end.
struct ScanResult {
    FolderArray m_folders;
    std::uint32_t m_nBytesPerCluster = 0;
    double m_dCapacity = 0.0;
    double m_dScanCapacity = 0.0;
    double m_dUsed = 0.0;
    // 64-bit: a 32-bit count wraps on large drives. -1: not examined.
    std::int64_t m_nFiles = -1;
    std::int64_t m_nFolders = -1;
    // When the walk began, by the wall clock: seconds since 1970 UTC; 0: not known.
    std::int64_t scanTime = 0;

    // The geometry the walk was given; all zero when it could not be queried.
    DiskGeometry geometry;
    bool geometryKnown = false;
    // Folders that could not be read completely (not listed, or an entry not examined), as
    // full paths, in the order of the records.
    std::vector<std::string> unreadable;
    bool cancelled = false;
    // Why the walk failed, when it did (its slot store was full, memory could not be had); the
    // records and counts are then left empty, as of a scan that read nothing.
    std::string error;

    // The options the scan ran with, and what they found.
    ScanOptions options;
    // The largest files, largest first, ties in the order the walk meets them; at most
    // options.largestFiles.
    std::vector<LargeFile> largestFiles;
    // With hard links counted once: the bytes and files of the further links, not counted again.
    std::uint64_t hardLinkBytes = 0;
    std::int64_t hardLinkFiles = 0;
    // The counted files by kind.
    KindTable kinds;
    // The order the levels of the scan's tree were put in before it was handed over (kNone: as
    // the walk listed them).
    LevelOrder levelsOrdered = LevelOrder::kNone;
};

// Counters of a running walk that a progress display polls from another thread. On a cache line
// of their own, so that the walk's writes do not slow down what lies beside them (the cancel flag,
// read before every entry).
struct alignas(64) ScanProgress {
    std::atomic<std::int64_t> folders{0};  // folders read
    std::atomic<std::int64_t> files{0};
    std::atomic<std::uint64_t> bytes{0};
};

}  // namespace tamrisk
