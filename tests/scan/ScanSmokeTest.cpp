/*
 * Checks the rounding of file sizes up to whole clusters against a table of worked results,
 * including sizes above 4 GiB.
 */
#include <gtest/gtest.h>

#include "scan/ScanWorker.h"

namespace tamrisk {
namespace {

TEST(AllocatedSize, RoundsUpToWholeClusters) {
    struct Case {
        std::uint64_t size;
        std::uint32_t cluster;
        // An exact multiple stays as it is, 4097 goes up to 8192, and an empty file still takes
        // one cluster.
        std::uint64_t allocated;
    } cases[] = {
        {0, 4096, 4096},
        {1, 4096, 4096},
        {4096, 4096, 4096},
        {4097, 4096, 8192},
        {5ull << 30, 4096, 5ull << 30},
        {(4ull << 30) + 1, 4096, (4ull << 30) + 4096},
        {123, 0, 123},  // unknown cluster size: no rounding, no division
        {0, 0, 0},
        {~0ull - 10, 4096, ~0ull - 10 - ((~0ull - 10) % 4096) + 4096},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AllocatedSize(c.size, c.cluster), c.allocated) << c.size << " at " << c.cluster;
    }
}

}  // namespace
}  // namespace tamrisk
