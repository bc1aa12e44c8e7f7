// The walk over real temporary trees, with both the one-thread and the parallel walk.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "scan/ScanTestSupport.h"
#include "support/Capabilities.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ExpectModelInvariants;
using testing::ExpectSameResult;
using testing::FindByName;
using testing::RunScan;
using testing::TempTree;

// Scans real temporary trees and checks the result against sizes worked out by hand, against a
// one-thread reference, or against limits such as path length, descriptors, permissions and
// mounts. The parameter is the thread count given to RunScan, whose return value keeps the result,
// the filled tree and the progress sink together for the checks. State that belongs to the process
// or the kernel, such as limits, mounts and capabilities, is changed after the tree has been built
// and before the scan, as building it needs the ordinary conditions. The last tests refuse threads
// to the walk and cancel it at varying moments.
class ScanRealTree : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Walks, ScanRealTree, ::testing::Values(1, 4), testing::WalkName);

TEST_P(ScanRealTree, TotalsAndCountsOfAHandComputedTree) {
    TempTree t;
    t.File("empty", 0);
    t.File("f4096", 4096);
    t.File("f4097", 4097);
    t.File(".hidden", 1);
    t.Folder("sub/.hiddendir");
    // 5 GiB does not fit in 32 bits, so a size cut short anywhere on its way into the totals would
    // show.
    t.File("sub/sparse5g", 5ull << 30, true);
    // Only the exact names . and .. are the directory's own entries; a name that merely begins
    // with two dots is an ordinary file and has to be counted.
    t.File("sub/..dots", 10);
    t.File("sub/.hiddendir/x", 100);
    t.Folder("emptydir");

    auto run = RunScan(t.Root(), GetParam());
    if (run->result.m_nBytesPerCluster != 4096) {
        GTEST_SKIP() << "the temporary folder's file system has " << run->result.m_nBytesPerCluster
                     << "-byte clusters; the expected figures assume 4096";
    }
    const FolderArray& f = run->result.m_folders;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].strName, t.Root());
    // Whole numbers up to 2^53 are exact in a double, so these sums can be compared for equality.
    const double kSparse = 5.0 * 1024 * 1024 * 1024;
    const FolderInfo* sub = FindByName(f, "sub");
    const FolderInfo* hidden = FindByName(f, ".hiddendir");
    const FolderInfo* empty = FindByName(f, "emptydir");
    ASSERT_TRUE(sub && hidden && empty);
    EXPECT_EQ(hidden->dSize, 100);
    EXPECT_EQ(hidden->dAllocSize, 4096);
    EXPECT_EQ(sub->dSize, kSparse + 10 + 100);
    // Allocated size is the size rounded up to clusters. 5 GiB is exactly 1310720 clusters and
    // gains nothing, while ..dots with 10 bytes and x with 100 take 4096 each.
    EXPECT_EQ(sub->dAllocSize, kSparse + 4096 + 4096);
    EXPECT_EQ(empty->dSize, 0);
    EXPECT_EQ(empty->dAllocSize, 0);
    EXPECT_EQ(f[0].dSize, 0 + 4096 + 4097 + 1 + kSparse + 10 + 100);
    // In the root, f4097 needs two clusters and so 8192 bytes, .hidden takes 4096 for its single
    // byte, and the empty file takes none.
    EXPECT_EQ(f[0].dAllocSize, 4096 + 4096 + 8192 + 4096 + kSparse + 4096 + 4096);
    EXPECT_EQ(run->result.m_nFiles, 7);
    // m_nFolders leaves out the scanned folder, so it is one less than the number of records.
    EXPECT_EQ(run->result.m_nFolders, 3);
    EXPECT_EQ(run->tree.GetItemImage(f[0].hItem), 0) << "a folder, not a drive";
    EXPECT_TRUE(run->tree.IsExpanded(f[0].hItem)) << "the first level was made visible";
    EXPECT_FALSE(run->tree.IsExpanded(sub->hItem)) << "deeper levels stay collapsed";
    EXPECT_TRUE(run->result.unreadable.empty());
    ExpectModelInvariants(*run);
}

