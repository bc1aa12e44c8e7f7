// Where the parallel walk keeps its folders while it runs: consecutive slots per folder in listing
// order carved from each thread's blocks, what does not fit a slot kept aside, and how many slots
// of each block the final pass has to pass before it gives the block back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/SlotStore.h"

namespace tamrisk {
namespace {

std::vector<std::string_view> Names(std::vector<std::string>& storage, int count) {
    std::vector<std::string_view> names;
    for (int i = 0; i < count; ++i) {
        storage.push_back("f" + std::to_string(i));
    }
    for (std::size_t i = storage.size() - static_cast<std::size_t>(count); i < storage.size();
         ++i) {
        names.emplace_back(storage[i]);
    }
    return names;
}

TEST(SlotStore, SubfoldersGetConsecutiveSlotsFromTheirThreadsBlocks) {
    SlotStore store(true);
    std::vector<std::string> storage;
    storage.reserve(1000);
    const std::uint32_t root = store.NewRoot("/root");
    store[root].count |= kSlotFlag;  // incomplete already: the flag stays
    SlotCarver one;
    SlotCarver two;
    const std::uint32_t a = store.AddSubfolders(one, root, 0, Names(storage, 3));
    const std::uint32_t b = store.AddSubfolders(two, a, 1, Names(storage, 2));
    const std::uint32_t c = store.AddSubfolders(one, a + 1, 1, Names(storage, 4));
    const std::uint32_t wide = store.AddSubfolders(one, b, 2, Names(storage, 600));
    EXPECT_EQ(FirstChild(store[root]), a);
    EXPECT_EQ(ChildCount(store[root]), 3u);
    EXPECT_TRUE(IsIncomplete(store[root]));
    EXPECT_EQ(c, a + 3) << "the same thread's block goes on";
    EXPECT_EQ(b % SlotArray::kBlock, 0u) << "another thread carves another block";
    EXPECT_EQ(wide % SlotArray::kBlock, 0u) << "more than a block: blocks of their own";
    EXPECT_EQ(NameOf(store[c + 3]), "f3");
    // A name too long for the slot's length (a file system of longer names than Linux's).
    SlotStore other(false);
    SlotCarver three;
    const std::string longName(300, 'x');
    const std::uint32_t lone =
        other.AddSubfolders(three, other.NewRoot("/other"), 0, {"short", longName});
    EXPECT_EQ(NameOf(other[lone]), "short");
    EXPECT_EQ(NameOf(other[lone + 1]), longName);
    EXPECT_EQ(store.Places()[c + 3].parent, a + 1);
    EXPECT_EQ(store.Places()[c + 3].level, 2);
    EXPECT_TRUE(PreorderBefore(store.Places(), b, c)) << "a's subtree before its next sibling's";
    EXPECT_TRUE(PreorderBefore(store.Places(), a, b));
    EXPECT_FALSE(PreorderBefore(store.Places(), wide, b));

    SlotStore::EndBlock(one);
    SlotStore::EndBlock(two);
    const std::vector<std::uint16_t> uses = store.BlockUses(root, {&one, &two});
    ASSERT_EQ(uses.size(), store.ClaimedSlots() / SlotArray::kBlock);
    EXPECT_EQ(uses[root / SlotArray::kBlock], 1u);
    EXPECT_EQ(uses[a / SlotArray::kBlock], 3u + 4u);
    EXPECT_EQ(uses[b / SlotArray::kBlock], 2u);
    EXPECT_EQ(uses[wide / SlotArray::kBlock], SlotArray::kBlock);
    EXPECT_EQ(uses[wide / SlotArray::kBlock + 2], 600u - 2 * SlotArray::kBlock);
}

TEST(SlotStore, WhatDoesNotFitASlotIsKeptAsideAndStaysExact) {
    using Wide = WideBytes;
    const struct {
        const char* what;
        ByteTotals totals;
        std::int64_t files;
    } cases[] = {
        {"fits", {1000, 1000 + 3096}, 12},
        {"bytes past 64 bits", {Wide{1} << 65, (Wide{1} << 65) + 4096}, 1},
        {"rounding past 16 bits, files past 8", {1, 1 + 70000}, 300},
        {"rounding past 32 bits", {1, Wide{1} << 40}, 70000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlotStore store(false);
        SlotCarver carver;
        const std::uint32_t root = store.NewRoot("/r");
        SlotStore::StoreTotals(carver, store[root], root, c.totals);
        SlotStore::StoreFiles(carver, store[root], root, c.files);
        store.AdoptAside(carver);
        ByteTotals kept = store.TotalsOf(store[root], root);
        EXPECT_EQ(kept.bytes, c.totals.bytes);
        EXPECT_EQ(kept.allocBytes, c.totals.allocBytes);
        EXPECT_EQ(store.FilesOf(store[root], root), c.files);
        // What the final pass adds (chunks, linked files) may carry a slot past what it holds.
        store.AddTotals(root, {Wide{1} << 64, Wide{1} << 64});
        store.AddFiles(root, 65535);
        kept = store.TotalsOf(store[root], root);
        EXPECT_EQ(kept.bytes, c.totals.bytes + (Wide{1} << 64));
        EXPECT_EQ(kept.allocBytes, c.totals.allocBytes + (Wide{1} << 64));
        EXPECT_EQ(store.FilesOf(store[root], root), c.files + 65535);
    }
}

}  // namespace
}  // namespace tamrisk
