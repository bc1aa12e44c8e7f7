#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "scan/ScanOptions.h"

namespace tamrisk {

class FileSystem;
class ScanSink;
struct ScanProgress;
struct ScanResult;

// The block handed to the scan worker. It must stay in place and unchanged while the worker runs.
struct ScanParams {
    ScanSink* pSink = nullptr;      // receives the tree items, the progress and the end
    ScanResult* pResult = nullptr;  // a fresh result that the worker fills
    // The folder to scan: a drive as its mount point, or a folder path without a trailing '/'.
    std::string strFolder;
    std::atomic<int>* pbCancel = nullptr;  // any value other than 0 means stop
    int nFlags = 0;                        // bit 0: do not show the folder being read
    FileSystem* pFileSystem = nullptr;     // null: the real file system
    ScanProgress* pProgress = nullptr;     // optional counters for a progress display
    int nThreads = 0;                      // 1: the one-thread walk; 0: one thread per core
    ScanOptions options;                   // beyond the plain walk; the defaults walk plainly
    // A rescan of one folder of an earlier result measures as that result's scan did: the
    // folder's path below the result's scanned folder ("/a/b"; exclusions by path match from
    // there), and the result's cluster size (0: the scanned drive's own).
    std::string strPathInResult;
    std::uint32_t nClusterBytes = 0;
};

inline constexpr int kScanNoShowFolder = 1;

}  // namespace tamrisk
