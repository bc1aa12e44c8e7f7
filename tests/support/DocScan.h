#pragma once

#include <string>

#include "document/TamriskDoc.h"
#include "scan/ScanJob.h"

namespace tamrisk::testing {

// Scans `folder` on the calling thread and hands the result to `doc`, as the window does at the
// end of a scan (without ordering the tree).
inline void ScanIntoDoc(CTamriskDoc& doc, const std::string& folder,
                        const ScanOptions& options = {}, int threads = 2) {
    ScanJob job;
    ScanRequest request;
    request.folder = folder;
    request.options = options;
    request.threads = threads;
    job.Run(request);
    TreeCtrl tree;
    ScanResult result = job.TakeResult(&tree);
    doc.AdoptScan(std::move(result), std::move(tree));
}

}  // namespace tamrisk::testing
