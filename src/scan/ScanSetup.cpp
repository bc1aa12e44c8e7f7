/*
 * Prepares a walk's result and entry rules before the first folder is read, and completes the
 * result after the last. The constructor takes the drive's figures and the request's options; the
 * running walk then asks for progress positions and exclusion paths. A failure raises a flag that
 * Cancelled() also reads, so every walker stops, and Finish turns it into an empty result with a
 * reason.
 */
#include "scan/ScanSetup.h"

#include <chrono>
#include <new>

#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

ScanSetup::ScanSetup(ScanParams* p)
    : params(p),
      request(p->request),
      result(*p->pResult),
      fs(request.fileSystem ? *request.fileSystem : RealFileSystem()) {
    g_bScanning.store(1);
    result.scanTime = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    DiskGeometry& g = result.geometry;
    result.geometryKnown = fs.Geometry(request.folder, &g);
    if (!result.geometryKnown) {
        // With all figures zero, usedClusters is 0 and Position() gives -1.
        g = DiskGeometry{};
    }
    const std::uint32_t driveCluster = g.ClusterBytes();
    clusterBytes = request.clusterBytes != 0 ? request.clusterBytes : driveCluster;
    usedClusters = g.totalClusters > g.freeClusters ? g.totalClusters - g.freeClusters : 0;
    result.m_nBytesPerCluster = clusterBytes;
    // Counted in the drive's own clusters, even when a rescan brings another cluster size.
    result.m_dCapacity = static_cast<double>(g.totalClusters) * driveCluster;
    result.m_dScanCapacity = result.m_dCapacity;
    result.m_dUsed = static_cast<double>(usedClusters) * driveCluster;
    rootImage = RootImageForDriveType(fs.DriveTypeOf(request.folder));
    const ScanOptions& options = request.options;
    rules.clusterBytes = clusterBytes;
    rules.excludes = options.excludes.Empty() ? nullptr : &options.excludes;
    rules.hardLinksOnce = options.hardLinksOnce;
    rules.exporter = request.exportTo;
    result.options = options;  // the result's own, for rescans of its folders
    if (request.exportTo) {
        // Comes last, so that the export is given a result with its drive figures and options
        // filled in.
        request.exportTo->Begin(result, rootImage);
    }
}

std::string ScanSetup::ExclusionPath(std::string_view folderPath) const {
    return request.pathInResult + PathBelow(request.folder, folderPath);
}

int ScanSetup::Position(std::uint64_t countedClusters) const {
    if (usedClusters == 0) {
        return -1;
    }
    // In 128 bits the product cannot wrap; 300 clusters counted of 200 used give 150.
    unsigned __int128 position =
        static_cast<unsigned __int128>(countedClusters) * 100 / usedClusters;
    return position > 0x7fffffff ? 0x7fffffff : static_cast<int>(position);
}

void ScanSetup::Fail(const std::exception& error) {
    std::lock_guard lock(m_failureMutex);
    // Of two threads failing at once, only the first to take the lock writes the reason.
    if (!m_failed.load(std::memory_order_relaxed)) {
        m_failure =
            dynamic_cast<const std::bad_alloc*>(&error) ? "not enough memory" : error.what();
        m_failed.store(true, std::memory_order_relaxed);
    }
}

void ScanSetup::Finish(std::int64_t files, std::int64_t folders, bool cancelled) {
    // After a failure m_nFiles and m_nFolders keep their -1.
    if (Failed()) {
        // What the walk left is no result: the drive's figures stay, nothing of the tree.
        result.m_folders.Clear();
        result.unreadable.clear();
        result.largestFiles.clear();
        result.hardLinkBytes = 0;
        result.hardLinkFiles = 0;
        result.error = m_failure;
    } else {
        result.m_nFiles = files;
        result.m_nFolders = folders;
        result.cancelled = cancelled;
    }
    g_bScanning.store(0);
    // Another thread may take the result from here on, so every write to it comes before.
    params->pSink->AnnounceEnd();
}

}  // namespace tamrisk
