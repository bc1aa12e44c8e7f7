// Changes of a result in place: a folder scanned again, a folder or a file gone to the trash. After
// any sequence of them the result must be what a fresh scan of the tree as it now is gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "document/CsvExport.h"
#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "document/TreeOrdering.h"
#include "platform/FakeFileSystem.h"
#include "scan/ScanJob.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::TempTree;

void Scan(CTamriskDoc& doc, const std::string& folder, const ScanOptions& options, int sortType,
          FileSystem* fs = nullptr) {
    ScanJob job;
    ScanRequest request;
    request.folder = folder;
    request.options = options;
    request.threads = 2;
    request.fileSystem = fs;
    job.Run(request);
    TreeCtrl tree;
    ScanResult result = job.TakeResult(&tree);
    doc.AdoptScan(std::move(result), std::move(tree));
    SortTree(doc, sortType);
}

int RecordOf(const CTamriskDoc& doc, const std::string& path) {
    for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
        if (!FolderArray::IsFree(doc.m_folders[i]) && doc.m_folders.PathOf(i) == path) {
            return static_cast<int>(i);
        }
    }
    ADD_FAILURE() << "no record of " << path;
    return -1;
}

// `walkOrder`: the order the walk gives its tree's levels, as a rescan from the window asks.
bool Rescan(CTamriskDoc& doc, const std::string& path, int sortType,
            std::vector<TreeItem>* follow = nullptr, FileSystem* fs = nullptr,
            TreeEditObserver* observer = nullptr, LevelOrder walkOrder = LevelOrder::kNone) {
    const int index = RecordOf(doc, path);
    ScanRequest request = doc.RescanRequest(index);
    request.threads = 2;
    request.fileSystem = fs;
    request.levelOrder = walkOrder;
    ScanJob job;
    job.Run(request);
    TreeCtrl tree;
    ScanResult result = job.TakeResult(&tree);
    EXPECT_EQ(result.levelsOrdered, walkOrder);
    return doc.ReplaceSubtree(index, std::move(result), std::move(tree), sortType, observer,
                              follow);
}

// What the document must keep whatever was changed: every live record has its one item, its
// parent one level up as the tree has it, and the tree holds nothing else.
void ExpectConsistent(const CTamriskDoc& doc) {
    const TreeCtrl& tree = doc.GetTreeCtrl();
    EXPECT_EQ(tree.GetCount(), doc.m_folders.LiveCount());
    ASSERT_FALSE(FolderArray::IsFree(doc.m_folders[0]));
    EXPECT_EQ(doc.m_folders[0].hItem, tree.GetRootItem());
    for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
        const FolderInfo& r = doc.m_folders[i];
        if (FolderArray::IsFree(r)) {
            continue;
        }
        ASSERT_TRUE(tree.IsValid(r.hItem)) << i;
        EXPECT_EQ(doc.FindFolder(0, r.hItem), static_cast<int>(i));
        EXPECT_EQ(tree.GetItemText(r.hItem), r.strName);
        EXPECT_GE(r.dAllocSize, r.dSize);
        if (i == 0) {
            continue;
        }
        const FolderInfo& parent = doc.m_folders[static_cast<std::size_t>(r.nParent)];
        EXPECT_EQ(parent.nLevel, r.nLevel - 1) << doc.m_folders.PathOf(i);
        EXPECT_EQ(tree.GetParentItem(r.hItem), parent.hItem) << doc.m_folders.PathOf(i);
    }
}

