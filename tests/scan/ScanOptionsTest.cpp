// The scan options on real trees, with both walks: hard links counted once, exclusions, other
// file systems, and the largest files.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "platform/FakeFileSystem.h"
#include "scan/ExcludeRules.h"
#include "scan/ScanTestSupport.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ExpectModelInvariants;
using testing::ExpectSameResult;
using testing::FindByName;
using testing::IndexOf;
using testing::RunScan;
using testing::TempTree;

// Scans small trees with different ScanOptions and checks which files and folders are counted,
// where, and in what order the largest are kept. The parameter is the number of threads handed to
// RunScan, so the parameterized tests run for the one-thread and the parallel walk alike. They
// build the tree, and any mounts, before scanning, then check totals and records by name, since
// the order of a real directory's listing is not known in advance. The remaining tests compare
// parallel scans with a one-thread reference, or check the exclusion patterns without a scan.
class ScanOptionsTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Walks, ScanOptionsTest, ::testing::Values(1, 4), testing::WalkName);

// Both paths are relative to the tree, as a hard link cannot cross file systems. A failed ASSERT
// here leaves this helper but not the calling test, which runs on and is reported as failed.
void Link(const TempTree& t, const std::string& from, const std::string& to) {
    ASSERT_EQ(link(t.Path(from).c_str(), t.Path(to).c_str()), 0) << to;
}

TEST_P(ScanOptionsTest, HardLinksCountOnceWhereFirstMetInPreorder) {
    TempTree t;
    t.File("a/data", 100000, true);
    t.Folder("b/c");
    Link(t, "a/data", "a/data-again");  // within one folder
    Link(t, "a/data", "b/c/data-far");  // across folders, deeper
    t.File("b/own", 10, true);
    ScanOptions once;
    once.hardLinksOnce = true;
    auto each = RunScan(t.Root(), GetParam());
    // The two null arguments are the file system and the cancel flag; the other tests pass a fake
    // file system or a flag in those places.
    auto run = RunScan(t.Root(), GetParam(), nullptr, nullptr, once);
    ExpectModelInvariants(*run);
    const FolderArray& f = run->result.m_folders;
    // Three names for the 100000 bytes plus the 10 of b/own. Counted once, the total falls to
    // 100010, and the two repeated names appear as hardLinkFiles 2 and hardLinkBytes 200000.
    EXPECT_EQ(each->result.m_folders[0].dSize, 300010) << "by default every link counts";
    EXPECT_EQ(each->result.hardLinkBytes, 0u);
    EXPECT_EQ(f[0].dSize, 100010);
    EXPECT_EQ(run->result.m_nFiles, 2);
    EXPECT_EQ(run->result.hardLinkBytes, 200000u);
    EXPECT_EQ(run->result.hardLinkFiles, 2);
    // Counted in the folder met first: whichever of a and b the listing gave first.
    const FolderInfo* a = FindByName(f, "a");
    const FolderInfo* b = FindByName(f, "b");
    ASSERT_TRUE(a && b);
    const bool aFirst = IndexOf(f, "a") < IndexOf(f, "b");  // records are in pre-order
    // With a first, a gets 100000 and b keeps its own 10. With b first, the link in b/c takes the
    // bytes, so b has 100010 and both names in a add nothing.
    EXPECT_EQ(a->dSize, aFirst ? 100000 : 0);
    EXPECT_EQ(b->dSize, aFirst ? 10 : 100010);
}