// A random tree of a few hundred folders, made deterministically.
void MakeRandomTree(const TempTree& t, unsigned seed, int folders) {
    std::mt19937 rng(seed);
    std::vector<std::string> paths{""};
    for (int i = 0; i < folders; ++i) {
        // Drawing the parent from all folders so far mixes deep and wide branches. The number in
        // the name keeps siblings distinct.
        const std::string& parent = paths[rng() % paths.size()];
        std::string path = parent + (parent.empty() ? "" : "/") + "d" + std::to_string(i);
        t.Folder(path);
        paths.push_back(path);
    }
    for (const std::string& p : paths) {
        int files = static_cast<int>(rng() % 6);
        for (int k = 0; k < files; ++k) {
            // About a third of the files are empty and the others have up to 19999 bytes. The
            // second number is drawn only when the first does not choose an empty file, so
            // changing this line changes the rest of the tree for a given seed.
            std::uint64_t size = rng() % 3 == 0 ? 0 : rng() % 20000;
            t.File((p.empty() ? "" : p + "/") + "f" + std::to_string(k), size);
        }
    }
}

TEST(ScanRealTreeCompare, ParallelWalkLeavesTheOneThreadResult) {
    TempTree t;
    MakeRandomTree(t, 7, 400);
    auto reference = RunScan(t.Root(), 1);
    ExpectModelInvariants(*reference);
    // All 400 folders made, without the scanned one; this makes sure the reference itself is
    // complete before anything is compared with it.
    EXPECT_EQ(reference->result.m_nFolders, 400);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        auto parallel = RunScan(t.Root(), threads);
        ExpectModelInvariants(*parallel);
        ExpectSameResult(*reference, *parallel);
    }
}

TEST_P(ScanRealTree, SymlinksAreEntriesOfTheirOwnSizeAndNeverFollowed) {
    TempTree t;
    t.Folder("a/b");
    t.File("a/b/data", 5000);
    // Followed, this link would lead from a/b back to a and round again without end. The self link
    // and the dangling one could not be resolved at all, so the walk has to examine the link and
    // not its target.
    t.Symlink("a/b/loop", "..");  // a loop back up
    t.Symlink("a/self", "self");  // a link to itself
    t.Symlink("a/dangling", "nowhere/at/all");
    t.Symlink("tofile", "a/b/data");

    auto run = RunScan(t.Root(), GetParam());
    const FolderArray& f = run->result.m_folders;
    EXPECT_EQ(f.size(), 3u) << "the links to folders are not entered";
    EXPECT_EQ(run->result.m_nFiles, 5);
    const double links = 2 + 4 + 14 + 8;  // each link counts its target text's length
    // The targets are "..", "self", "nowhere/at/all" and "a/b/data", which gives 28 bytes and a
    // total of 5028.
    EXPECT_EQ(f[0].dSize, 5000 + links);
    ExpectModelInvariants(*run);
}

TEST_P(ScanRealTree, NamesThatAreNotUtf8AreKeptByteForByte) {
    TempTree t;
    // The bytes ff and fe cannot occur in UTF-8, so any conversion of the name on the way to the
    // record would alter it.
    std::string bad = "bad\xff\xfe name";
    t.Folder(bad);
    t.File(bad + "/\x80x", 3);
    auto run = RunScan(t.Root(), GetParam());
    ASSERT_EQ(run->result.m_folders.size(), 2u);
    EXPECT_EQ(run->result.m_folders[1].strName, bad);
    EXPECT_EQ(run->result.m_folders[1].dSize, 3);
}

