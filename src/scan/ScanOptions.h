#pragma once

#include <cstddef>

#include "scan/ExcludeRules.h"

namespace tamrisk {

// What a scan may do beyond the plain walk. The defaults walk as the program always has: every
// entry of the tree on the scanned folder's file system, each hard link counted for itself.
struct ScanOptions {
    // How many of the largest files to name in the result (0: none); ties in pre-order.
    std::size_t largestFiles = 0;
    // A file with several links is counted once, where it is first met in pre-order.
    bool hardLinksOnce = false;
    // Folders on other file systems are entered too (never pseudo file systems, never a folder
    // that is its own ancestor).
    bool crossFileSystems = false;
    // The folders and files to leave out.
    ExcludeRules excludes;

    bool IsDefault() const {
        return largestFiles == 0 && !hardLinksOnce && !crossFileSystems && excludes.Empty();
    }
};

}  // namespace tamrisk
