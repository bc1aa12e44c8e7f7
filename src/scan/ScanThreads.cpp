/*
 * Bounds a walk's thread count by the process's cores and descriptors, so that a requested count
 * is limited alike where it is kept and where it is run.
 */
#include "scan/ScanThreads.h"

#include <sched.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "scan/WalkSteps.h"

namespace tamrisk {

namespace {

constexpr int kThreadsPerCore = 4;

}  // namespace

int DefaultScanThreads() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) {
            return n;
        }
    }
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

int MostScanThreads() {
    const int byDescriptors = PlanDescriptors(std::numeric_limits<int>::max()).threads;
    return std::max(1, std::min(kThreadsPerCore * DefaultScanThreads(), byDescriptors));
}

int ClampScanThreads(int threads) {
    return threads <= 0 ? 0 : std::min(threads, MostScanThreads());
}

int ScanThreadsToRun(int threads) {
    const int kept = ClampScanThreads(threads);
    // On 8 cores with descriptors to spare, 0 runs 8 threads and 100 runs 32; scarce descriptors
    // can push even 0 below one per core.
    return kept != 0 ? kept : std::min(DefaultScanThreads(), MostScanThreads());
}

}  // namespace tamrisk