// Makes a chain of folders below `base`, each with a leaf beside the next link, relative to open
// descriptors (full paths would pass PATH_MAX).
void MakeChain(const std::string& base, int levels, const std::string& name, bool sideLeaf) {
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < levels; ++i) {
        if (sideLeaf) {
            ASSERT_EQ(mkdirat(fd, "leaf", 0755), 0);
        }
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        // The next folder is opened before the current one is closed, so at most two descriptors
        // are open here however long the chain gets.
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    int file = openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "12345", 5), 5);
    close(file);
    close(fd);
}

TEST_P(ScanRealTree, TreeDeeperThanPathMax) {
    TempTree t;
    const std::string name(60, 'n');
    // One level adds 60 letters and a slash, 61 bytes. With PATH_MAX at 4096 that makes 134 levels
    // and 8174 bytes of path, far more than one call accepts, so the walk has to go down relative
    // to open folders.
    const int levels = 2 * PATH_MAX / 61;
    MakeChain(t.Root(), levels, name, false);
    auto run = RunScan(t.Root(), GetParam());
    const FolderArray& f = run->result.m_folders;
    ASSERT_EQ(f.size(), static_cast<std::size_t>(levels) + 1);
    // In a single chain the last record is the deepest folder, and the root has level 0.
    EXPECT_EQ(f[f.size() - 1].nLevel, levels);
    EXPECT_EQ(f[0].dSize, 5);
    EXPECT_EQ(f[f.size() - 1].dSize, 5);
    EXPECT_TRUE(run->result.unreadable.empty());
}

TEST_P(ScanRealTree, ThousandsOfLevelsUnderASmallDescriptorLimit) {
    TempTree t;
    const int levels = 5000;
    // With a leaf beside every link, a folder on the chain has two sub-folders, so the walk has to
    // come back to a level after going down instead of just following one line.
    MakeChain(t.Root(), levels, "d", true);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without privileges. With 64 descriptors the walk cannot keep one open for each of 5000
    // levels.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    auto run = RunScan(t.Root(), GetParam());
    // Restored before the first check, so that no failing check can leave the small limit to the
    // tests that follow.
    setrlimit(RLIMIT_NOFILE, &saved);
    const FolderArray& f = run->result.m_folders;
    // Two folders for each of the 5000 levels and the root: 10001.
    EXPECT_EQ(f.size(), 2u * levels + 1);
    EXPECT_EQ(run->result.m_nFolders, 2 * levels);
    EXPECT_EQ(f[0].dSize, 5) << "the file at the bottom was reached";
    EXPECT_TRUE(run->result.unreadable.empty());
}