// The report and the CSV, byte for byte, with the folders listed as a scan leaves them and all
// open, in both sizes; the records' totals and the counts.
void ExpectAsFreshScan(CTamriskDoc& edited, const std::string& root, int sortType) {
    ExpectConsistent(edited);
    CTamriskDoc fresh(edited.GetDisplayRule());
    Scan(fresh, root, edited.options, sortType);
    using Totals = std::tuple<double, double, std::uint32_t, std::uint32_t, std::uint32_t>;
    std::map<std::string, Totals> editedTotals;
    std::map<std::string, Totals> freshTotals;
    for (std::size_t i = 0; i < edited.m_folders.size(); ++i) {
        const FolderInfo& r = edited.m_folders[i];
        if (!FolderArray::IsFree(r)) {
            editedTotals[edited.m_folders.PathOf(i)] = {r.dSize, r.dAllocSize, r.nFiles,
                                                        r.nOwnNewest, r.nNewest};
        }
    }
    for (std::size_t i = 0; i < fresh.m_folders.size(); ++i) {
        const FolderInfo& r = fresh.m_folders[i];
        freshTotals[fresh.m_folders.PathOf(i)] = {r.dSize, r.dAllocSize, r.nFiles, r.nOwnNewest,
                                                  r.nNewest};
    }
    EXPECT_EQ(editedTotals, freshTotals);
    EXPECT_EQ(edited.m_nFolders, fresh.m_nFolders);
    EXPECT_EQ(edited.m_nFiles, fresh.m_nFiles);
    // The kinds are the scan's until the whole result is scanned again.
    if (!edited.kinds.asOfScan) {
        ASSERT_EQ(edited.kinds.rows.size(), fresh.kinds.rows.size());
        for (std::size_t i = 0; i < fresh.kinds.rows.size(); ++i) {
            EXPECT_EQ(edited.kinds.rows[i].key, fresh.kinds.rows[i].key) << i;
            EXPECT_EQ(edited.kinds.rows[i].totals.bytes, fresh.kinds.rows[i].totals.bytes) << i;
            EXPECT_EQ(edited.kinds.rows[i].totals.files, fresh.kinds.rows[i].totals.files) << i;
        }
    }
    EXPECT_EQ(std::multiset<std::string>(edited.unreadable.begin(), edited.unreadable.end()),
              std::multiset<std::string>(fresh.unreadable.begin(), fresh.unreadable.end()));
    ASSERT_EQ(edited.largestFiles.size(), fresh.largestFiles.size());
    for (std::size_t i = 0; i < fresh.largestFiles.size(); ++i) {
        EXPECT_EQ(edited.largestFiles[i].name, fresh.largestFiles[i].name) << i;
        EXPECT_EQ(edited.largestFiles[i].size, fresh.largestFiles[i].size) << i;
        EXPECT_EQ(edited.m_folders.PathOf(static_cast<std::size_t>(edited.largestFiles[i].folder)),
                  fresh.m_folders.PathOf(static_cast<std::size_t>(fresh.largestFiles[i].folder)));
    }
    // As the edits left the order, then after the cluster toggle (which sorts again under the
    // size order) and back.
    ASSERT_EQ(edited.m_nDispByCluster, fresh.m_nDispByCluster);
    for (int toggle = 0; toggle < 3; ++toggle) {
        if (toggle > 0) {
            ToggleCluster(edited, sortType);
            ToggleCluster(fresh, sortType);
        }
        for (int depth : {1, 1000}) {
            SCOPED_TRACE("cluster " + std::to_string(edited.m_nDispByCluster) + ", depth " +
                         std::to_string(depth));
            ExpandToDepth(edited.GetTreeCtrl(), depth);
            ExpandToDepth(fresh.GetTreeCtrl(), depth);
            EXPECT_EQ(BuildReport(edited), BuildReport(fresh));
            EXPECT_EQ(BuildCsv(edited), BuildCsv(fresh));
        }
    }
}

// Who orders a rescan's new levels: the document, the walk as the result is shown, or the walk
// in another order (the order changed meanwhile), which the document then puts right.
enum class NewLevels { kByDocument, kByWalk, kByWalkOtherwise };

