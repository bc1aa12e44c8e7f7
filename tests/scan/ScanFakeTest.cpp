// The walk over the fake file system: the cases a real tree cannot show, even as root.

#include <sys/resource.h>

#include "platform/FakeFileSystem.h"
#include "scan/ScanTestSupport.h"

namespace tamrisk {
namespace {

using testing::ExpectModelInvariants;
using testing::FindByName;
using testing::RunScan;

class ScanFake : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Walks, ScanFake, ::testing::Values(1, 3), testing::WalkName);

TEST_P(ScanFake, FoldersThatCannotBeReadKeepARecordWithZeroTotals) {
    FakeFileSystem fs;
    auto gone = fs.AddFolder(fs.Root(), "gone", FakeFileSystem::kVanishes);
    fs.AddFile(gone, "never", 5);
    auto locked = fs.AddFolder(fs.Root(), "locked", FakeFileSystem::kUnlistable);
    fs.AddFile(locked, "never", 5);
    auto other = fs.AddFolder(fs.Root(), "otherdev", FakeFileSystem::kOtherDevice);
    fs.AddFile(other, "never", 5);
    auto broken = fs.AddFolder(fs.Root(), "broken", FakeFileSystem::kReadError);
    fs.SetPageSize(2);
    fs.AddFile(broken, "first", 1);
    fs.AddFile(broken, "second", 2);
    fs.AddFile(broken, "lost", 4);
    fs.AddFile(fs.Root(), "vanishing-file", 9, FakeFileSystem::kVanishes);
    fs.AddFile(fs.Root(), "kept", 3);

    auto run = RunScan("/fake", GetParam(), &fs);
    const FolderArray& f = run->result.m_folders;
    ASSERT_EQ(f.size(), 5u);
    for (const char* name : {"gone", "locked", "otherdev"}) {
        const FolderInfo* r = FindByName(f, name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->dSize, 0) << name;
        EXPECT_FALSE(run->tree.ItemHasChildren(r->hItem)) << name;
    }
    EXPECT_EQ(FindByName(f, "broken")->dSize, 3) << "what was read before the error counts";
    EXPECT_EQ(f[0].dSize, 3 + 3);
    EXPECT_EQ(run->result.m_nFiles, 3) << "a file gone before its stat is skipped";
    // A vanished folder is no error worth reporting; a locked one and a failed listing are.
    std::vector<std::string> unreadable = run->result.unreadable;
    std::sort(unreadable.begin(), unreadable.end());
    EXPECT_EQ(unreadable, (std::vector<std::string>{"/fake/broken", "/fake/locked"}));
    EXPECT_EQ(fs.OpenHandles(), 0) << "every folder opened was closed";
    ExpectModelInvariants(*run);
}

TEST_P(ScanFake, EntriesThatCannotBeExaminedLeaveTheirFolderIncomplete) {
    // Only an entry that is gone is left out quietly; any other failure to examine one makes its
    // folder incomplete, named in the result and marked in the tree.
    FakeFileSystem fs;
    auto denied = fs.AddFolder(fs.Root(), "denied");
    fs.AddFile(denied, "secret", 12345, FakeFileSystem::kStatDenied);
    fs.AddFile(denied, "fine", 1);
    auto io = fs.AddFolder(fs.Root(), "io");
    fs.AddFile(io, "bad-sector", 77, FakeFileSystem::kStatIoError);
    auto unknown = fs.AddFolder(fs.Root(), "unknown");
    fs.AddFile(unknown, "what", 9, FakeFileSystem::kUnknownKind | FakeFileSystem::kStatDenied);
    auto gone = fs.AddFolder(fs.Root(), "gone");
    fs.AddFile(gone, "vanished", 5, FakeFileSystem::kVanishes);
    fs.AddFile(fs.Root(), "kept", 5);

    auto run = RunScan("/fake", GetParam(), &fs);
    const FolderArray& f = run->result.m_folders;
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(run->result.unreadable,
              (std::vector<std::string>{"/fake/denied", "/fake/io", "/fake/unknown"}))
        << "in the order of the records";
    EXPECT_EQ(f[0].dSize, 5 + 1);
    EXPECT_EQ(run->result.m_nFiles, 2);
    for (const char* name : {"denied", "io", "unknown"}) {
        EXPECT_EQ(run->tree.GetItemImage(FindByName(f, name)->hItem), kImageIncompleteFolder)
            << name;
    }
    EXPECT_EQ(run->tree.GetItemImage(FindByName(f, "gone")->hItem), 0);
    EXPECT_EQ(run->tree.GetItemImage(f[0].hItem), kDriveFixed);
    ExpectModelInvariants(*run);
}

TEST_P(ScanFake, TotalsBeyondSixtyFourBitsStayExactAndAboveEveryChild) {
    // Three sparse files of the largest size a file can have: their sum needs 66 bits.
    constexpr std::uint64_t kMax = (1ull << 63) - 1;
    FakeFileSystem fs;
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "x", kMax);
    fs.AddFile(a, "y", kMax);
    auto b = fs.AddFolder(fs.Root(), "b");
    fs.AddFile(b, "z", kMax);
    auto run = RunScan("/fake", GetParam(), &fs);
    const FolderArray& f = run->result.m_folders;
    using Wide = unsigned __int128;
    EXPECT_EQ(f[0].dSize, static_cast<double>(Wide{kMax} * 3));
    EXPECT_EQ(f[0].dAllocSize, static_cast<double>(Wide{1} << 63) * 3);
    EXPECT_EQ(FindByName(f, "a")->dAllocSize, static_cast<double>(Wide{1} << 64));
    for (std::size_t i = 1; i < f.size(); ++i) {
        EXPECT_GE(f[0].dSize, f[i].dSize);
        EXPECT_GE(f[0].dAllocSize, f[i].dAllocSize);
    }
}