TEST_P(ScanOptionsTest, ExcludedFoldersAndFilesAreLeftOut) {
    TempTree t;
    t.File("src/main.c", 100, true);
    t.File("src/node_modules/lib/x.js", 5000, true);
    t.File("disk.iso", 1 << 20, true);
    t.File("src/deep/disk.iso", 1 << 20, true);
    t.File("build/cache/blob", 700, true);
    t.File("other/build/cache/blob", 70, true);
    t.File("other/keep", 7, true);
    ScanOptions options;
    // A pattern without a slash matches a name at any depth, and a leading slash ties the pattern
    // to the scanned folder.
    options.excludes = ExcludeRules({"node_modules", "*.iso", "/build/cache"});
    auto run = RunScan(t.Root(), GetParam(), nullptr, nullptr, options);
    ExpectModelInvariants(*run);
    const FolderArray& f = run->result.m_folders;
    EXPECT_EQ(FindByName(f, "node_modules"), nullptr) << "neither entered nor recorded";
    EXPECT_EQ(f[0].dSize, 100 + 70 + 7) << "the anchored path leaves other/build/cache";
    EXPECT_NE(FindByName(f, "deep"), nullptr);
    // The folder stays in the result although its one file is excluded; an exclusion removes what
    // it matches, not the parent left empty.
    EXPECT_EQ(FindByName(f, "deep")->dSize, 0);
    EXPECT_EQ(run->result.m_nFiles, 3);
    // src, deep, build, other, other/build, other/build/cache; not node_modules, lib, build/cache.
    EXPECT_EQ(run->result.m_nFolders, 6);

    // This replaces the earlier rules, so node_modules and both .iso files count again, while both
    // build/cache folders go: 100 + 5000 + 2097152 + 7 = 2102259 bytes.
    options.excludes = ExcludeRules({"build/cache"});  // unanchored: at any depth
    auto anywhere = RunScan(t.Root(), GetParam(), nullptr, nullptr, options);
    EXPECT_EQ(anywhere->result.m_folders[0].dSize, 100 + 5000 + 2 * (1 << 20) + 7);
}

TEST_P(ScanOptionsTest, OtherFileSystemsAreEnteredOnlyWhenAskedAndPseudoOnesNever) {
    TempTree t;
    t.File("here", 7);
    t.Folder("ram");
    t.Folder("proc");
    // Mounted before ram/inside is created: a file written earlier would lie hidden under the
    // mount and not be on the other file system.
    testing::ScopedMount ram(t.Path("ram"), "size=1m");
    if (!ram.Ok()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(ram.Error());
    }
    if (mount("proc", t.Path("proc").c_str(), "proc", 0, nullptr) != 0) {
        GTEST_SKIP() << "cannot mount proc here: " << std::strerror(errno);
    }
    // Locals are destroyed in reverse order, so proc is unmounted before the TempTree is
    // destroyed, also when an ASSERT leaves the test early. MNT_DETACH takes the mount out of the
    // tree even while something still uses it.
    struct Unmount {
        std::string where;
        ~Unmount() { umount2(where.c_str(), MNT_DETACH); }
    } unmountProc{t.Path("proc")};
    t.File("ram/inside", 4);
    t.Folder("ram/sub");

    auto stay = RunScan(t.Root(), GetParam());
    // The root and the two mount points are recorded, and nothing below either of them; the 7
    // bytes are those of the file here.
    EXPECT_EQ(stay->result.m_folders.size(), 3u);
    EXPECT_EQ(stay->result.m_folders[0].dSize, 7);

    ScanOptions cross;
    cross.crossFileSystems = true;
    auto run = RunScan(t.Root(), GetParam(), nullptr, nullptr, cross);
    ExpectModelInvariants(*run);
    const FolderArray& f = run->result.m_folders;
    EXPECT_EQ(f[0].dSize, 7 + 4);
    ASSERT_NE(FindByName(f, "sub"), nullptr) << "the tmpfs was entered";
    const FolderInfo* proc = FindByName(f, "proc");
    ASSERT_NE(proc, nullptr);
    // Even with crossFileSystems set, proc gets a record and no children, whereas ram adds its 4
    // bytes.
    EXPECT_FALSE(run->tree.ItemHasChildren(proc->hItem)) << "proc is recorded, not entered";
    EXPECT_EQ(proc->dSize, 0);
}