// By the sort order and the cluster flag the edits run under, and who orders the new levels.
class ResultEdit : public ::testing::TestWithParam<std::tuple<int, int, NewLevels>> {
  protected:
    void SetUp() override {
        // Siblings of equal size, so that the order of ties is tried as well as sizes.
        t.File("root/a/one.bin", 3000);
        t.File("root/a/b/two.bin", 5000);
        t.File("root/a/b/deep/d.bin", 10);
        t.File("root/a/c/three.bin", 70000);
        t.File("root/a/tie1/x", 4096);
        t.File("root/a/tie2/x", 4096);
        t.File("root/d/four.bin", 120000);
        t.File("root/d/e/f.bin", 1);
        t.File("root/g/skip/hidden.bin", 999);
        t.File("root/g/kept.tmp", 50);
        t.File("root/g/kept.bin", 60);
        t.File("root/h/x", 4096);
        t.Folder("root/empty");
        // Times apart, so that the newest file of a folder is one file: the newest of all is
        // in d (trashed below), of a in c (gone at the rescan); the left-out ones are newer.
        for (auto [file, time] :
             std::initializer_list<std::pair<const char*, int>>{{"a/one.bin", 1000},
                                                                {"a/b/two.bin", 2000},
                                                                {"a/b/deep/d.bin", 9999},
                                                                {"a/c/three.bin", 7000},
                                                                {"a/tie1/x", 1500},
                                                                {"a/tie2/x", 1600},
                                                                {"d/four.bin", 9000},
                                                                {"d/e/f.bin", 8000},
                                                                {"g/skip/hidden.bin", 9500},
                                                                {"g/kept.tmp", 9600},
                                                                {"g/kept.bin", 500},
                                                                {"h/x", 100}}) {
            SetTime(file, time);
        }
        options.largestFiles = 4;
        // By name, by path from the scanned folder, and by path at any depth.
        options.excludes = ExcludeRules({"*.tmp", "/g/skip", "b/deep"});
    }

    std::string Root() const { return t.Path("root"); }
    bool Rescan(CTamriskDoc& doc, const std::string& path, int sortType) const {
        LevelOrder order = LevelOrder::kNone;
        switch (std::get<2>(GetParam())) {
            case NewLevels::kByDocument:
                break;
            case NewLevels::kByWalk:
                order = LevelOrderFor(doc, sortType);
                break;
            case NewLevels::kByWalkOtherwise:
                order = sortType == kSortByName ? LevelOrder::kBySize : LevelOrder::kByName;
                break;
        }
        return tamrisk::Rescan(doc, path, sortType, nullptr, nullptr, nullptr, order);
    }
    // `relative` below the root was last changed `time` seconds after 1970.
    void SetTime(const std::string& relative, std::int64_t time) const {
        const std::filesystem::path p = t.Path("root/" + relative);
        std::filesystem::last_write_time(p,
                                         std::chrono::file_clock::from_sys(
                                             std::chrono::sys_seconds(std::chrono::seconds(time))));
    }

    TempTree t;
    ScanOptions options;
};

TEST_P(ResultEdit, RescansAndTrashesLeaveWhatAFreshScanOfTheTreeAsItNowIsGives) {
    const int sortType = std::get<0>(GetParam());
    const int cluster = std::get<1>(GetParam());
    CTamriskDoc doc(DisplayRule{.m_nDispByCluster = cluster});
    Scan(doc, Root(), options, sortType);
    ExpectAsFreshScan(doc, Root(), sortType);

    // A folder changed outside: files grown, a folder gone, another new.
    t.File("root/a/b/more.bin", 77777);
    SetTime("a/b/more.bin", 3000);
    t.File("root/a/b/new/n.bin", 123);
    SetTime("a/b/new/n.bin", 2500);
    std::filesystem::remove_all(t.Path("root/a/c"));
    t.File("root/a/tie2/x", 1);  // rewritten smaller: the ties part
    SetTime("a/tie2/x", 1700);
    ASSERT_TRUE(Rescan(doc, Root() + "/a", sortType));
    ExpectAsFreshScan(doc, Root(), sortType);
    EXPECT_EQ(doc.m_folders[static_cast<std::size_t>(RecordOf(doc, Root() + "/a"))].nNewest, 3000u);

    // A folder gone to the trash (away from the tree): the newest time of all with it.
    std::filesystem::rename(t.Path("root/d"), t.Path("away"));
    ASSERT_TRUE(doc.RemoveSubtree(RecordOf(doc, Root() + "/d"), sortType, nullptr));
    EXPECT_EQ(doc.m_folders[0].nNewest, 3000u) << "found again from the root's other folders";
    EXPECT_TRUE(doc.kinds.asOfScan);
    // A leaf that gained sub-folders.
    t.File("root/empty/x/y/z.bin", 80000);
    SetTime("empty/x/y/z.bin", 4000);
    ASSERT_TRUE(Rescan(doc, Root() + "/empty", sortType));
    ExpectAsFreshScan(doc, Root(), sortType);

    // Exclusions by path below a rescanned folder match as from the result's root.
    t.File("root/g/skip/also.bin", 5);
    t.File("root/g/other/b/deep/gone.bin", 5);
    ASSERT_TRUE(Rescan(doc, Root() + "/g", sortType));
    ExpectAsFreshScan(doc, Root(), sortType);

    // The same folder again and again: its old records' slots and handles are used again.
    const std::size_t slots = doc.m_folders.size();
    const std::size_t handles = doc.GetTreeCtrl().HandleLimit();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(Rescan(doc, Root() + "/a", sortType));
    }
    EXPECT_EQ(doc.m_folders.size(), slots);
    EXPECT_EQ(doc.GetTreeCtrl().HandleLimit(), handles);
    ExpectAsFreshScan(doc, Root(), sortType);

    // The whole result again.
    t.File("root/h/y", 5);
    SetTime("h/y", 50);
    ASSERT_TRUE(Rescan(doc, Root(), sortType));
    EXPECT_FALSE(doc.kinds.asOfScan);
    ExpectAsFreshScan(doc, Root(), sortType);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ResultEdit,
                         ::testing::Combine(::testing::Values(kSortBySize, kSortByName, kSortByAge),
                                            ::testing::Values(0, 1),
                                            ::testing::Values(NewLevels::kByDocument,
                                                              NewLevels::kByWalk,
                                                              NewLevels::kByWalkOtherwise)));