// A folder's own files can add up past what the walk keeps for a folder in the common case: past
// 64 bits of bytes, or rounding that adds more than 32 bits. Its totals stay exact, also when the
// folder is large enough for its files to be examined in chunks.
TEST_P(ScanFake, OwnTotalsPastTheCommonRangeStayExact) {
    using Wide = unsigned __int128;
    constexpr std::uint64_t kMax = (1ull << 63) - 1;
    struct Case {
        const char* what;
        std::uint32_t sectorsPerCluster;  // of 512 bytes
        std::vector<std::uint64_t> sizes;
        int extraFiles;  // of one byte each, for a folder examined in chunks
    };
    const Case cases[] = {
        {"three files of the largest size", 8, {kMax, kMax, kMax}, 0},
        {"rounding of 2^30-byte clusters", 1u << 21, {1, 1, 1, 1, 1}, 0},
        {"both, in a folder of many files", 1u << 21, {kMax, kMax, kMax}, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFileSystem fs;
        fs.SetGeometry(DiskGeometry{c.sectorsPerCluster, 512, 1000, 2000});
        const std::uint64_t cluster = std::uint64_t{c.sectorsPerCluster} * 512;
        auto big = fs.AddFolder(fs.Root(), "big");
        fs.AddFile(fs.AddFolder(fs.Root(), "small"), "one", 5);
        Wide bytes = 0;
        Wide alloc = 0;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            fs.AddFile(big, "f" + std::to_string(i), c.sizes[i]);
            bytes += c.sizes[i];
            alloc += AllocatedSize(c.sizes[i], static_cast<std::uint32_t>(cluster));
        }
        for (int i = 0; i < c.extraFiles; ++i) {
            fs.AddFile(big, "x" + std::to_string(i), 1);
        }
        bytes += static_cast<Wide>(c.extraFiles);
        alloc += static_cast<Wide>(c.extraFiles) * cluster;
        auto run = RunScan("/fake", GetParam(), &fs);
        const FolderInfo* b = FindByName(run->result.m_folders, "big");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->dSize, static_cast<double>(bytes));
        EXPECT_EQ(b->dAllocSize, static_cast<double>(alloc));
        EXPECT_EQ(run->result.m_folders[0].dSize, static_cast<double>(bytes + 5));
        EXPECT_EQ(run->result.m_folders[0].dAllocSize, static_cast<double>(alloc + cluster));
    }
}

TEST_P(ScanFake, AFolderMountedInsideItselfIsRecordedButNotEntered) {
    FakeFileSystem fs;
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "own", 5);
    auto again = fs.AddFolder(a, "again", FakeFileSystem::kMountOfParent);
    fs.AddFile(again, "counted-twice-if-entered", 7);
    auto run = RunScan("/fake", GetParam(), &fs);
    const FolderArray& f = run->result.m_folders;
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(FindByName(f, "again")->dSize, 0);
    EXPECT_EQ(f[0].dSize, 5);
    EXPECT_TRUE(run->result.unreadable.empty()) << "not entered is no error";
}

