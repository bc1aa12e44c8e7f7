/*
 * Divides the process's soft descriptor limit between walk threads and folders kept open.
 */
#include "scan/WalkSteps.h"

#include <sys/resource.h>

#include <algorithm>

namespace tamrisk {

DescriptorPlan PlanDescriptors(int threads) {
    rlimit limit{};
    long soft = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                    ? static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1L << 20))
                    : 4096;
    DescriptorPlan plan;
    plan.threads = static_cast<int>(std::clamp<long>(threads, 1, std::max(1L, soft / 8)));
    // A limit of 1024 with 8 threads gives 512 - 24 - 8 = 480.
    plan.keep = std::max(4L, soft / 2 - 3L * plan.threads - 8);
    return plan;
}

}  // namespace tamrisk