TEST(ResultEdits, WhatWasOpenAndTheFollowedItemsStayWhereTheSameNamesAre) {
    TempTree t;
    t.File("r/a/b/c/x", 10);
    t.File("r/a/b/keep/x", 10);
    t.File("r/a/gone/x", 10);
    t.File("r/z/x", 10);
    CTamriskDoc doc;
    Scan(doc, t.Path("r"), {}, kSortBySize);
    TreeCtrl& tree = doc.GetTreeCtrl();
    auto item = [&](const std::string& rel) {
        return doc.m_folders[static_cast<std::size_t>(RecordOf(doc, t.Path("r/" + rel)))].hItem;
    };
    tree.ExpandItem(item("a"), TreeCtrl::Expand::kExpand);
    tree.ExpandItem(item("a/b"), TreeCtrl::Expand::kExpand);
    tree.ExpandItem(item("a/b/c"), TreeCtrl::Expand::kCollapse);
    const TreeItem outside = item("z");
    std::vector<TreeItem> follow = {item("a/b/keep"), item("a/gone"), outside};

    std::filesystem::remove_all(t.Path("r/a/gone"));
    t.File("r/a/b/c/d/x", 10);
    ASSERT_TRUE(Rescan(doc, t.Path("r/a"), kSortBySize, &follow));
    EXPECT_TRUE(tree.IsExpanded(item("a")));
    EXPECT_TRUE(tree.IsExpanded(item("a/b")));
    EXPECT_FALSE(tree.IsExpanded(item("a/b/c"))) << "closed before, closed after";
    EXPECT_EQ(follow[0], item("a/b/keep")) << "the same folder, under its new item";
    EXPECT_EQ(follow[1], item("a")) << "gone: the nearest folder that stayed";
    EXPECT_EQ(follow[2], outside) << "outside the rescanned folder nothing moves";
}

TEST(ResultEdits, AFolderThatNowTiesASiblingTakesItsPlaceInTheListing) {
    // The listing order decides ties: on disk it is the file system's, so a stand-in whose
    // listing is known shows the case. a, b, c listed in that order; by size c, b, a; then a
    // grows to c's size and must come before it, as in a fresh scan.
    for (int sortType : {kSortBySize, kSortByName}) {
        FakeFileSystem before;
        FakeFileSystem after;
        for (FakeFileSystem* fs : {&before, &after}) {
            const bool grown = fs == &after;
            fs->AddFile(fs->AddFolder(fs->Root(), "a"), "x", grown ? 3000 : 1000);
            fs->AddFile(fs->AddFolder(fs->Root(), "b"), "x", 2000);
            fs->AddFile(fs->AddFolder(fs->Root(), "c"), "x", 3000);
        }
        CTamriskDoc doc;
        Scan(doc, "/fake", {}, sortType, &before);
        ASSERT_TRUE(Rescan(doc, "/fake/a", sortType, nullptr, &after));
        CTamriskDoc fresh;
        Scan(fresh, "/fake", {}, sortType, &after);
        EXPECT_EQ(BuildReport(doc), BuildReport(fresh)) << sortType;
    }
}