TEST_P(ScanFake, EntriesOfFourGibibytesAndMoreCountAtFullWidth) {
    FakeFileSystem fs;
    fs.AddFile(fs.Root(), "big", (4ull << 30) + 1);
    fs.AddFile(fs.Root(), "huge", 1ull << 50);
    auto run = RunScan("/fake", GetParam(), &fs);
    const FolderInfo& root = run->result.m_folders[0];
    EXPECT_EQ(root.dSize, 4294967297.0 + 1125899906842624.0);
    EXPECT_EQ(root.dAllocSize, 4294967296.0 + 4096 + 1125899906842624.0);
}

TEST_P(ScanFake, WithoutGeometryTheScanStillRunsAndNothingIsRounded) {
    FakeFileSystem fs;
    fs.SetGeometry(std::nullopt);
    fs.AddFile(fs.Root(), "empty", 0);
    fs.AddFile(fs.Root(), "some", 1234);
    auto run = RunScan("/fake", GetParam(), &fs);
    EXPECT_FALSE(run->result.geometryKnown);
    EXPECT_EQ(run->result.m_nBytesPerCluster, 0u);
    EXPECT_EQ(run->result.m_dCapacity, 0);
    EXPECT_EQ(run->result.m_folders[0].dSize, 1234);
    EXPECT_EQ(run->result.m_folders[0].dAllocSize, 1234);
    EXPECT_TRUE(run->sink->positions.empty()) << "no used clusters: the bar is not touched";
}

TEST_P(ScanFake, DriveRootShowsItsDriveImageAndTheProgressPosition) {
    FakeFileSystem fs;  // 8 x 512-byte sectors; 750,000 of 1,000,000 clusters used
    fs.SetDriveType(kDriveRamDisk);
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(fs.Root(), "f", 4096ull * 75000);  // 10 % of the used clusters
    fs.AddFile(a, "g", 1);
    auto run = RunScan("/fake", GetParam(), &fs);
    EXPECT_EQ(run->result.m_nBytesPerCluster, 4096u);
    EXPECT_EQ(run->result.m_dCapacity, 4096.0 * 1000000);
    EXPECT_EQ(run->result.m_dScanCapacity, run->result.m_dCapacity);
    EXPECT_EQ(run->result.m_dUsed, 4096.0 * 750000);
    EXPECT_EQ(run->tree.GetItemImage(run->result.m_folders[0].hItem), kDriveRamDisk);
    EXPECT_EQ(run->tree.GetItemImage(run->result.m_folders[1].hItem), 0);
    ASSERT_EQ(run->sink->positions.size(), 2u);
    EXPECT_EQ(run->sink->positions[0], 0) << "before the root is listed";
    EXPECT_EQ(run->sink->positions[1], 10);
}

TEST_P(ScanFake, AFreeDriveNeverSetsTheProgressPosition) {
    FakeFileSystem fs;
    DiskGeometry g{8, 512, 1000, 1000};
    fs.SetGeometry(g);
    fs.AddFolder(fs.Root(), "a");
    auto run = RunScan("/fake", GetParam(), &fs);
    EXPECT_TRUE(run->sink->positions.empty());
}

TEST_P(ScanFake, EntriesWithoutATypeAreExaminedToTellFoldersFromFiles) {
    FakeFileSystem fs;
    auto d = fs.AddFolder(fs.Root(), "d", FakeFileSystem::kUnknownKind);
    fs.AddFile(d, "x", 10, FakeFileSystem::kUnknownKind);
    fs.AddFile(fs.Root(), "y", 20, FakeFileSystem::kUnknownKind);
    auto run = RunScan("/fake", GetParam(), &fs);
    ASSERT_EQ(run->result.m_folders.size(), 2u);
    EXPECT_EQ(run->result.m_folders[1].dSize, 10);
    EXPECT_EQ(run->result.m_folders[0].dSize, 30);
}

TEST_P(ScanFake, CancelRightAfterTheRootLeavesTheRootAlone) {
    FakeFileSystem fs;
    fs.AddFile(fs.Root(), "own", 100);
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "below", 5);
    fs.AddFolder(fs.Root(), "b");
    fs.AddFolder(fs.Root(), "c");
    std::atomic<int> cancel{0};
    fs.SetOnReadPage([&](FakeFileSystem::NodeId node, int n) {
        if (node == fs.Root() && n == 0) {
            cancel.store(1);  // the root's listing is complete
        }
    });
    auto run = RunScan("/fake", GetParam(), &fs, &cancel);
    ASSERT_EQ(run->result.m_folders.size(), 1u);
    EXPECT_EQ(run->result.m_folders[0].dSize, 100);
    EXPECT_EQ(run->result.m_nFiles, 1);
    EXPECT_EQ(run->result.m_nFolders, 3) << "found, queued, never read";
    EXPECT_TRUE(run->result.cancelled);
    EXPECT_EQ(fs.OpenHandles(), 0);
    ExpectModelInvariants(*run);
}

