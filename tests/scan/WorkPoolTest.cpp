// The parallel walk's sharing of work: every task done once, whichever thread does it, and every
// thread told when the walk is over, also one that sleeps.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "scan/WorkPool.h"

namespace tamrisk {
namespace {

struct Chunk {
    int task;
};
using IntPool = WorkPool<int, Chunk>;

// Runs `body` on a thread of its own and fails the whole run when it has not ended in time: a
// pool that loses track of its threads would otherwise hang the test.
template <typename Body>
void WithinSeconds(int seconds, Body body) {
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "the threads did not end within " << seconds << " s";
        std::abort();
    }
    runner.join();
}

TEST(TaskStack, TheOwnerTakesTheNewestAndOthersTheOldest) {
    TaskStack<int> stack;
    for (int i = 0; i < 200; ++i) {
        stack.push(i);
    }
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(stack.popFront(), i);  // past 64 the front is compacted away
    }
    EXPECT_EQ(stack.pop(), 199);
    stack.push(500);
    EXPECT_EQ(stack.size(), 100u);
    EXPECT_EQ(stack.popFront(), 100);
    EXPECT_EQ(stack.pop(), 500);
    while (stack.size() > 1) {
        stack.pop();
    }
    EXPECT_EQ(stack.pop(), 101);
    EXPECT_TRUE(stack.empty());
}

// A tree of tasks: task n has three children up to kTasks; every 50th also makes a chunk.
constexpr int kTasks = 20000;

TEST(WorkPool, EveryTaskAndChunkIsDoneOnceAndEveryThreadLearnsTheEnd) {
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> done(kTasks);
        std::vector<std::atomic<int>> chunks(kTasks);
        std::atomic<int> ended{0};
        WithinSeconds(60, [&] {
            IntPool pool(0);
            auto work = [&] {
                TaskStack<int> local;
                for (;;) {
                    std::unique_ptr<Chunk> chunk;
                    if (local.empty() && !pool.Take(local, chunk)) {
                        break;
                    }
                    if (chunk) {
                        chunks[static_cast<std::size_t>(chunk->task)].fetch_add(1);
                    } else {
                        const int t = local.pop();
                        done[static_cast<std::size_t>(t)].fetch_add(1);
                        for (int c = 3 * t + 1; c <= 3 * t + 3 && c < kTasks; ++c) {
                            local.push(c);
                        }
                        if (t % 50 == 0) {
                            pool.Share(std::make_unique<Chunk>(Chunk{t}));
                        }
                    }
                    pool.ShareIfWanted(local);
                }
                ended.fetch_add(1);
            };
            std::vector<std::thread> others;
            for (int i = 1; i < threads; ++i) {
                pool.AddThread();
                others.emplace_back(work);
            }
            work();
            for (auto& t : others) {
                t.join();
            }
        });
        EXPECT_EQ(ended.load(), threads);
        for (int t = 0; t < kTasks; ++t) {
            ASSERT_EQ(done[static_cast<std::size_t>(t)].load(), 1) << t;
            ASSERT_EQ(chunks[static_cast<std::size_t>(t)].load(), t % 50 == 0 ? 1 : 0) << t;
        }
    }
}

TEST(WorkPool, AThreadAsleepIsWokenByWorkSharedLater) {
    std::atomic<int> takenByOther{0};
    WithinSeconds(30, [&] {
        IntPool pool(0);
        TaskStack<int> mine;
        std::unique_ptr<Chunk> chunk;
        ASSERT_TRUE(pool.Take(mine, chunk));  // the first task, before the other thread starts
        pool.AddThread();
        std::thread other([&] {
            TaskStack<int> local;
            std::unique_ptr<Chunk> none;
            while (!local.empty() || pool.Take(local, none)) {
                local.pop();
                takenByOther.fetch_add(1);
            }
        });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pool.Wanted() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(pool.Wanted()) << "the other thread waits";
        // Long past its spin: it sleeps by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mine.pop();
        for (int t = 1; t <= 4; ++t) {
            mine.push(t);
        }
        pool.ShareIfWanted(mine);
        // (Whether it waits again by now is its own pace: it may have done its share already.)
        EXPECT_EQ(mine.size(), 2u) << "an even share for the one that waits";
        while (takenByOther.load() < 2 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::yield();  // else this thread could take its share back
        }
        while (!mine.empty() || pool.Take(mine, chunk)) {
            mine.pop();
        }
        other.join();
    });
    EXPECT_EQ(takenByOther.load(), 2);
}

TEST(WorkPool, NothingIsSharedWhenNoThreadWaits) {
    IntPool pool(0);
    TaskStack<int> local;
    std::unique_ptr<Chunk> chunk;
    ASSERT_TRUE(pool.Take(local, chunk));
    for (int t = 1; t <= 10; ++t) {
        local.push(t);
    }
    pool.ShareIfWanted(local);
    EXPECT_EQ(local.size(), 11u);
    EXPECT_FALSE(pool.Wanted());
}

}  // namespace
}  // namespace tamrisk