TEST_P(ScanRealTree, FoldersThatCannotBeReadCompletelyAreNamedAndMarked) {
    // No access at all, and a folder that can be listed but not searched (r--): its files cannot
    // be examined, so neither can be taken for complete.
    for (mode_t mode : {mode_t{0}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        TempTree t;
        t.Folder("open");
        t.File("open/a", 10);
        t.Folder("locked/inner");
        t.File("locked/secret", 12345);
        // Done last, as nothing could be created in locked afterwards without special rights.
        ASSERT_EQ(chmod(t.Path("locked").c_str(), mode), 0);

        // Root reads every folder; drop the capabilities that let it, on this thread, before the
        // walk starts its threads.
        testing::DacCapabilitiesDropped dropped;
        // For an ordinary user the mode bits are enough, so the drop has to succeed only when the
        // test runs as root.
        if (geteuid() == 0) {
            ASSERT_TRUE(dropped.Ok()) << "cannot drop CAP_DAC_OVERRIDE as root";
        }
        auto run = RunScan(t.Root(), GetParam());
        const FolderInfo* locked = FindByName(run->result.m_folders, "locked");
        ASSERT_NE(locked, nullptr);
        // The 12345 bytes of secret are missing in both modes. With 0644 the name can be listed,
        // but without search permission its size cannot be asked for.
        EXPECT_EQ(locked->dSize, 0);
        EXPECT_EQ(run->tree.GetItemImage(locked->hItem), kImageIncompleteFolder);
        EXPECT_EQ(run->result.m_folders[0].dSize, 10);
        if (mode == 0) {
            EXPECT_EQ(FindByName(run->result.m_folders, "inner"), nullptr);
            EXPECT_EQ(run->result.unreadable, (std::vector<std::string>{t.Path("locked")}));
        } else {
            // Listed, so its sub-folder is known, but that cannot be opened either.
            const FolderInfo* inner = FindByName(run->result.m_folders, "inner");
            ASSERT_NE(inner, nullptr);
            // The paths are given whole, with the parent before its sub-folder.
            EXPECT_EQ(run->result.unreadable,
                      (std::vector<std::string>{t.Path("locked"), t.Path("locked/inner")}));
        }
        ExpectModelInvariants(*run);
    }
}

TEST_P(ScanRealTree, AnotherFileSystemIsRecordedButNotEntered) {
    TempTree t;
    t.Folder("mnt");
    t.File("here", 7);
    testing::ScopedMount tmpfs(t.Path("mnt"), "size=1m");
    if (!tmpfs.Ok()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(tmpfs.Error());
    }
    // Written after the mount, so the file lies in the tmpfs and not in the folder beneath it.
    int fd = open(t.Path("mnt/inside").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "xxxx", 4), 4);
    close(fd);
    mkdir(t.Path("mnt/sub").c_str(), 0755);

    auto run = RunScan(t.Root(), GetParam());
    // The mount point is scanned a second time as the starting folder; there its own file system
    // is the one to stay on, so its contents are counted.
    auto mountRun = RunScan(t.Path("mnt"), GetParam());

    const FolderInfo* mnt = FindByName(run->result.m_folders, "mnt");
    ASSERT_NE(mnt, nullptr);
    EXPECT_EQ(mnt->dSize, 0);
    EXPECT_EQ(run->result.m_folders.size(), 2u) << "nothing below the mount point";
    EXPECT_EQ(run->result.m_folders[0].dSize, 7);
    // Scanned as a drive of its own, the mount point's root shows the RAM disk image.
    ASSERT_EQ(mountRun->result.m_folders.size(), 2u);
    EXPECT_EQ(mountRun->result.m_folders[0].dSize, 4);
    EXPECT_EQ(mountRun->tree.GetItemImage(mountRun->result.m_folders[0].hItem), 6);
}

TEST_P(ScanRealTree, AFolderBindMountedInsideItselfIsCountedOnce) {
    TempTree t;
    t.Folder("a/b");
    t.File("a/data", 100);
    // After this a/b is the same folder as its parent a, with the same device and inode. Entering
    // it would count a/data a second time and give 200 bytes.
    testing::ScopedMount bind(testing::ScopedMount::Bind{}, t.Path("a"), t.Path("a/b"));
    if (!bind.Ok()) {
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(bind.Error());
    }
    auto run = RunScan(t.Root(), GetParam());
    const FolderArray& f = run->result.m_folders;
    ASSERT_EQ(f.size(), 3u) << "a/b is recorded, not entered";
    EXPECT_EQ(f[0].dSize, 100);
    EXPECT_EQ(FindByName(f, "b")->dSize, 0);
    EXPECT_TRUE(run->result.unreadable.empty());
}

TEST_P(ScanRealTree, CancelRaisedBeforeTheWalkLeavesNothing) {
    TempTree t;
    t.Folder("a");
    // The flag is raised before the scan starts, so not even the scanned folder gets a record or a
    // tree item.
    std::atomic<int> cancel{1};
    auto run = RunScan(t.Root(), GetParam(), nullptr, &cancel);
    EXPECT_TRUE(run->result.m_folders.empty());
    EXPECT_EQ(run->result.m_nFiles, 0);
    EXPECT_EQ(run->result.m_nFolders, 0);
    EXPECT_EQ(run->tree.GetCount(), 0u);
}