TEST_P(ScanFake, CancelStopsAHugeListingAtOnce) {
    FakeFileSystem fs;
    auto big = fs.AddFolder(fs.Root(), "big");
    for (int i = 0; i < 200000; ++i) {
        fs.AddFile(big, std::to_string(i), 1);
    }
    std::atomic<int> cancel{0};
    std::atomic<int> stats{0};
    fs.SetOnStat([&] {
        if (stats.fetch_add(1) == 5000) {
            cancel.store(1);
        }
    });
    auto run = RunScan("/fake", GetParam(), &fs, &cancel);
    // Every entry is checked against the flag: only entries already under way may finish.
    EXPECT_LE(stats.load(), 5001 + GetParam());
    EXPECT_LE(run->result.m_nFiles, 5001 + GetParam());
    EXPECT_EQ(run->result.m_folders.size(), 2u);
    EXPECT_EQ(fs.OpenHandles(), 0);
}

TEST_P(ScanFake, ADeepChainListedDeepestFirstHoldsFewDescriptors) {
    // Each level lists the folder that goes on before a leaf beside it, so the walk reaches the
    // bottom with every leaf still to read: holding a descriptor per level would need 5,000.
    FakeFileSystem fs;
    FakeFileSystem::NodeId at = fs.Root();
    for (int i = 0; i < 5000; ++i) {
        FakeFileSystem::NodeId next = fs.AddFolder(at, "d");
        fs.AddFolder(at, "leaf");
        at = next;
    }
    fs.AddFile(at, "bottom", 5);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    auto run = RunScan("/fake", GetParam(), &fs);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(run->result.m_folders.size(), 10001u);
    EXPECT_EQ(run->result.m_folders[0].dSize, 5);
    EXPECT_TRUE(run->result.unreadable.empty());
    EXPECT_LE(fs.PeakOpenHandles(), 48);
    EXPECT_EQ(fs.OpenHandles(), 0);
}

// The one-thread walk, whose order is fixed: with few descriptors it gives up its upper levels on
// the way down a long chain and reaches them again for the folders beside the chain. When the
// tree changed meanwhile so that the way up no longer leads there and the name leads to another
// folder, that folder is not read in place of the one the walk recorded.
TEST(ScanFakeOneThread, AFolderReplacedWhileItsDescriptorWasGivenUpIsNotReadInItsPlace) {
    FakeFileSystem fs;
    const FakeFileSystem::NodeId x = fs.AddFolder(fs.Root(), "x");
    std::vector<FakeFileSystem::NodeId> chain{x};
    for (int i = 0; i < 30; ++i) {
        chain.push_back(fs.AddFolder(chain.back(), "c" + std::to_string(i)));
    }
    fs.AddFile(fs.AddFolder(x, "leaf"), "own", 5);  // listed after the chain, read after it
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node != chain.back()) {
            return;
        }
        // At the bottom of the chain: a folder in the middle of it moves away, which breaks the
        // way up, and x is renamed and replaced by a folder of the same shape.
        fs.Move(chain[3], fs.Root(), "moved");
        fs.Move(x, fs.Root(), "x.old");
        const FakeFileSystem::NodeId intruder = fs.AddFolder(fs.Root(), "x");
        fs.AddFile(fs.AddFolder(intruder, "leaf"), "intruder", 999);
    });
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;  // the chain keeps about 20 levels open
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    auto run = RunScan("/fake", 1, &fs);
    setrlimit(RLIMIT_NOFILE, &saved);
    const FolderArray& f = run->result.m_folders;
    ASSERT_EQ(f.size(), 33u) << "every folder recorded";
    EXPECT_EQ(f[0].dSize, 0) << "nothing of the replacement counted";
    EXPECT_EQ(FindByName(f, "leaf")->dSize, 0);
    EXPECT_EQ(run->result.unreadable, std::vector<std::string>{"/fake/x/leaf"})
        << "the folder that could not be reached again is incomplete";
    EXPECT_EQ(fs.OpenHandles(), 0);
    ExpectModelInvariants(*run);
}

}  // namespace
}  // namespace tamrisk