TEST_P(ScanOptionsTest, ABindMountOfASiblingIsTheSameFileSystem) {
    TempTree t;
    t.File("data/file", 3000, true);
    t.Folder("view");
    // Declared after the tree, so the bind mount is destroyed first and the tree is no longer
    // visible in two places when its own destructor runs.
    testing::ScopedMount bind(testing::ScopedMount::Bind{}, t.Path("data"), t.Path("view"));
    if (!bind.Ok()) {
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(bind.Error());
    }
    // Another view of the same files, on the same device: entered like any folder; its files
    // have one link each, so they count in both places even with links counted once.
    ScanOptions once;
    once.hardLinksOnce = true;
    for (const ScanOptions& options : {ScanOptions{}, once}) {
        auto run = RunScan(t.Root(), GetParam(), nullptr, nullptr, options);
        EXPECT_EQ(run->result.m_folders[0].dSize, 6000);
        EXPECT_EQ(FindByName(run->result.m_folders, "view")->dSize, 3000);
    }
}

TEST_P(ScanOptionsTest, TheLargestFilesLargestFirstAndTiesInPreorder) {
    TempTree t;
    t.File("a/huge", 9000, true);
    t.File("a/b/tie1", 500, true);
    t.File("c/tie2", 500, true);
    t.File("c/small", 5, true);
    t.File("top", 700, true);
    ScanOptions options;
    // The sizes are 9000, 700, 500, 500 and 5, so the limit of 3 falls between the two equal files
    // and forces a choice.
    options.largestFiles = 3;
    auto run = RunScan(t.Root(), GetParam(), nullptr, nullptr, options);
    const std::vector<LargeFile>& l = run->result.largestFiles;
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].name, "huge");
    EXPECT_EQ(l[0].size, 9000u);
    // The size rounded up to whole clusters by integer division. With 4096-byte clusters, (9000 +
    // 4095) / 4096 is 3, so 12288 bytes.
    EXPECT_EQ(l[0].allocSize,
              ((9000 + run->result.m_nBytesPerCluster - 1) / run->result.m_nBytesPerCluster) *
                  run->result.m_nBytesPerCluster);
    EXPECT_EQ(l[1].name, "top");
    // Of the two of 500 bytes only the one met first in pre-order stays.
    const FolderArray& f = run->result.m_folders;
    const bool bFirst = IndexOf(f, "b") < IndexOf(f, "c");
    EXPECT_EQ(l[2].name, bFirst ? "tie1" : "tie2");
    // The folder field is an index into m_folders, so it has to fit the final order of the
    // records, not the order in which threads finished.
    EXPECT_EQ(f[static_cast<std::size_t>(l[2].folder)].strName, bFirst ? "b" : "c");
}

// A random tree with hard links, ties and names to exclude: the parallel walk leaves exactly the
// one-thread result for every option that changes what is counted.
TEST(ScanOptionsCompare, ParallelWalkLeavesTheOneThreadResultWithEveryOption) {
    TempTree t;
    // A fixed seed gives the same sequence with any standard library, so the tree's names and
    // sizes are the same in every run.
    std::mt19937 rng(17);
    std::vector<std::string> folders{""};
    for (int i = 0; i < 150; ++i) {
        const std::string& parent = folders[rng() % folders.size()];
        // Twelve of the 150 folders get a name that the pattern skip* matches. Parents are drawn
        // from all folders made so far, so ordinary folders can lie below an excluded one and have
        // to vanish with it.
        std::string path = parent + (parent.empty() ? "" : "/") + (i % 13 == 0 ? "skip" : "d");
        path += std::to_string(i);
        t.Folder(path);
        folders.push_back(path);
    }
    std::vector<std::string> files;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        for (int k = 0; k < 6; ++k) {
            std::string file = folders[i] + (folders[i].empty() ? "" : "/") + "f";
            file += std::to_string(k);
            file += k == 5 ? ".tmp" : "";
            // Eight possible sizes for 906 files, so the list of the largest 25 is bound to hold
            // ties and the order of the walk has to settle them.
            t.File(file, 1000 * (rng() % 8), true);  // many equal sizes: ties
            files.push_back(file);
        }
    }
    // The counter keeps the link names distinct, as link() fails on an existing name. None of them
    // ends in .tmp, so a file excluded by its own name can still be met through a link.
    for (int i = 0; i < 40; ++i) {
        const std::string& target = files[rng() % files.size()];
        const std::string& folder = folders[rng() % folders.size()];
        std::string name = folder + (folder.empty() ? "" : "/") + "link";
        name += std::to_string(i);
        Link(t, target, name);
    }
    ScanOptions once;
    once.hardLinksOnce = true;
    ScanOptions excluding;
    excluding.excludes = ExcludeRules({"skip*", "*.tmp"});
    ScanOptions largest;
    largest.largestFiles = 25;
    // All options together, because they affect each other: an excluded name must not be the one
    // that a linked file is counted under.
    ScanOptions all = once;
    all.excludes = excluding.excludes;
    all.largestFiles = 25;
    all.crossFileSystems = true;
    for (const ScanOptions& options : {ScanOptions{}, once, excluding, largest, all}) {
        // A new reference for every set of options, made by the one-thread walk.
        auto reference = RunScan(t.Root(), 1, nullptr, nullptr, options);
        ExpectModelInvariants(*reference);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            auto parallel = RunScan(t.Root(), threads, nullptr, nullptr, options);
            ExpectSameResult(*reference, *parallel);
        }
    }
}