// Writes down what a view of the tree is told, with folders by path, at the time it is told.
class RecordingObserver final : public TreeEditObserver {
  public:
    explicit RecordingObserver(const CTamriskDoc& doc) : m_tree(doc.GetTreeCtrl()) {}

    void BeginRemoveRows(TreeItem parent, int first, int last) override {
        calls.push_back("remove " + Rows(parent, first, last));
    }
    void EndRemoveRows() override { calls.emplace_back("removed"); }
    void BeginInsertRows(TreeItem parent, int first, int last) override {
        calls.push_back("insert " + Rows(parent, first, last));
    }
    void EndInsertRows() override { calls.emplace_back("inserted"); }
    void BeginReorder(const std::vector<TreeItem>& parents) override {
        std::string call = "reorder";
        for (TreeItem p : parents) {
            call += " " + Path(p);
        }
        calls.push_back(call);
    }
    void EndReorder(const std::vector<std::pair<TreeItem, int>>& moved) override {
        std::string call = "reordered";
        for (const auto& [item, row] : moved) {
            call += " " + Path(item) + "@" + std::to_string(row) + ">" +
                    std::to_string(m_tree.GetItemRow(item));
        }
        calls.push_back(call);
    }

    std::vector<std::string> calls;

  private:
    std::string Path(TreeItem item) const {
        std::string path(m_tree.GetItemText(item));
        for (TreeItem p = m_tree.GetParentItem(item); p != TreeItem::kNone;
             p = m_tree.GetParentItem(p)) {
            path = std::string(m_tree.GetItemText(p)) + "/" + path;
        }
        return path;
    }
    std::string Rows(TreeItem parent, int first, int last) const {
        return Path(parent) + " " + std::to_string(first) + ".." + std::to_string(last);
    }

    const TreeCtrl& m_tree;
};

// The fake tree at each stage of the edits below; sizes in bytes, exact sizes shown.
void BuildStage(FakeFileSystem& fs, int stage) {
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "x", 100);
    if (stage == 0) {
        fs.AddFile(fs.AddFolder(a, "b"), "x", 300);
        fs.AddFile(fs.AddFolder(a, "c"), "x", 200);
        fs.AddFile(fs.AddFolder(a, "d"), "x", 50);
    } else if (stage == 1) {
        fs.AddFile(fs.AddFolder(a, "b"), "x", 10);
        fs.AddFile(fs.AddFolder(a, "c"), "x", 200);
        fs.AddFile(fs.AddFolder(a, "n"), "x", 900);
    }
    auto e = fs.AddFolder(fs.Root(), "e");
    fs.AddFile(e, "x", 1000);
    fs.AddFile(fs.AddFolder(e, "f"), "x", 10);
    auto g = fs.AddFolder(fs.Root(), "g");
    fs.AddFile(g, "x", 150);
    if (stage >= 2) {
        fs.AddFile(fs.AddFolder(g, "sub"), "x", 5000);
    }
}

