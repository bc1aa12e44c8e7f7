#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "scan/ScanParams.h"
#include "scan/ScanResult.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

// What both walks do before and after the walk proper.
struct ScanSetup {
    explicit ScanSetup(ScanParams* params);
    ScanSetup(const ScanSetup&) = delete;
    ScanSetup& operator=(const ScanSetup&) = delete;

    // Stores the counts (or, after Fail, the reason and no records), clears g_bScanning and
    // announces the end.
    void Finish(std::int64_t files, std::int64_t folders, bool cancelled);

    // The walk cannot go on (an exception from one of its steps): it stops as at a cancel, and
    // ends as a failed scan. The first reason given is kept. Any thread may call it.
    void Fail(const std::exception& error);
    bool Failed() const { return m_failed.load(std::memory_order_relaxed); }

    // The progress position for the clusters counted so far, or -1 when the bar is not touched.
    int Position(std::uint64_t countedClusters) const;
    bool Cancelled() const {
        return (params->pbCancel && params->pbCancel->load(std::memory_order_relaxed) != 0) ||
               Failed();
    }

    // The path that exclusions by path match the entries of a folder by (`folderPath` is its
    // full path): its path below the scanned folder, after the rescanned folder's own path in
    // its result. Only needed when ExcludesByPath().
    std::string ExclusionPath(std::string_view folderPath) const;
    bool ExcludesByPath() const { return request.options.excludes.NeedsPath(); }

    ScanParams* params;
    const ScanRequest& request;  // read in place: the parameter block outlives the walk
    ScanResult& result;
    FileSystem& fs;
    std::uint32_t clusterBytes = 0;
    std::uint64_t usedClusters = 0;
    int rootImage = 0;
    EntryRules rules;  // points into `request`

  private:
    std::atomic<bool> m_failed{false};
    std::mutex m_failureMutex;
    std::string m_failure;
};

// Runs a walk of kind `Walk`, made from the setup and `args`, between the setup's start and its
// Finish: a step that throws ends the scan as a failed scan. Walk has Run(), Files(), Folders()
// and Partial() (cancelled before the end).
template <typename Walk, typename... Args>
unsigned RunWalk(ScanParams* params, const Args&... args) {
    ScanSetup setup(params);
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool partial = false;
    try {
        Walk walk(setup, args...);
        walk.Run();
        files = walk.Files();
        folders = walk.Folders();
        partial = walk.Partial();
    } catch (const std::exception& e) {
        setup.Fail(e);
    }
    setup.Finish(files, folders, partial);
    return 0;
}

}  // namespace tamrisk