TEST(ScanOptionsFake, ChunksOfAHugeFolderKeepTheLargestAndTheLinksInOrder) {
    // A folder large enough to be split among threads, with files of equal sizes throughout, and
    // more of them than a walk's slot counts on its own.
    FakeFileSystem fs;
    auto big = fs.AddFolder(fs.Root(), "big");
    // The sizes run from 0 to 990 in steps of 10, and 700 files have the full 990. All 50 places
    // therefore go to equal files, and listing order alone decides which: f99, f199 and so on up
    // to f4999.
    for (int i = 0; i < 70000; ++i) {
        fs.AddFile(big, "f" + std::to_string(i), static_cast<std::uint64_t>(i % 100) * 10);
    }
    ScanOptions options;
    options.largestFiles = 50;
    auto reference = RunScan("/fake", 1, &fs, nullptr, options);
    auto parallel = RunScan("/fake", 6, &fs, nullptr, options);
    ExpectSameResult(*reference, *parallel);
    // Record 0 is the scanned folder and record 1 is big. The full count shows that no piece was
    // lost or counted twice when the threads' shares were joined.
    EXPECT_EQ(parallel->result.m_folders[1].nFiles, 70000u);
    ASSERT_EQ(reference->result.largestFiles.size(), 50u);
    EXPECT_EQ(reference->result.largestFiles[0].name, "f99");
    EXPECT_EQ(reference->result.largestFiles[1].name, "f199") << "ties in listing order";
}

TEST(ExcludeRules, MatchNamesAndPaths) {
    ExcludeRules rules({"*.o", "cache/", "/top/only", "*/.git/objects", "a?c"});
    struct Case {
        const char* name;
        // The folder's path below the scanned one, starting with a slash, and empty for the
        // scanned folder itself.
        const char* folder;
        bool excluded;
    } cases[] = {
        {"main.o", "/src", true},
        {"main.c", "/src", false},
        {"cache", "", true},
        {"cache", "/deep/er", true},
        {"only", "/top", true},
        {"only", "/x/top", false},
        {"objects", "/repo/.git", true},
        {"objects", "/.git", false},
        {"abc", "", true},
        {"abbc", "", false},
        {"top", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules.Excludes(c.name, c.folder), c.excluded) << c.folder << "/" << c.name;
    }
    EXPECT_TRUE(ExcludeRules().Empty());
    // A pattern on the name alone can be decided without the folder's path.
    EXPECT_FALSE(ExcludeRules({"*.o"}).NeedsPath());
    // The carriage return is stripped, the empty line and the # line are dropped, and the last
    // line counts although no newline ends it.
    EXPECT_EQ(ParsePatternLines("a\r\n\n# comment\n*.iso\nlast"),
              (std::vector<std::string>{"a", "*.iso", "last"}));
}

}  // namespace
}  // namespace tamrisk
