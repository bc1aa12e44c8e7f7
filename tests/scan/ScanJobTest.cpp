// A scan on a thread of its own, as the window, the report tool and the benchmarks start it.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FakeFileSystem.h"
#include "scan/ScanJob.h"
#include "scan/ScanTestSupport.h"
#include "support/Capabilities.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

// Starts scans through ScanJob, waits for them and checks what it hands over: live items, counts,
// folder records and a filled tree. A test calls Start or Run, waits with WaitFor where a thread
// was started, then calls TakeResult, which ends the job's hold on the scan. The fake file
// system's hooks run inside the walk, so a test can hold it at a chosen folder or make it throw
// there. Other tests build a reference result and compare, or refuse new threads. Several also
// check that the shared flag g_bScanning is back at 0 afterwards.
TEST(ScanJob, RunsOnItsOwnThreadAndHandsOverTheResult) {
    FakeFileSystem fs;
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "x", 10);
    fs.AddFolder(a, "deep");
    fs.AddFolder(fs.Root(), "b");
    fs.AddFile(fs.Root(), "own", 5);
    // The same tree goes through a one-thread and a three-thread walk, and both must meet the same
    // figures, so nothing below may depend on which thread read a folder.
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
        // WaitFor returns false when its time runs out, so the loop goes on until the walk has
        // ended, however slow the machine is.
        while (!job.WaitFor(1000)) {
        }
        EXPECT_EQ(g_bScanning.load(), 0);
        std::vector<LiveItem> live = job.TakeLiveItems();
        // The live items are the scanned folder and its first level: the root, a and b make 3,
        // while deep, one level further down, is left out.
        ASSERT_EQ(live.size(), 3u);
        EXPECT_EQ(live[0].level, 0);
        EXPECT_EQ(live[0].name, "/fake");
        EXPECT_EQ(live[0].image, kDriveFixed);
        EXPECT_EQ(live[1].name, "a");
        EXPECT_EQ(live[2].name, "b");
        ScanCounts counts = job.Counts();
        // These counts include the scanned folder itself: root, a, deep and b give 4. The bytes
        // are x with 10 and own with 5, so 15.
        EXPECT_EQ(counts.folders, 4);
        EXPECT_EQ(counts.files, 2);
        EXPECT_EQ(counts.bytes, 15u);
        TreeCtrl tree;
        ScanResult result = job.TakeResult(&tree);
        EXPECT_FALSE(job.Running());
        ASSERT_EQ(result.m_folders.size(), 4u);
        EXPECT_EQ(result.m_folders[0].dSize, 15);
        EXPECT_EQ(tree.GetCount(), 4u);
        // With largestFiles at 1 there is one place, and x with 10 bytes takes it from own with 5.
        ASSERT_EQ(result.largestFiles.size(), 1u);
        EXPECT_EQ(result.largestFiles[0].name, "x");
        // Free for the next one.
        ASSERT_TRUE(job.Start(request));
        job.WaitFor(10000);
        EXPECT_EQ(job.TakeResult(nullptr).m_folders.size(), 4u);
    }
}

// Each folder's path below the scanned one, with its sub-folders' names as its tree lists them.
std::map<std::string, std::vector<std::string>> Levels(const ScanResult& result,
                                                       const TreeCtrl& tree) {
    // Keyed by path, so two scans compare equal whatever order their folder records are in; what
    // counts is the order of the names within one folder.
    std::map<std::string, std::vector<std::string>> levels;
    for (std::size_t i = 0; i < result.m_folders.size(); ++i) {
        // The lookup makes an entry even for a folder without sub-folders, so a folder missing
        // from one of two scans shows up as a difference.
        std::vector<std::string>& names = levels[result.m_folders.PathOf(i)];
        const TreeItem item = result.m_folders[i].hItem;
        for (int row = 0; row < tree.GetChildCount(item); ++row) {
            names.emplace_back(tree.GetItemText(tree.GetChildAt(item, row)));
        }
    }
    return levels;
}

