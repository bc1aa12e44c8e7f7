// A scan on a thread of its own, as the window, the report tool and the benchmarks start it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/FakeFileSystem.h"
#include "scan/ScanJob.h"
#include "scan/ScanTestSupport.h"
#include "support/Capabilities.h"

namespace tamrisk {
namespace {

TEST(ScanJob, RunsOnItsOwnThreadAndHandsOverTheResult) {
    FakeFileSystem fs;
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "x", 10);
    fs.AddFolder(a, "deep");
    fs.AddFolder(fs.Root(), "b");
    fs.AddFile(fs.Root(), "own", 5);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        ScanJob job;
        ScanRequest request;
        request.folder = "/fake";
        request.fileSystem = &fs;
        request.threads = threads;
        request.options.largestFiles = 1;
        ASSERT_TRUE(job.Start(request));
        EXPECT_TRUE(job.Running());
        EXPECT_FALSE(job.Start(request)) << "one scan at a time";
        while (!job.WaitFor(1000)) {
        }
        EXPECT_EQ(g_bScanning.load(), 0);
        std::vector<LiveItem> live = job.TakeLiveItems();
        ASSERT_EQ(live.size(), 3u);
        EXPECT_EQ(live[0].level, 0);
        EXPECT_EQ(live[0].name, "/fake");
        EXPECT_EQ(live[0].image, kDriveFixed);
        EXPECT_EQ(live[1].name, "a");
        EXPECT_EQ(live[2].name, "b");
        ScanCounts counts = job.Counts();
        EXPECT_EQ(counts.folders, 4);
        EXPECT_EQ(counts.files, 2);
        EXPECT_EQ(counts.bytes, 15u);
        TreeCtrl tree;
        ScanResult result = job.TakeResult(&tree);
        EXPECT_FALSE(job.Running());
        ASSERT_EQ(result.m_folders.size(), 4u);
        EXPECT_EQ(result.m_folders[0].dSize, 15);
        EXPECT_EQ(tree.GetCount(), 4u);
        ASSERT_EQ(result.largestFiles.size(), 1u);
        EXPECT_EQ(result.largestFiles[0].name, "x");
        // Free for the next one.
        ASSERT_TRUE(job.Start(request));
        job.WaitFor(10000);
        EXPECT_EQ(job.TakeResult(nullptr).m_folders.size(), 4u);
    }
}

TEST(ScanJob, CancelAndTheEndOfTheJobStopTheWalk) {
    FakeFileSystem fs;
    for (int i = 0; i < 50; ++i) {
        fs.AddFolder(fs.Root(), "d" + std::to_string(i));
    }
    // The walk waits at its first sub-folder until the test has cancelled.
    std::mutex mutex;
    std::condition_variable wake;
    bool arrived = false;
    bool release = false;
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node != fs.Root()) {
            std::unique_lock lock(mutex);
            if (!arrived) {
                arrived = true;
                wake.notify_all();
                wake.wait(lock, [&] { return release; });
            }
        }
    });
    ScanRequest request;
    request.folder = "/fake";
    request.fileSystem = &fs;
    request.threads = 1;
    {
        ScanJob job;
        ASSERT_TRUE(job.Start(request));
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return arrived; });
        }
        job.Cancel();
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        wake.notify_all();
        ASSERT_TRUE(job.WaitFor(10000));
        ScanResult result = job.TakeResult(nullptr);
        EXPECT_TRUE(result.cancelled);
        EXPECT_LT(result.m_folders.size(), 51u);
    }
    {
        ScanJob left;  // destroyed while it may run: cancelled and waited for
        request.threads = 4;
        ASSERT_TRUE(left.Start(request));
    }
    EXPECT_EQ(g_bScanning.load(), 0);
}

// A walk step can fail beyond the walk's own handling (its slot store is full, memory cannot be
// had): on whichever of the walk's threads that happens, the scan ends as a failed scan with the
// reason, no half result, and every descriptor closed.
TEST(ScanJob, AnErrorInTheWalkEndsItAsAFailedScan) {
    FakeFileSystem fs;
    FakeFileSystem::NodeId failing = -1;
    for (int i = 0; i < 40; ++i) {
        auto d = fs.AddFolder(fs.Root(), "d" + std::to_string(i));
        for (int k = 0; k < 3; ++k) {
            auto below = fs.AddFolder(d, "e" + std::to_string(k));
            if (i == 30 && k == 1) {
                failing = below;
            }
        }
    }
    fs.SetOnReadPage([&](FakeFileSystem::NodeId node, int n) {
        if (node == failing && n == 0) {
            throw std::length_error("too many folders for one scan");
        }
    });
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ScanRequest request;
        request.folder = "/fake";
        request.fileSystem = &fs;
        request.threads = threads;
        ScanJob job;
        ASSERT_TRUE(job.Start(request));
        ASSERT_TRUE(job.WaitFor(10000));
        TreeCtrl tree;
        ScanResult result = job.TakeResult(&tree);
        EXPECT_EQ(result.error, "too many folders for one scan");
        EXPECT_FALSE(result.cancelled);
        EXPECT_TRUE(result.m_folders.empty()) << "no half result";
        EXPECT_EQ(tree.GetCount(), 0u);
        EXPECT_EQ(g_bScanning.load(), 0);
        EXPECT_EQ(fs.OpenHandles(), 0);
    }
}

TEST(ScanJob, NoThreadNoScanAndTheCallersThreadStillCan) {
    FakeFileSystem fs;
    fs.AddFolder(fs.Root(), "a");
    ScanRequest request;
    request.folder = "/fake";
    request.fileSystem = &fs;
    ScanJob job;
    std::string why;
    {
        testing::ThreadCreationRefused refused;
        if (!refused.Ok()) {
            GTEST_SKIP() << "cannot make the kernel refuse threads (needs root)";
        }
        EXPECT_FALSE(job.Start(request, &why));
        EXPECT_FALSE(job.Running());
        job.Run(request);  // here, with the walk's own threads refused too
    }
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(job.Ended());
    EXPECT_EQ(job.TakeResult(nullptr).m_folders.size(), 2u);
}

}  // namespace
}  // namespace tamrisk
