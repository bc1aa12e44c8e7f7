// The pool the walks keep folder names in: views that never move, a NUL for the system calls, long
// names apart, pools handed over whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/StringPool.h"

namespace tamrisk {
namespace {

// These tests compare the addresses of the returned views as well as their text, which pins down
// how the pool lays texts end to end in a block. Views are read again after later stores and after
// their pool has been adopted by another, but not after Clear.
TEST(StringPool, StoredTextsStayWhereTheyAreAcrossBlocks) {
    StringPool pool;
    std::vector<std::string_view> views;
    for (int i = 0; i < 50000; ++i) {  // some hundreds of KiB: many blocks
        views.push_back(pool.Store("name-" + std::to_string(i)));
    }
    // Read only after the last store, so a block moved by growth would show up here.
    for (int i = 0; i < 50000; ++i) {
        ASSERT_EQ(views[static_cast<std::size_t>(i)], "name-" + std::to_string(i));
    }
    // The texts take 250,000 bytes for "name-" and 238,890 for the digits, 488,890 in all, above
    // this floor of 450,000.
    EXPECT_GE(pool.MemoryUsage(), 50000u * 9);
    EXPECT_TRUE(pool.Store("").empty());
}

TEST(StringPool, ATerminatedTextHasItsNulOutsideTheView) {
    StringPool pool;
    std::string_view a = pool.StoreTerminated("abc");
    std::string_view empty = pool.StoreTerminated("");
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(a.data()[3], '\0');
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.data()[0], '\0');
    // Three letters and the NUL take four bytes, so the next text starts at offset 4.
    EXPECT_EQ(empty.data(), a.data() + 4) << "one after the other in the block";
}

TEST(StringPool, ALongTextThatDoesNotFitGetsABlockOfItsOwnAndTheCurrentOneGoesOn) {
    StringPool pool;
    std::string_view a = pool.Store("a");  // the pool's first block
    const std::string first(40000, 'y');   // leaves less than a second one in it
    std::string_view before = pool.Store(first);
    EXPECT_EQ(before.data(), a.data() + 1);
    const std::string longText(40000, 'x');
    // The block already holds 40,001 bytes and lacks room for 40,000 more. "b" must still land at
    // offset 40,001, right behind the first long text.
    std::string_view longView = pool.Store(longText);
    std::string_view after = pool.Store("b");
    EXPECT_EQ(before, first);
    EXPECT_EQ(longView, longText);
    EXPECT_EQ(after.data(), before.data() + first.size()) << "the current block's tail is used";
}

TEST(StringPool, AnAdoptedPoolsTextsOutliveIt) {
    StringPool pool;
    std::string_view own = pool.Store("own");
    std::vector<std::string_view> views;
    std::size_t otherBytes = 0;
    {
        StringPool other;
        for (int i = 0; i < 20000; ++i) {
            views.push_back(other.Store("other-" + std::to_string(i)));
        }
        otherBytes = other.MemoryUsage();
        // Taken before the adoption, which adds the other pool's bytes to this count.
        const std::size_t ownBytes = pool.MemoryUsage();
        pool.Adopt(std::move(other));
        EXPECT_EQ(pool.MemoryUsage(), ownBytes + otherBytes);
        EXPECT_EQ(other.MemoryUsage(), 0u);
    }
    // The other pool is destroyed by now, so these views hold only if its blocks changed owner.
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(views[static_cast<std::size_t>(i)], "other-" + std::to_string(i));
    }
    EXPECT_EQ(own, "own");
    std::string_view more = pool.Store("more");
    EXPECT_EQ(more.data(), own.data() + 3) << "the pool goes on in its own block";
    pool.Clear();
    EXPECT_EQ(pool.MemoryUsage(), 0u);
}

}  // namespace
}  // namespace tamrisk
