/*
 * Runs one folder scan for a test, then checks or compares what it left behind. RunScan sets up a
 * ScanRun, points a ScanParams at its recording sink and its result, calls ScanFolderTree and
 * hands the run back once that call is over. ExpectModelInvariants tests one run by itself;
 * ExpectSameResult holds two runs against each other and reduces their trees to text with
 * TreeShape. An ASSERT that fails in these helpers leaves only the helper, so the calling test
 * goes on.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/TreeCtrl.h"
#include "scan/ScanParams.h"
#include "scan/ScanResult.h"
#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"

namespace tamrisk::testing {

// A sink that remembers what the walk told it.
class RecordingSink : public TreeSink {
  public:
    using TreeSink::TreeSink;
    // The sleep comes after the inner block has released the lock, so a slow text holds up its own
    // caller but not a ShowPosition from another thread.
    void ShowText(std::string_view text) override {
        {
            std::lock_guard lock(m_mutex);
            texts.emplace_back(text);
        }
        std::this_thread::sleep_for(textDelay);
    }
    void ShowPosition(int position) override {
        std::lock_guard lock(m_mutex);
        positions.push_back(position);
    }
    void EnsureVisible(TreeItem item) override {
        visible.push_back(item);
        TreeSink::EnsureVisible(item);
    }
    void AnnounceEnd() override { ++ends; }

    std::chrono::milliseconds textDelay{0};  // how long each ShowText takes
    std::mutex m_mutex;
    std::vector<std::string> texts;
    std::vector<int> positions;
    std::vector<TreeItem> visible;
    // A counter rather than a flag, so that a second announcement shows as 2 and fails RunScan's
    // check.
    std::atomic<int> ends{0};
};

// Members are destroyed in reverse order, so the sink, which is built on the tree, goes before the
// tree does.
struct ScanRun {
    TreeCtrl tree;
    ScanResult result;
    std::unique_ptr<RecordingSink> sink;
};

inline std::unique_ptr<ScanRun> RunScan(const std::string& folder, int threads,
                                        FileSystem* fs = nullptr,
                                        std::atomic<int>* cancel = nullptr,
                                        const ScanOptions& options = {}, bool showFolder = true,
                                        std::chrono::milliseconds textDelay = {}) {
    // On the heap, so that tree and result keep their addresses when the run is returned: the sink
    // is made from the one and the params point to the other.
    auto run = std::make_unique<ScanRun>();
    run->sink = std::make_unique<RecordingSink>(run->tree);
    run->sink->textDelay = textDelay;
    std::atomic<int> noCancel{0};
    ScanParams params;
    params.pSink = run->sink.get();
    params.pResult = &run->result;
    params.request.folder = folder;
    params.request.showFolder = showFolder;
    params.request.fileSystem = fs;
    params.request.threads = threads;
    params.request.options = options;
    // Without a caller's flag the scan gets a local one that stays 0; it lives until this function
    // returns, after ScanFolderTree has.
    params.pbCancel = cancel ? cancel : &noCancel;
    EXPECT_EQ(ScanFolderTree(&params), 0u);
    EXPECT_EQ(run->sink->ends.load(), 1) << "the end is announced exactly once";
    EXPECT_EQ(g_bScanning.load(), 0);
    return run;
}

// The folder model's invariants: pre-order, parents, roll-up, one live item per record.
inline void ExpectModelInvariants(const ScanRun& run) {
    const FolderArray& f = run.result.m_folders;
    if (f.empty()) {
        return;
    }
    EXPECT_EQ(f[0].nLevel, 0);
    EXPECT_EQ(f[0].nParent, -1);
    std::vector<double> directSize(f.size());
    // Sums over direct children only: a child's size already holds its own subtree, so adding
    // deeper records as well would count them twice.
    std::vector<double> childSum(f.size(), 0.0);
    std::vector<double> childAlloc(f.size(), 0.0);
    std::map<std::uint32_t, std::size_t> items;
    // Holds, for each level on the path to the current record, the index of the latest record
    // there.
    std::vector<std::int32_t> lastAtLevel;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const FolderInfo& r = f[i];
        if (i > 0) {
            ASSERT_GE(r.nLevel, 1);
            ASSERT_GE(r.nParent, 0);
            ASSERT_LT(static_cast<std::size_t>(r.nParent), i);
            EXPECT_EQ(f[static_cast<std::size_t>(r.nParent)].nLevel, r.nLevel - 1);
            // The parent is the nearest earlier record one level up.
            ASSERT_LT(static_cast<std::size_t>(r.nLevel - 1), lastAtLevel.size());
            EXPECT_EQ(lastAtLevel[static_cast<std::size_t>(r.nLevel - 1)], r.nParent);
            childSum[static_cast<std::size_t>(r.nParent)] += r.dSize;
            childAlloc[static_cast<std::size_t>(r.nParent)] += r.dAllocSize;
        }
        // Shrinks the list as well as growing it, which forgets the levels below a folder that has
        // ended. With levels 0, 1, 2, 1 the fourth record cuts the list to two entries, so a fifth
        // at level 2 must name record 3 as its parent, and one at level 3 fails the size check.
        lastAtLevel.resize(static_cast<std::size_t>(r.nLevel) + 1);
        lastAtLevel[static_cast<std::size_t>(r.nLevel)] = static_cast<std::int32_t>(i);
        EXPECT_GE(r.dAllocSize, r.dSize);
        ASSERT_TRUE(run.tree.IsValid(r.hItem));
        EXPECT_TRUE(items.emplace(static_cast<std::uint32_t>(r.hItem), i).second) << "items differ";
        EXPECT_EQ(run.tree.GetItemText(r.hItem), r.strName);
        EXPECT_EQ(run.tree.GetItemData(r.hItem), static_cast<ItemData>(r.hItem));
        TreeItem parentItem = run.tree.GetParentItem(r.hItem);
        if (i == 0) {
            EXPECT_EQ(parentItem, TreeItem::kNone);
        } else {
            EXPECT_EQ(parentItem, f[static_cast<std::size_t>(r.nParent)].hItem);
        }
    }
    for (std::size_t i = 0; i < f.size(); ++i) {
        // At least, not equal: files lying directly in the folder add to its size beyond its
        // children's.
        EXPECT_GE(f[i].dSize, childSum[i]) << f[i].strName;
        EXPECT_GE(f[i].dAllocSize, childAlloc[i]) << f[i].strName;
    }
    EXPECT_EQ(run.tree.GetCount(), f.size()) << "every item has a record";
    // Subtrees are unbroken runs: every record after i up to the end of i's subtree is deeper.
    for (std::size_t i = 1; i < f.size(); ++i) {
        std::size_t p = static_cast<std::size_t>(f[i].nParent);
        // Looks at the records between a parent and its child: with the parent at 1 and the child
        // at 4, records 2 and 3 must both lie deeper than record 1.
        for (std::size_t k = p + 1; k < i; ++k) {
            EXPECT_GT(f[k].nLevel, f[p].nLevel);
        }
    }
}

// The tree items' structure as text: every item's path of rows and its text.
inline std::vector<std::string> TreeShape(const TreeCtrl& tree) {
    std::vector<std::string> out;
    std::vector<std::pair<TreeItem, std::string>> stack;
    for (TreeItem r = tree.GetRootItem(); r != TreeItem::kNone; r = tree.GetNextSiblingItem(r)) {
        stack.push_back({r, "/"});
    }
    // The stack gives back its last entry first, so the roots are turned round to come out in
    // sibling order; children are pushed in reverse for the same reason.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        auto [item, prefix] = stack.back();
        stack.pop_back();
        std::string me = prefix + std::string(tree.GetItemText(item));
        // An expanded root r with one closed child a gives "/r +" and "/r/a": the mark goes on the
        // line only, not into the children's prefix.
        out.push_back(me + (tree.IsExpanded(item) ? " +" : ""));
        std::vector<std::pair<TreeItem, std::string>> kids;
        for (TreeItem c = tree.GetChildItem(item); c != TreeItem::kNone;
             c = tree.GetNextSiblingItem(c)) {
            kids.push_back({c, me + "/"});
        }
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return out;
}

// Two results are the same scan: records, order, totals, counts and tree.
inline void ExpectSameResult(const ScanRun& a, const ScanRun& b) {
    const FolderArray& fa = a.result.m_folders;
    const FolderArray& fb = b.result.m_folders;
    ASSERT_EQ(fa.size(), fb.size());
    for (std::size_t i = 0; i < fa.size(); ++i) {
        EXPECT_EQ(fa[i].strName, fb[i].strName) << i;
        EXPECT_EQ(fa[i].nLevel, fb[i].nLevel) << i;
        EXPECT_EQ(fa[i].nParent, fb[i].nParent) << i;
        EXPECT_EQ(fa[i].dSize, fb[i].dSize) << fa[i].strName;
        EXPECT_EQ(fa[i].dAllocSize, fb[i].dAllocSize) << fa[i].strName;
        EXPECT_EQ(fa[i].nFiles, fb[i].nFiles) << fa[i].strName;
        EXPECT_EQ(fa[i].nOwnNewest, fb[i].nOwnNewest) << fa[i].strName;
        EXPECT_EQ(fa[i].nNewest, fb[i].nNewest) << fa[i].strName;
    }
    ASSERT_EQ(a.result.kinds.rows.size(), b.result.kinds.rows.size());
    for (std::size_t i = 0; i < a.result.kinds.rows.size(); ++i) {
        const KindRow& x = a.result.kinds.rows[i];
        const KindRow& y = b.result.kinds.rows[i];
        EXPECT_EQ(x.key, y.key) << i << " " << x.key.Text();
        EXPECT_EQ(x.totals.bytes, y.totals.bytes) << x.key.Text();
        EXPECT_EQ(x.totals.allocBytes, y.totals.allocBytes) << x.key.Text();
        EXPECT_EQ(x.totals.files, y.totals.files) << x.key.Text();
    }
    EXPECT_EQ(a.result.m_nFiles, b.result.m_nFiles);
    EXPECT_EQ(a.result.m_nFolders, b.result.m_nFolders);
    EXPECT_EQ(a.result.m_nBytesPerCluster, b.result.m_nBytesPerCluster);
    // Compares names, nesting, order and expansion; item handles are left out of the comparison.
    EXPECT_EQ(TreeShape(a.tree), TreeShape(b.tree));
    EXPECT_EQ(a.result.unreadable, b.result.unreadable);
    EXPECT_EQ(a.result.hardLinkBytes, b.result.hardLinkBytes);
    EXPECT_EQ(a.result.hardLinkFiles, b.result.hardLinkFiles);
    ASSERT_EQ(a.result.largestFiles.size(), b.result.largestFiles.size());
    for (std::size_t i = 0; i < a.result.largestFiles.size(); ++i) {
        const LargeFile& x = a.result.largestFiles[i];
        const LargeFile& y = b.result.largestFiles[i];
        EXPECT_EQ(x.size, y.size) << i;
        EXPECT_EQ(x.allocSize, y.allocSize) << i;
        EXPECT_EQ(x.folder, y.folder) << i;
        EXPECT_EQ(x.name, y.name) << i;
    }
}

// The index of the first record of that name, or -1.
inline int IndexOf(const FolderArray& f, std::string_view name) {
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i].strName == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline const FolderInfo* FindByName(const FolderArray& f, std::string_view name) {
    const int i = IndexOf(f, name);
    // Points into f itself, so it holds only as long as the array is neither changed nor
    // destroyed.
    return i < 0 ? nullptr : &f[static_cast<std::size_t>(i)];
}

// Names the instances of a test run with both walks by their thread counts (1 and more).
inline std::string WalkName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? "OneThread" : "Parallel";
}

}  // namespace tamrisk::testing