TEST_P(ScanRealTree, ProgressShowsTheFoldersBeingReadUnlessAskedNotTo) {
    TempTree t;
    t.Folder("a/b/c");
    t.Folder("d");
    const std::vector<std::string> all{t.Root(), t.Path("a"), t.Path("a/b"), t.Path("a/b/c"),
                                       t.Path("d")};
    // A folder is told every few milliseconds at most: a sink that takes longer than that for
    // each is told every folder, by its whole path.
    auto slow =
        RunScan(t.Root(), GetParam(), nullptr, nullptr, {}, true, std::chrono::milliseconds(10));
    std::vector<std::string> texts = slow->sink->texts;
    // Order is checked for one thread only; several threads report their folders in an order that
    // changes from run to run.
    if (GetParam() == 1) {
        // In the order of the records.
        const FolderArray& f = slow->result.m_folders;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < f.size(); ++i) {
            // A parent's record comes before those of its sub-folders, so its path is already in
            // the list when it is needed. Record 0 holds the whole path of the scanned folder, the
            // others just their names.
            paths.push_back(i == 0 ? std::string(f[0].strName)
                                   : paths[static_cast<std::size_t>(f[i].nParent)] + "/" +
                                         std::string(f[i].strName));
        }
        EXPECT_EQ(texts, paths);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, all);

    auto shown = RunScan(t.Root(), GetParam());
    ASSERT_FALSE(shown->sink->texts.empty());
    // A sink that does not slow the walk may be told only some of the folders, but the scanned one
    // comes first, and any other text has to be a real folder's path.
    EXPECT_EQ(shown->sink->texts[0], t.Root());
    for (const std::string& text : shown->sink->texts) {
        EXPECT_NE(std::find(all.begin(), all.end(), text), all.end()) << text;
    }
    auto hidden = RunScan(t.Root(), GetParam(), nullptr, nullptr, {}, false);
    EXPECT_TRUE(hidden->sink->texts.empty());
    // Turning the texts off leaves the tree updates alone: a and d are still made visible.
    EXPECT_EQ(hidden->sink->visible.size(), 2u) << "each first-level folder made visible";
}

TEST(ScanRealTreeThreads, RefusedThreadsStillGiveTheWholeResult) {
    TempTree t;
    MakeRandomTree(t, 5, 120);
    auto reference = RunScan(t.Root(), 1);
    // Declared outside the block so that the result outlives the refusal and is compared under
    // normal conditions.
    std::unique_ptr<testing::ScanRun> limited;
    {
        testing::ThreadCreationRefused refused;
        if (!refused.Ok()) {
            GTEST_SKIP() << "cannot make the kernel refuse threads (needs root)";
        }
        // Four threads are asked for while the kernel grants no new ones, so the walk has to do
        // the whole tree with what it has.
        limited = RunScan(t.Root(), 4);
    }
    ExpectSameResult(*reference, *limited);
}

TEST(ScanRealTreeThreads, RepeatedScanAndCancelEndCleanly) {
    // Run under the thread sanitizer preset as well: cancel lands at random moments.
    TempTree t;
    MakeRandomTree(t, 11, 60);
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        std::atomic<int> cancel{0};
        int threads = i % 5 == 0 ? 1 : 4;
        std::unique_ptr<testing::ScanRun> run;
        // The scan gets a thread of its own so that this one can raise the flag meanwhile. run is
        // written there and read here only after join, which orders the two accesses; cancel is
        // declared first and outlives the thread.
        std::thread worker([&] { run = RunScan(t.Root(), threads, nullptr, &cancel); });
        // Waits of 0 to 399 microseconds make the cancel fall at different points, from before the
        // first folder to possibly after the last.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400));
        cancel.store(1);
        worker.join();
        // Cancelled or complete, what the walk leaves has to be consistent in itself; how much of
        // the tree it holds is left open.
        ExpectModelInvariants(*run);
        // Stops at the first bad round, as up to 200 repeats of the same failure would bury it.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace
}  // namespace tamrisk
