// The free lists' sort against std::sort, on the shapes they take: few values, many, repeats,
// distinct handles dense or sparse below their limit, values alike in their high bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/RadixSort.h"

namespace tamrisk {
namespace {

TEST(RadixSort, OrdersAsAComparisonSortDoes) {
    std::mt19937 rng(3);
    auto distinct = [&](std::size_t n, std::uint32_t limit) {
        std::vector<std::uint32_t> all(limit);
        for (std::uint32_t i = 0; i < limit; ++i) {
            all[i] = i;
        }
        std::shuffle(all.begin(), all.end(), rng);
        all.resize(n);
        return all;
    };
    auto random = [&](std::size_t n, std::uint32_t mask) {
        std::vector<std::uint32_t> v(n);
        for (auto& x : v) {
            x = static_cast<std::uint32_t>(rng()) & mask;
        }
        return v;
    };
    const struct {
        const char* what;
        std::vector<std::uint32_t> values;
        std::uint32_t limit;  // 0: the sort without a limit
    } cases[] = {
        {"none", {}, 0},
        {"a few", {5, 1, 4, 1, 3}, 0},
        {"many with repeats", random(100000, 0xFFFF), 0},
        {"full width", random(50000, 0xFFFFFFFF), 0},
        {"alike but the low byte", random(5000, 0xFF), 0},
        {"distinct and dense", distinct(90000, 100000), 100000},
        {"distinct and sparse", distinct(1000, 1000000), 1000000},
        {"repeats below a limit", random(20000, 0x3FFF), 0x4000},
        {"a few below a limit", {9, 2, 7}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> expected = c.values;
        std::sort(expected.begin(), expected.end());
        std::vector<std::uint32_t> sorted = c.values;
        if (c.limit == 0) {
            SortAscending(sorted);
        } else {
            SortAscending(sorted, c.limit);
        }
        EXPECT_EQ(sorted, expected);
    }
}

}  // namespace
}  // namespace tamrisk