TEST(ScanJob, TheWalksThreadOrdersTheLevelsAsAskedBeforeTheResultIsTaken) {
    testing::TempTree t;
    // Ties in the exact size (b, c), in the clusters only (a, d), in the newest time (b, Z);
    // names whose bytes order otherwise than letters do.
    const std::vector<std::tuple<std::string, std::uint64_t, int>> files = {
        {"r/b/x", 5000, 300},         {"r/c/x", 5000, 100},
        {"r/a/x", 100, 200},          {"r/d/x", 1, 400},
        {"r/Z/x", 70000, 300},        {"r/\xc3\xa9t\xc3\xa9/x", 3, 50},
        {"r/b/q/x", 10, 20},          {"r/b/p/x", 10, 30},
        {"r/b/long name 1/x", 9, 10}, {"r/b/long name 0/x", 4097, 10}};
    for (const auto& [path, size, time] : files) {
        t.File(path, size);
        // Set after the file is written, since writing would move its time again. Whole seconds in
        // the past keep the order of the times independent of how fast the test creates the files.
        std::filesystem::last_write_time(
            t.Path(path), std::chrono::file_clock::from_sys(
                              std::chrono::sys_seconds(std::chrono::seconds(1000000 + time))));
    }
    // Every call uses a new job on the same unchanged tree, so two scans differ in the requested
    // order alone.
    auto scan = [&](LevelOrder order, TreeCtrl* tree) {
        ScanJob job;
        ScanRequest request;
        request.folder = t.Path("r");
        request.threads = 3;
        request.levelOrder = order;
        EXPECT_TRUE(job.Start(request));
        while (!job.WaitFor(1000)) {
        }
        return job.TakeResult(tree);
    };
    TreeCtrl listedTree;
    const ScanResult listed = scan(LevelOrder::kNone, &listedTree);
    EXPECT_EQ(listed.levelsOrdered, LevelOrder::kNone);
    // The reference: the folders as the walk listed them, put in order by a stable sort.
    struct Case {
        LevelOrder order;
        // The lambdas below capture nothing, which lets them convert to this plain function
        // pointer. Names go upwards; sizes and times go downwards, with the largest or newest
        // first.
        bool (*before)(const FolderInfo& a, const FolderInfo& b);
    };
    const Case cases[] = {
        {LevelOrder::kByName,
         [](const FolderInfo& a, const FolderInfo& b) { return a.strName < b.strName; }},
        {LevelOrder::kBySize,
         [](const FolderInfo& a, const FolderInfo& b) { return a.dSize > b.dSize; }},
        {LevelOrder::kByAllocSize,
         [](const FolderInfo& a, const FolderInfo& b) { return a.dAllocSize > b.dAllocSize; }},
        {LevelOrder::kByNewest,
         [](const FolderInfo& a, const FolderInfo& b) { return a.nNewest > b.nNewest; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order));
        std::map<std::string, std::vector<std::string>> expected;
        for (std::size_t i = 0; i < listed.m_folders.size(); ++i) {
            std::vector<const FolderInfo*> children;
            for (std::size_t k = 0; k < listed.m_folders.size(); ++k) {
                // nParent is the parent's index in m_folders, so one pass over all records finds
                // the children of folder i. This is quadratic, which does not matter for the 11
                // folders here.
                if (listed.m_folders[k].nParent == static_cast<std::int32_t>(i)) {
                    children.push_back(&listed.m_folders[k]);
                }
            }
            // As listed: the order of the rows of the tree that was not ordered.
            std::sort(children.begin(), children.end(),
                      [&](const FolderInfo* a, const FolderInfo* b) {
                          return listedTree.GetItemRow(a->hItem) < listedTree.GetItemRow(b->hItem);
                      });
            // The stable sort settles ties by listing order: p and q, both 10 bytes, stay as the
            // directory gave them. The walk has to follow the same rule to match, so an unstable
            // sort there would fail this test.
            std::stable_sort(
                children.begin(), children.end(),
                [&](const FolderInfo* a, const FolderInfo* b) { return c.before(*a, *b); });
            std::vector<std::string>& names = expected[listed.m_folders.PathOf(i)];
            for (const FolderInfo* f : children) {
                names.emplace_back(f->strName);
            }
        }
        TreeCtrl tree;
        const ScanResult ordered = scan(c.order, &tree);
        EXPECT_EQ(ordered.levelsOrdered, c.order);
        EXPECT_EQ(Levels(ordered, tree), expected);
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
    // This hook is called from the walk. It lets the root open and holds the first sub-folder.
    // Because arrived stays true, later opens pass straight through, also in the second half of
    // the test, where nobody would wake a waiting walk.
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node != fs.Root()) {
            std::unique_lock lock(mutex);
            if (!arrived) {
                arrived = true;
                wake.notify_all();
                // Waiting gives up the mutex, without which the test could not lock it to set
                // release.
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
            // Once arrived is seen, the walk is known to be inside its first sub-folder, so the
            // cancel lands in the middle of a scan and not before or after it.
            wake.wait(lock, [&] { return arrived; });
        }
        // Cancel has to come before release: the other way round, the walk could finish all 50
        // folders first and the result would not be a cancelled one.
        job.Cancel();
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        wake.notify_all();
        ASSERT_TRUE(job.WaitFor(10000));
        ScanResult result = job.TakeResult(nullptr);
        EXPECT_TRUE(result.cancelled);
        // A complete scan would hold 51 records, the root and its 50 sub-folders.
        EXPECT_LT(result.m_folders.size(), 51u);
    }
    {
        ScanJob left;  // destroyed while it may run: cancelled and waited for
        request.threads = 4;
        ASSERT_TRUE(left.Start(request));
    }
    // The flag is read after left's destructor has returned, so a walk still running then would
    // show here.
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
            // The failing folder is d30/e1, well into a tree of 161 folders, so many others can
            // already have been read when the error comes and their records have to be dropped.
            if (i == 30 && k == 1) {
                failing = below;
            }
        }
    }
    fs.SetOnReadPage([&](FakeFileSystem::NodeId node, int n) {
        if (node == failing && n == 0) {
            // The exception passes through the walk on whichever thread reads this page. One that
            // left a thread's function uncaught would end the whole program through
            // std::terminate.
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
        // The text of the exception arrives unchanged as the reason of the failed scan.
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
        // The refusal is tied to this block, so both Start and Run below happen under it and the
        // checks after the block do not.
        testing::ThreadCreationRefused refused;
        if (!refused.Ok()) {
            GTEST_SKIP() << "cannot make the kernel refuse threads (needs root)";
        }
        // A refused thread is reported by the return value and a reason in why, not by an
        // exception. The job stays not running, which leaves it free for Run.
        EXPECT_FALSE(job.Start(request, &why));
        EXPECT_FALSE(job.Running());
        job.Run(request);  // here, with the walk's own threads refused too
    }
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(job.Ended());
    // The scan made on the calling thread is complete: the root and a.
    EXPECT_EQ(job.TakeResult(nullptr).m_folders.size(), 2u);
}

}  // namespace
}  // namespace tamrisk
