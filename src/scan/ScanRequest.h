#pragma once

#include <cstdint>
#include <string>

#include "scan/LevelOrder.h"
#include "scan/ScanOptions.h"

namespace tamrisk {

class FileSystem;
class WalkExport;

// What to scan and how: made once by whoever starts the scan (from the settings, the command line
// or the result being rescanned) and carried as it is to the walk, which reads it in place.
struct ScanRequest {
    // A drive as its mount point, or a folder path without a trailing '/'.
    std::string folder;
    ScanOptions options;
    int threads = 0;                   // 1: the one-thread walk; 0: one thread per core (see
                                       // ScanThreads.h for the most a walk runs)
    bool showFolder = true;            // whether the folder being read is told (NoShowFolder off)
    FileSystem* fileSystem = nullptr;  // null: the real file system
    // For a rescan of a folder of an earlier result: the folder's path below that result's root
    // ("/a/b"; exclusions by path match from the result's root) and the result's cluster size
    // (0: the scanned drive's own), so that the rescan measures as the result's scan did.
    std::string pathInResult;
    std::uint32_t clusterBytes = 0;
    // Told every entry the walk meets, for an export of the tree written as it goes; null: none.
    // The caller keeps it alive until the walk has ended.
    WalkExport* exportTo = nullptr;
    // The order the walk's own thread gives every level of the tree once the walk is done (a
    // rescan's: the order the result is shown in), before the tree is handed over.
    LevelOrder levelOrder = LevelOrder::kNone;
};

}  // namespace tamrisk
