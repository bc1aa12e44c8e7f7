// Values handed to the disposal are destroyed on its thread, and none is left when it goes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/BackgroundDisposal.h"

namespace tamrisk {
namespace {

// Notes the thread that destroys it; slow to destroy, as a large result is.
struct Noted {
    std::atomic<int>* destroyed;
    std::thread::id* where;
    Noted(std::atomic<int>* d, std::thread::id* w) : destroyed(d), where(w) {}
    Noted(Noted&& other) noexcept : destroyed(other.destroyed), where(other.where) {
        other.destroyed = nullptr;
    }
    ~Noted() {
        if (destroyed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            *where = std::this_thread::get_id();
            destroyed->fetch_add(1);
        }
    }
};

TEST(BackgroundDisposal, FreesOnItsOwnThreadAndLeavesNothingBehind) {
    std::atomic<int> destroyed{0};
    std::vector<std::thread::id> where(20);
    {
        BackgroundDisposal disposal;
        for (int i = 0; i < 10; ++i) {
            disposal.Dispose(Noted(&destroyed, &where[static_cast<std::size_t>(i)]));
        }
        disposal.Drain();
        EXPECT_EQ(destroyed.load(), 10);
        for (int i = 0; i < 10; ++i) {
            EXPECT_NE(where[static_cast<std::size_t>(i)], std::this_thread::get_id()) << i;
        }
        // What is still queued when the disposal goes is freed before it has gone.
        for (int i = 10; i < 20; ++i) {
            disposal.Dispose(Noted(&destroyed, &where[static_cast<std::size_t>(i)]));
        }
    }
    EXPECT_EQ(destroyed.load(), 20);
}

}  // namespace
}  // namespace tamrisk
