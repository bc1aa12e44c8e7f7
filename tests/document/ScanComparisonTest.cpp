// The change since an earlier result, folder by folder, matched by path from the root.

#include <gtest/gtest.h>

#include <filesystem>

#include "document/ResultFixture.h"
#include "document/ScanComparison.h"

namespace tamrisk {
namespace {

using testing::TempTree;

// Path: growth exact, growth rounded, "new" when it is.
std::map<std::string, std::string> Changes(const CTamriskDoc& now, const CTamriskDoc& then,
                                           const ScanComparison& c) {
    // Gives one line per live folder, such as "1 4096 new". Free slots have no path and are left
    // out of the map, but they must also match nothing in the earlier result.
    std::map<std::string, std::string> m;
    for (std::size_t i = 0; i < now.m_folders.size(); ++i) {
        if (FolderArray::IsFree(now.m_folders[i])) {
            EXPECT_EQ(c.EarlierOf(i), -1);
            continue;
        }
        m[now.m_folders.PathOf(i)] =
            FormatWhole(c.Growth(now.m_folders, then.m_folders, i, false)) + " " +
            FormatWhole(c.Growth(now.m_folders, then.m_folders, i, true)) +
            (c.EarlierOf(i) < 0 ? " new" : "");
    }
    return m;
}

TEST(ScanComparison, SaysPerFolderWhatGrewWhatIsNewAndWhatWent) {
    testing::ScopedSetting base(g_nBaseUnit, 0);
    TempTree t;
    t.File("root/a/b/two.bin", 5000);
    t.File("root/a/c/three.bin", 70000);
    t.File("root/a/c/in/x", 10);
    t.File("root/x/keep.bin", 100);
    t.File("root/same/s", 1);
    CTamriskDoc earlier;
    testing::ScanInto(earlier, t.Path("root"), {});
    // What a saved scan gives back is what is compared.
    CTamriskDoc saved;
    {
        const std::string bytes = testing::SaveToString(earlier);
        MemorySource source(bytes);
        LoadedResult loaded;
        InputFault fault;
        ASSERT_TRUE(ReadSavedScan(source, &loaded, &fault));
        saved.AdoptScan(std::move(loaded.result), std::move(loaded.tree));
    }

    t.File("root/a/b/more.bin", 4097);
    std::filesystem::remove_all(t.Path("root/a/c"));
    t.File("root/a/new/n.bin", 1);
    // Matching goes by path, so a renamed folder counts as one vanished (x) and one new (y), and
    // the two cancel out in the root's growth.
    std::filesystem::rename(t.Path("root/x"), t.Path("root/y"));
    CTamriskDoc now;
    testing::ScanInto(now, t.Path("root"), {});

    const ScanComparison c = ScanComparison::Compare(now.m_folders, saved.m_folders);
    const std::string r = t.Path("root");
    // In clusters of 4096 the root's change is 8192 + 4096 - 73728 - 4096 = -65536: 4097 bytes
    // take two clusters and 70000 take 18.
    const std::map<std::string, std::string> expected = {
        {r, "-65912 -65536"},  // +4097 +1 -70000 -10, each in whole clusters too
        {r + "/a", "-65912 -65536"}, {r + "/a/b", "4097 8192"}, {r + "/a/new", "1 4096 new"},
        {r + "/y", "100 4096 new"},  {r + "/same", "0 0"},
    };
    EXPECT_EQ(Changes(now, saved, c), expected);
    EXPECT_EQ(c.NewCount(), 2u);
    EXPECT_EQ(c.VanishedCount(), 3u) << "a/c, a/c/in and x";
    std::map<std::string, std::string> tops;
    for (const ScanComparison::Vanished& v : c.VanishedTops()) {
        // The two indexes belong to different results: earlier counts in the saved one,
        // currentParent in the current one. a/c/in is missing from the tops because its parent a/c
        // vanished with it.
        tops[saved.m_folders.PathOf(static_cast<std::size_t>(v.earlier))] =
            now.m_folders.PathOf(static_cast<std::size_t>(v.currentParent));
    }
    EXPECT_EQ(tops, (std::map<std::string, std::string>{{r + "/a/c", r + "/a"}, {r + "/x", r}}));
    EXPECT_EQ(c.CurrentOf(static_cast<std::size_t>(testing::RecordOf(saved.m_folders, r + "/a/b"))),
              testing::RecordOf(now.m_folders, r + "/a/b"));
}

TEST(ScanComparison, MatchesAResultChangedInPlaceAndRootsOfAnyPath) {
    // The current result rescanned in place: records out of pre-order, free slots. The earlier
    // one made elsewhere: its root's path differs, the roots still match.
    CTamriskDoc now;
    testing::BuildDoc(now, {{"/here", 0, 300, 12288},
                            {"a", 1, 200, 8192},
                            {"gone", 2, 100, 4096},
                            {"b", 1, 100, 4096}});
    // Slot 2 stays behind as a free one, so b keeps index 3. The sizes above fall too: the root
    // goes from 300 to 200, which against 50 earlier gives the growth of 150 below.
    ASSERT_TRUE(now.RemoveSubtree(2, kSortBySize, nullptr));
    CTamriskDoc then;
    testing::BuildDoc(then, {{"/there", 0, 50, 4096}, {"b", 1, 50, 4096}, {"old", 1, 0, 0}});
    const ScanComparison c = ScanComparison::Compare(now.m_folders, then.m_folders);
    EXPECT_EQ(c.EarlierOf(0), 0);
    EXPECT_EQ(c.EarlierOf(2), -1) << "a free slot";
    EXPECT_EQ(c.EarlierOf(3), 1);
    EXPECT_EQ(c.EarlierOf(1), -1) << "a is new";
    EXPECT_EQ(c.Growth(now.m_folders, then.m_folders, 0, false), 150);
    ASSERT_EQ(c.VanishedTops().size(), 1u);
    // old counts as vanished although its size was 0: what matters is that the folder is missing,
    // not how much went with it.
    EXPECT_EQ(c.VanishedTops()[0].earlier, 2);
    EXPECT_EQ(c.VanishedTops()[0].currentParent, 0);
}

TEST(ScanComparison, OrdersTheTreeByGrowthTiesInListingOrder) {
    CTamriskDoc now;
    testing::BuildDoc(now, {{"/r", 0, 1000, 40960},
                            {"shrank", 1, 100, 4096},
                            {"tie1", 1, 300, 8192},
                            {"grew", 1, 500, 8192},
                            {"tie2", 1, 100, 8192},
                            {"new", 1, 0, 4096}});
    CTamriskDoc then;
    testing::BuildDoc(then, {{"/r", 0, 900, 40960},
                             {"shrank", 1, 400, 8192},
                             {"tie1", 1, 200, 4096},
                             {"grew", 1, 100, 4096},
                             {"tie2", 1, 0, 4096}});
    // Exact growths are shrank -300, tie1 100, grew 400, tie2 100 and new 0. In allocated size
    // shrank has -4096 and the other four 4096 each, so those four stay in record order. A folder
    // without an earlier match grows by its whole size.
    const ScanComparison c = ScanComparison::Compare(now.m_folders, then.m_folders);
    TreeCtrl& tree = now.GetTreeCtrl();
    auto order = [&] {
        std::string s;
        for (TreeItem i = tree.GetChildItem(tree.GetRootItem()); i != TreeItem::kNone;
             i = tree.GetNextSiblingItem(i)) {
            s += std::string(tree.GetItemText(i)) + " ";
        }
        return s;
    };
    SortTree(now, kSortByName);  // whatever order the tree had, ties go by listing order
    SortTreeByGrowth(tree, now.m_folders, then.m_folders, c, false);
    EXPECT_EQ(order(), "grew tie1 tie2 new shrank ");
    SortTreeByGrowth(tree, now.m_folders, then.m_folders, c, true);
    EXPECT_EQ(order(), "tie1 grew tie2 new shrank ") << "one cluster more each but shrank";
    // The comparison is not made again: it holds which folders match, while the sizes are read
    // from the records at each sort. grew now has 4096 - 4096 = 0 and falls behind the three that
    // still have 4096.
    now.m_folders[3].dAllocSize = 4096;  // grew by no cluster now
    SortTreeByGrowth(tree, now.m_folders, then.m_folders, c, true);
    EXPECT_EQ(order(), "tie1 tie2 new grew shrank ");
}

}  // namespace
}  // namespace tamrisk
