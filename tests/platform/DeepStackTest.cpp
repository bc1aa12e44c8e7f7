// Calls on a stack of their own: a recursion far deeper than the calling thread's stack, calls
// nested inside one another, and an exception carried back.

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <stdexcept>

#include "platform/DeepStack.h"

namespace tamrisk {
namespace {

// Each level keeps 4 KiB on the stack, so `levels` levels need levels * 4 KiB of it.
__attribute__((noinline)) int Recurse(int levels) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(levels);
    frame[sizeof(frame) - 1] = 1;
    if (levels == 0) {
        return frame[sizeof(frame) - 1];
    }
    return Recurse(levels - 1) + frame[sizeof(frame) - 1];
}

// Runs `f` on a thread whose own stack is only `bytes` large.
void OnSmallThread(std::size_t bytes, const std::function<void()>& f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(DeepStack, HoldsARecursionFarDeeperThanTheThreadsStack) {
    // 8,000 levels of 4 KiB: 32 MiB, on a thread of 256 KiB.
    int result = 0;
    bool ran = false;
    OnSmallThread(256 * 1024, [&] {
        DeepStack stack(64u << 20);
        ASSERT_TRUE(stack.Ok());
        EXPECT_GE(stack.Size(), 64u << 20);
        stack.Run([&] { result = Recurse(8000); });
        // Used again: each call starts from the top of the stack.
        stack.Run([&] { result += Recurse(8000); });
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 2 * 8001);
}

TEST(DeepStack, NestedCallsRunInPlaceAndExceptionsComeBack) {
    DeepStack stack(1u << 20);
    ASSERT_TRUE(stack.Ok());
    std::vector<int> order;
    EXPECT_FALSE(stack.Running());
    stack.Run([&] {
        EXPECT_TRUE(stack.Running());
        order.push_back(1);
        stack.Run([&] { order.push_back(2); });  // already on it: called directly
        order.push_back(3);
    });
    EXPECT_FALSE(stack.Running());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    EXPECT_THROW(stack.Run([] { throw std::runtime_error("inside"); }), std::runtime_error);
    EXPECT_FALSE(stack.Running());
    int after = 0;
    stack.Run([&] { after = 7; });
    EXPECT_EQ(after, 7) << "usable after an exception";
}

}  // namespace
}  // namespace tamrisk
