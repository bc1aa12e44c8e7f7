// How many threads a scan walks with, whoever asks: the options page, the settings, the report
// tool, a caller of the walk.

#include <dirent.h>
#include <sys/resource.h>

#include <chrono>
#include <climits>
#include <thread>

#include "platform/FakeFileSystem.h"
#include "scan/ScanTestSupport.h"
#include "scan/ScanThreads.h"

namespace tamrisk {
namespace {

// The threads of this process.
int ThreadsNow() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            n += e->d_name[0] != '.';
        }
        closedir(d);
    }
    return n;
}

TEST(ScanThreads, ARequestedCountIsKeptWithinWhatAWalkCanUse) {
    const int cores = DefaultScanThreads();
    const int most = MostScanThreads();
    EXPECT_GE(most, cores) << "one per core is always allowed";
    EXPECT_LE(most, 4 * cores);
    const struct {
        int requested;
        int kept;
        int run;
    } cases[] = {
        {0, 0, cores},         {-3, 0, cores},         {1, 1, 1},
        {most, most, most},    {most + 1, most, most}, {100000, most, most},
        {INT_MAX, most, most},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClampScanThreads(c.requested), c.kept) << c.requested;
        EXPECT_EQ(ScanThreadsToRun(c.requested), c.run) << c.requested;
    }
}

TEST(ScanThreads, FewDescriptorsMeanFewerThreads) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 24;  // three threads' worth
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    const int most = MostScanThreads();
    const int clamped = ClampScanThreads(100);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(most, std::min(3, 4 * DefaultScanThreads()));
    EXPECT_EQ(clamped, most);
}

TEST(ScanThreads, AWalkAskedForHundredsOfThreadsRunsNoMoreThanItCanUse) {
    // The walk's threads are made while the first of them reads the root: that one waits there
    // until their number stops growing.
    FakeFileSystem fs;
    for (int i = 0; i < 30; ++i) {
        fs.AddFolder(fs.AddFolder(fs.Root(), "d" + std::to_string(i)), "e");
    }
    const int before = ThreadsNow();
    int during = 0;
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node != fs.Root()) {
            return;
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int still = 0; still < 10 && std::chrono::steady_clock::now() < limit;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const int now = ThreadsNow();
            still = now == during ? still + 1 : 0;
            during = now;
        }
    });
    auto run = testing::RunScan("/fake", 500, &fs);
    EXPECT_EQ(run->result.m_folders.size(), 61u);
    EXPECT_GT(during, before);
    EXPECT_LE(during - before, MostScanThreads() - 1) << "the walk's threads besides this one";
}

}  // namespace
}  // namespace tamrisk