TEST(ResultEdits, TellTheViewEachStepInTheOrderItHappens) {
    struct Expected {
        int sortType;
        std::vector<std::vector<std::string>> steps;
    };
    const std::vector<Expected> cases = {
        {kSortBySize,
         {// a's children replaced; a grows past e
          {"remove /fake/a 0..2", "removed", "insert /fake/a 0..2", "inserted", "reorder /fake",
           "reordered /fake/e@0>1 /fake/a@1>0"},
          // a leaf gains a sub-folder and comes first
          {"insert /fake/g 0..0", "inserted", "reorder /fake",
           "reordered /fake/a@0>1 /fake/e@1>2 /fake/g@2>0"},
          // a folder loses every sub-folder and comes last
          {"remove /fake/a 0..2", "removed", "reorder /fake", "reordered /fake/a@1>2 /fake/e@2>1"},
          // a folder gone; its parent drops below a sibling
          {"remove /fake/g 0..0", "removed", "reorder /fake", "reordered /fake/g@0>1 /fake/e@1>0"},
          // a file gone; its folder drops to the end
          {"reorder /fake", "reordered /fake/e@0>2 /fake/g@1>0 /fake/a@2>1"},
          // the whole result again
          {"remove /fake 0..2", "removed", "insert /fake 0..2", "inserted"}}},
        {kSortByName,
         {{"remove /fake/a 0..2", "removed", "insert /fake/a 0..2", "inserted"},
          {"insert /fake/g 0..0", "inserted"},
          {"remove /fake/a 0..2", "removed"},
          {"remove /fake/g 0..0", "removed"},
          {},
          {"remove /fake 0..2", "removed", "insert /fake 0..2", "inserted"}}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.sortType);
        FakeFileSystem stages[4];
        for (int s = 0; s < 4; ++s) {
            BuildStage(stages[s], std::min(s, 2));
        }
        CTamriskDoc doc(DisplayRule{.m_nDispByCluster = 0});
        Scan(doc, "/fake", {}, c.sortType, &stages[0]);
        RecordingObserver observer(doc);
        auto rescan = [&](const std::string& path, FileSystem* fs) {
            ASSERT_TRUE(Rescan(doc, path, c.sortType, nullptr, fs, &observer));
        };
        std::vector<std::function<void()>> edits = {
            [&] { rescan("/fake/a", &stages[1]); },
            [&] { rescan("/fake/g", &stages[2]); },
            [&] {
                FakeFileSystem emptied;
                BuildStage(emptied, 3);
                rescan("/fake/a", &emptied);
            },
            [&] {
                ASSERT_TRUE(doc.RemoveSubtree(RecordOf(doc, "/fake/g/sub"), c.sortType, &observer));
            },
            [&] {
                const int e = RecordOf(doc, "/fake/e");
                const FolderInfo& rec = doc.m_folders[static_cast<std::size_t>(e)];
                const auto alloc = static_cast<std::uint64_t>(
                    rec.dAllocSize -
                    doc.m_folders[static_cast<std::size_t>(RecordOf(doc, "/fake/e/f"))].dAllocSize);
                ASSERT_TRUE(doc.RemoveFile(e, 1000, alloc, "x", c.sortType, &observer));
            },
            [&] {
                FakeFileSystem whole;
                BuildStage(whole, 3);
                rescan("/fake", &whole);
            },
        };
        ASSERT_EQ(edits.size(), c.steps.size());
        for (std::size_t i = 0; i < edits.size(); ++i) {
            SCOPED_TRACE(i);
            observer.calls.clear();
            edits[i]();
            EXPECT_EQ(observer.calls, c.steps[i]);
            ExpectConsistent(doc);
        }
    }
}

TEST(ResultEdits, CountsNeverGoNegativeAndTheRootCannotGo) {
    CTamriskDoc doc;
    testing::BuildDoc(doc, {{"/r", 0, 300, 12288}, {"a", 1, 200, 8192}, {"b", 1, 100, 4096}});
    EXPECT_FALSE(doc.RemoveSubtree(0, kSortBySize, nullptr)) << "the scanned folder stays";
    doc.m_nFolders = 0;  // as a count that went wrong elsewhere would leave it
    doc.m_nFiles = 0;
    ASSERT_TRUE(doc.RemoveSubtree(1, kSortBySize, nullptr));
    EXPECT_EQ(doc.m_nFolders, 0);
    EXPECT_EQ(doc.m_nFiles, 0);
    EXPECT_EQ(doc.m_folders[0].dSize, 100);
    EXPECT_EQ(doc.m_folders[0].dAllocSize, 4096);
    EXPECT_FALSE(doc.RemoveSubtree(1, kSortBySize, nullptr)) << "gone already";
    ExpectConsistent(doc);

    doc.m_nFiles = 5;
    doc.m_folders[2].nFiles = FolderInfo::kManyFiles;
    ASSERT_TRUE(doc.RemoveSubtree(2, kSortBySize, nullptr));
    EXPECT_EQ(doc.m_nFiles, -1) << "too many files in the folder to say how many are left";
}

