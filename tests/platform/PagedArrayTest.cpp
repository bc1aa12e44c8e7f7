// The array the parallel walk keeps its folders in while it runs: claimed in blocks from many
// threads at once, addressed across its doubling segments, given back block by block.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/PageMemory.h"
#include "platform/PagedArray.h"

namespace tamrisk {
namespace {

struct Record {
    std::uint64_t a;
    std::uint64_t b;
};

TEST(PagedArray, ElementsAcrossSegmentsStartZeroAndKeepWhatIsWritten) {
    // Blocks of 16 elements: the first segment holds 64, the next 128, 256, ...
    PagedArray<Record, 4> array;
    const std::uint32_t first = array.ClaimBlocks(1);
    const std::uint32_t many = array.ClaimBlocks(40);  // across three segment boundaries
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(many, 16u);
    EXPECT_EQ(array.ClaimedBlocks(), 41u);
    for (std::uint32_t i = 0; i < 41 * 16; ++i) {
        ASSERT_EQ(array[i].a, 0u) << i;
        array[i] = {i, ~std::uint64_t{i}};
    }
    for (std::uint32_t i = 0; i < 41 * 16; ++i) {
        ASSERT_EQ(array[i].a, i);
        ASSERT_EQ(array[i].b, ~std::uint64_t{i});
    }
    // Mapped beside the claims, index for index, for an array that runs alongside.
    PagedArray<Record, 4> beside;
    beside.Map(many, 40 * 16);
    beside[many + 40 * 16 - 1].a = 7;
    EXPECT_EQ(beside[many + 40 * 16 - 1].a, 7u);
    EXPECT_EQ(beside.ClaimedBlocks(), 0u) << "mapping claims nothing";
}

TEST(PagedArray, ThreadsClaimingAtOnceGetBlocksOfTheirOwn) {
    PagedArray<std::uint32_t, 6> array;
    constexpr int kThreads = 8;
    constexpr int kClaims = 200;
    std::vector<std::vector<std::uint32_t>> claimed(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kClaims; ++i) {
                const std::uint32_t blocks = 1 + static_cast<std::uint32_t>(i % 3);
                const std::uint32_t at = array.ClaimBlocks(blocks);
                for (std::uint32_t k = 0; k < blocks * 64; ++k) {
                    array[at + k] = static_cast<std::uint32_t>(t) + 1;  // each writes its own
                }
                claimed[static_cast<std::size_t>(t)].push_back(at);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::uint32_t> starts;
    std::uint32_t blocksClaimed = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < claimed[static_cast<std::size_t>(t)].size(); ++i) {
            const std::uint32_t at = claimed[static_cast<std::size_t>(t)][i];
            EXPECT_TRUE(starts.insert(at).second);
            const std::uint32_t blocks = 1 + static_cast<std::uint32_t>(i % 3);
            blocksClaimed += blocks;
            for (std::uint32_t k = 0; k < blocks * 64; ++k) {
                ASSERT_EQ(array[at + k], static_cast<std::uint32_t>(t) + 1) << "claims overlap";
            }
        }
    }
    EXPECT_EQ(array.ClaimedBlocks(), blocksClaimed);
}

TEST(PagedArray, AReleasedBlockReadsZeroAndItsNeighboursKeepTheirElements) {
    // A block of whole pages gives its memory back; one smaller than a page cannot, and keeps
    // its elements.
    const std::size_t page = PageSize();
    PagedArray<std::uint64_t, 12> large;  // 32 KiB blocks
    ASSERT_GE(sizeof(std::uint64_t) << 12, page);
    large.ClaimBlocks(3);
    for (std::uint32_t i = 0; i < 3u << 12; ++i) {
        large[i] = i + 1;
    }
    large.ReleaseBlock(1);
    for (std::uint32_t i = 0; i < 3u << 12; ++i) {
        const bool released = i >= (1u << 12) && i < (2u << 12);
        ASSERT_EQ(large[i], released ? 0u : i + 1) << i;
    }
    large[(1u << 12) + 5] = 9;  // still mapped: written again at will
    EXPECT_EQ(large[(1u << 12) + 5], 9u);

    PagedArray<std::uint64_t, 4> small;  // 128-byte blocks
    ASSERT_LT(sizeof(std::uint64_t) << 4, page);
    small.ClaimBlocks(2);
    small[20] = 3;
    small.ReleaseBlock(1);
    EXPECT_EQ(small[20], 3u) << "no whole page to give back";
}

TEST(PagedArray, ClaimsPastTheLimitAreRefused) {
    // 2^31 one-byte elements in blocks of 2^20: reserved address space, never touched.
    PagedArray<char, 20> array;
    EXPECT_EQ(array.ClaimBlocks(2048), 0u);
    EXPECT_THROW(array.ClaimBlocks(1), std::length_error);
    PagedArray<char, 20> fresh;
    EXPECT_THROW(fresh.ClaimBlocks(2049), std::length_error) << "nothing mapped for it";
}

}  // namespace
}  // namespace tamrisk
