#pragma once

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "scan/ExcludeRules.h"
#include "scan/ScanParams.h"
#include "scan/ScanResult.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

// What both walks do before and after the walk proper.
struct ScanSetup {
    explicit ScanSetup(ScanParams* params);
    ScanSetup(const ScanSetup&) = delete;
    ScanSetup& operator=(const ScanSetup&) = delete;

    // Stores the counts, clears g_bScanning and announces the end.
    void Finish(std::int64_t files, std::int64_t folders, bool cancelled);

    // The progress position for the clusters counted so far, or -1 when the bar is not touched.
    int Position(std::uint64_t countedClusters) const;
    bool Cancelled() const {
        return params->pbCancel && params->pbCancel->load(std::memory_order_relaxed) != 0;
    }

    ScanParams* params;
    ScanResult& result;
    FileSystem& fs;
    std::uint32_t clusterBytes = 0;
    std::uint64_t usedClusters = 0;
    int rootImage = 0;
    bool showFolder = true;
    const ScanOptions& options;
    ExcludeRules excludes;
    EntryRules rules;  // points into `excludes`: the setup stays in place while the walk runs
};

}  // namespace tamrisk