TEST(ResultEdits, AFileGoneLeavesItsFolderTheAncestorsAndTheLargestFiles) {
    CTamriskDoc doc(DisplayRule{.m_nDispByCluster = 0});
    testing::BuildDoc(doc, {{"/r", 0, 3000, 12288},
                            {"big", 1, 2000, 8192},
                            {"in", 2, 2000, 8192},
                            {"small", 1, 1000, 4096}});
    SortTree(doc, kSortBySize);
    doc.m_nFiles = 3;
    doc.options.largestFiles = 2;
    doc.largestFiles = {{1500, 4096, 2, "huge"}, {1000, 4096, 3, "s"}};
    doc.kinds.rows = {{KindKey::None(), {2000, 8192, 2}}, {KindKey::Rest(), {1000, 4096, 1}}};
    EXPECT_FALSE(doc.RemoveFile(2, 99999, 4096, "huge", kSortBySize, nullptr))
        << "larger than its folder: not one of its files";
    // "big" drops below "small": the level is put in order again.
    ASSERT_TRUE(doc.RemoveFile(2, 1500, 4096, "huge", kSortBySize, nullptr));
    EXPECT_EQ(doc.m_folders[2].dSize, 500);
    EXPECT_EQ(doc.m_folders[1].dSize, 500);
    EXPECT_EQ(doc.m_folders[0].dSize, 1500);
    EXPECT_EQ(doc.m_folders[0].dAllocSize, 8192);
    EXPECT_EQ(doc.m_nFiles, 2);
    ASSERT_EQ(doc.largestFiles.size(), 1u);
    EXPECT_EQ(doc.largestFiles[0].name, "s");
    ASSERT_EQ(doc.kinds.rows.size(), 2u) << "its kind keeps its other file";
    EXPECT_EQ(doc.kinds.rows[0].totals.bytes, 500u);
    EXPECT_EQ(doc.kinds.rows[0].totals.files, 1);
    const TreeCtrl& tree = doc.GetTreeCtrl();
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(tree.GetRootItem())), "small");
    ExpectConsistent(doc);
}

TEST(ResultEdits, AnOrderThatStillWaitsTakesTheSizesItWasAskedFor) {
    // By size, then by name: the two folders named x tie by name, so they stay in size order,
    // first (1000) before second (800). The tree is not read before a file of first goes (it
    // drops to 500); under the name order nothing is put in order again, so first stays first,
    // as when each order is done as it is asked for. Ordered only when read, the level would
    // take the new sizes. (A scan never lists a name twice; the order must not hang on when the
    // tree is read all the same.)
    for (const bool removeFolder : {false, true}) {
        CTamriskDoc doc;
        testing::BuildDoc(doc, {{"/r", 0, 1800, 1800},
                                {"x", 1, 1000, 1000},
                                {"in-first", 2, 500, 500},
                                {"x", 1, 800, 800}});
        SortTree(doc, kSortBySize);
        SortTree(doc, kSortByName);
        if (removeFolder) {
            ASSERT_TRUE(doc.RemoveSubtree(2, kSortByName, nullptr));
        } else {
            ASSERT_TRUE(doc.RemoveFile(1, 500, 500, "f", kSortByName, nullptr));
        }
        const TreeCtrl& tree = doc.GetTreeCtrl();
        EXPECT_EQ(tree.GetChildItem(tree.GetRootItem()), doc.m_folders[1].hItem) << removeFolder;
    }
}

TEST(ResultEdits, ManyRescansKeepTheNamesCompact) {
    // Long names, rescanned often: the bytes of replaced names are given back.
    FakeFileSystem fs;
    auto a = fs.AddFolder(fs.Root(), "a");
    for (int i = 0; i < 300; ++i) {
        fs.AddFolder(a, std::string(200, 'n') + std::to_string(i));
    }
    CTamriskDoc doc;
    Scan(doc, "/fake", {}, kSortBySize, &fs);
    const std::size_t before = doc.MemoryUsage();
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(Rescan(doc, "/fake/a", kSortBySize, nullptr, &fs));
    }
    ExpectConsistent(doc);
    EXPECT_LT(doc.MemoryUsage(), before + (4u << 20))
        << "60 rescans of 60 KB of names must not keep 3.6 MB";
}

}  // namespace
}  // namespace tamrisk
