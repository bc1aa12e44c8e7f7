#pragma once

#include <atomic>

#include "scan/ScanRequest.h"

namespace tamrisk {

class ScanSink;
struct ScanProgress;
struct ScanResult;

// The block handed to the scan worker. It must stay in place and unchanged while the worker runs.
struct ScanParams {
    ScanSink* pSink = nullptr;      // receives the tree items, the progress and the end
    ScanResult* pResult = nullptr;  // a fresh result that the worker fills
    // The folder to scan (request.folder), whether it is shown while it is read, and the rest.
    ScanRequest request;
    std::atomic<int>* pbCancel = nullptr;  // any value other than 0 means stop
    ScanProgress* pProgress = nullptr;     // optional counters for a progress display
};

}  // namespace tamrisk
