#pragma once

namespace tamrisk {

// How many threads a scan walks with. The options page, the settings, the report tool and the
// walk itself all keep a requested count within the same bounds, here.

// The number of cores this process may run on (its affinity mask).
int DefaultScanThreads();

// The most threads a walk runs: four per core, for the waits on a cold cache or a network file
// system, and no more than the process's descriptors allow (see PlanDescriptors). More would only
// wait idle, thousands of them for a small tree.
int MostScanThreads();

// A requested count as it is kept: 0 (one per core) stays 0, a negative one becomes 0, a larger
// one than MostScanThreads() becomes that.
int ClampScanThreads(int threads);

// The count a walk runs with for a requested one: one per core for 0, else the clamped count.
int ScanThreadsToRun(int threads);

}  // namespace tamrisk
