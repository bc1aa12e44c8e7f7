/*
 * Checks how a document's folder tree is ordered and opened. Test documents are built from a list
 * of folders in listing order, SortTree rearranges the siblings of the tree control, and the tests
 * read the tree back from the control. The folder records in m_folders keep their listing index
 * through a sort, so an expectation can find a folder by its place in the list. Ties go back to
 * that listing order whatever order the tree had before, and SortWouldMove tells whether a sort
 * would change anything.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "document/DocBuilder.h"
#include "document/TreeOrdering.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;

// Walks the direct children through the tree control's sibling links, so the result is the order
// shown and not the order of the records. A parent without children gives an empty vector.
std::vector<std::string> Children(const CTamriskDoc& doc, TreeItem parent) {
    std::vector<std::string> names;
    const TreeCtrl& tree = doc.GetTreeCtrl();
    for (TreeItem c = tree.GetChildItem(parent); c != TreeItem::kNone;
         c = tree.GetNextSiblingItem(c)) {
        names.emplace_back(tree.GetItemText(c));
    }
    return names;
}

// Upper case sorts before lower case because 'Z' (0x5A) is below 'a' (0x61), and "a" comes before
// "ab" as its prefix. The kana must come last: its first byte, 0xE3, is above the ASCII letters
// only when bytes are compared unsigned.
TEST(TreeOrdering, ByNameIsByteOrderWithoutLocale) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 0, 0},
                   {"data", 1, 0, 0},
                   {"\xE3\x81\x82", 1, 0, 0},  // あ, kana
                   {"Windows", 1, 0, 0},
                   {"B", 1, 0, 0},
                   {"ab", 1, 0, 0},
                   {"a", 1, 0, 0},
                   {"Zeta", 1, 0, 0}});
    SortTree(doc, kSortByName);
    EXPECT_EQ(
        Children(doc, doc.GetTreeCtrl().GetRootItem()),
        (std::vector<std::string>{"B", "Windows", "Zeta", "a", "ab", "data", "\xE3\x81\x82"}));
}

TEST(TreeOrdering, ReachesItemsWhoseHandlesPassTheCountAfterARemoval) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 30, 30},
                   {"gone", 1, 10, 10},
                   {"g1", 2, 1, 1},
                   {"g2", 2, 1, 1},
                   {"g3", 2, 1, 1},
                   {"g4", 2, 1, 1},
                   {"keep", 1, 10, 10},
                   {"a-small", 2, 1, 1},
                   {"b-big", 2, 9, 9}});
    // Index 1 is "gone"; it takes g1 to g4 with it, so four of the nine folders remain while
    // "keep" stays at index 6.
    ASSERT_TRUE(doc.RemoveSubtree(1, kSortByName, nullptr));
    const TreeItem keep = doc.m_folders[6].hItem;
    // This is the condition the test depends on: a sort that sized its tables by the number of
    // items left would not reach this handle.
    ASSERT_GT(static_cast<std::size_t>(keep), doc.GetTreeCtrl().GetCount());
    SortTree(doc, kSortBySize);
    EXPECT_EQ(Children(doc, keep), (std::vector<std::string>{"b-big", "a-small"}));
    SortTree(doc, kSortByName);
    EXPECT_EQ(Children(doc, keep), (std::vector<std::string>{"a-small", "b-big"}));
}

TEST(TreeOrdering, ByAgeNewestFirstTiesInListingOrderFoldersWithoutFilesLast) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 40, 40},
                   {"empty", 1, 0, 0},
                   {"old", 1, 10, 10},
                   {"new", 1, 10, 10},
                   {"tie-b", 1, 10, 10},
                   {"tie-a", 1, 10, 10}});
    // Indexed like the list above, root first: "old" gets 100, "new" 900 and the two ties 500. The
    // larger time is the newer one, and kNoTime must sort behind them all.
    const std::uint32_t times[] = {900, kNoTime, 100, 900, 500, 500};
    for (std::size_t i = 0; i < std::size(times); ++i) {
        doc.m_folders[i].nNewest = times[i];
    }
    const std::vector<std::string> byAge{"new", "tie-b", "tie-a", "old", "empty"};
    SortTree(doc, kSortByAge);
    EXPECT_EQ(Children(doc, doc.GetTreeCtrl().GetRootItem()), byAge);
    // The comparison the document's changes in place order by agrees.
    EXPECT_FALSE(SortWouldMove(doc, kSortByAge));
    // The name order puts tie-a before tie-b. Sorting by age again must turn them round, which a
    // sort that is merely stable over the current order would not do.
    SortTree(doc, kSortByName);
    EXPECT_TRUE(SortWouldMove(doc, kSortByAge));
    SortTree(doc, kSortByAge);
    EXPECT_EQ(Children(doc, doc.GetTreeCtrl().GetRootItem()), byAge)
        << "ties back in listing order";
}

TEST(TreeOrdering, BySizeLargerFirstAndStableOnTies) {
    CTamriskDoc doc;
    // Exact sizes and cluster sizes order these differently.
    BuildDoc(doc, {{"/r", 0, 0, 0},
                   {"many-small", 1, 1000, 40960},
                   {"one-big", 1, 30000, 32768},
                   {"tie1", 1, 500, 4096},
                   {"tie2", 1, 500, 4096},
                   {"deep", 1, 10, 10},
                   {"deep-b", 2, 2, 2},
                   {"deep-a", 2, 8, 8}});
    TreeItem root = doc.GetTreeCtrl().GetRootItem();
    // With the flag at 1 the fourth value of a folder is the key, so many-small (40960) precedes
    // one-big (32768). At 0 the third value counts, and 30000 beats 1000.
    doc.m_nDispByCluster = 1;
    SortTree(doc, kSortBySize);
    EXPECT_EQ(Children(doc, root),
              (std::vector<std::string>{"many-small", "one-big", "tie1", "tie2", "deep"}));
    EXPECT_EQ(Children(doc, doc.m_folders[5].hItem), (std::vector<std::string>{"deep-a", "deep-b"}))
        << "every level is sorted";

    ToggleCluster(doc, kSortBySize);  // the keys change: sorted again at once
    EXPECT_EQ(doc.m_nDispByCluster, 0);
    EXPECT_EQ(Children(doc, root),
              (std::vector<std::string>{"one-big", "many-small", "tie1", "tie2", "deep"}));

    SortTree(doc, kSortByName);
    // The flag still flips to 1 here; only the rearranging is left out, as names do not depend on
    // it. The sort by size further down therefore uses cluster sizes again.
    ToggleCluster(doc, kSortByName);  // under the name order nothing moves
    EXPECT_EQ(doc.m_nDispByCluster, 1);
    EXPECT_EQ(Children(doc, root),
              (std::vector<std::string>{"deep", "many-small", "one-big", "tie1", "tie2"}));
    SortTree(doc, 7);  // any other value sorts by size
    EXPECT_EQ(Children(doc, root).front(), "many-small");

    // A caller whose view must follow the sort is handed it, under the size order only.
    std::vector<int> sorts;
    // The callback takes the place of the built-in sort. It only notes the order here, so the flag
    // is 0 while the tree still stands by cluster size; exact sizes would have put one-big in
    // front.
    ToggleCluster(doc, kSortBySize, [&](int sortType) { sorts.push_back(sortType); });
    EXPECT_EQ(doc.m_nDispByCluster, 0);
    EXPECT_EQ(Children(doc, root).front(), "many-small") << "the caller's sort, not another";
    ToggleCluster(doc, kSortByName, [&](int sortType) { sorts.push_back(sortType); });
    EXPECT_EQ(doc.m_nDispByCluster, 1);
    EXPECT_EQ(sorts, std::vector<int>{kSortBySize});
}

TEST(TreeOrdering, TogglingTheClusterFlagTwiceGivesTheOrderBack) {
    // Listed a, b, c. Exact sizes order them c, b, a; cluster sizes tie a and b.
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 0, 0}, {"a", 1, 100, 4096}, {"b", 1, 200, 4096}, {"c", 1, 300, 8192}});
    const TreeItem root = doc.GetTreeCtrl().GetRootItem();
    doc.m_nDispByCluster = 1;
    SortTree(doc, kSortBySize);
    const std::vector<std::string> clustered{"c", "a", "b"};
    ASSERT_EQ(Children(doc, root), clustered) << "ties in listing order";
    ToggleCluster(doc, kSortBySize);
    ASSERT_EQ(Children(doc, root), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(SortWouldMove(doc, kSortByName));
    // The flag is set directly, without a sort, so the tree still stands c, b, a. By cluster size
    // a and b tie at 4096 and belong in listing order, hence a sort would move them.
    doc.m_nDispByCluster = 1;
    EXPECT_TRUE(SortWouldMove(doc, kSortBySize)) << "b before a is not the listing order";
    // Back to 0, so that the toggle below arrives at 1 and sorts by cluster size.
    doc.m_nDispByCluster = 0;
    ToggleCluster(doc, kSortBySize);
    EXPECT_EQ(Children(doc, root), clustered) << "as before the two toggles, as a fresh scan";
    EXPECT_FALSE(SortWouldMove(doc, kSortBySize));
}

// The whole-tree ordering gives the order of the comparison callbacks, stable on ties, for small
// groups and for groups too large for its insertion sort. Items, not names, are compared: tied
// items may share a name.
TEST(TreeOrdering, WholeTreeOrderEqualsTheComparisonCallbacks) {
    std::vector<testing::FolderSpec> folders{{"/r", 0, 0, 0}};
    for (int i = 0; i < 40; ++i) {
        // The remainder is taken before the multiplication by 1000: i = 1 gives 7 % 5 = 2, so
        // 2000. The sizes run through 0, 2000, 4000, 1000 and 3000.
        const double size = (i * 7) % 5 * 1000.0;  // five sizes, many ties
        // As i runs, (i * 13) % 40 takes each value from 0 to 39 once, and the division by 3 folds
        // them into w0 to w13, up to three folders to a name. Adding the same 4096 to every size
        // leaves the size order of this group alike under both flags.
        folders.push_back({"w" + std::to_string((i * 13) % 40 / 3), 1, size, size + 4096});
        if (i % 9 == 0) {
            for (int k = 0; k < 6; ++k) {
                // Six children carry three names twice and the sizes 0 and 10 in turn. Their
                // cluster sizes are all 4096, so with the flag at 1 the whole group is one tie.
                folders.push_back({"s" + std::to_string(k % 3), 2, k % 2 * 10.0, 4096});
            }
        }
    }
    auto childItems = [](const CTamriskDoc& doc, TreeItem parent) {
        std::vector<TreeItem> items;
        const TreeCtrl& tree = doc.GetTreeCtrl();
        for (TreeItem c = tree.GetChildItem(parent); c != TreeItem::kNone;
             c = tree.GetNextSiblingItem(c)) {
            items.push_back(c);
        }
        return items;
    };
    for (auto [order, compare] :
         {std::pair{kSortByName, &CompareByName}, std::pair{kSortBySize, &CompareBySize}}) {
        for (int cluster : {0, 1}) {
            SCOPED_TRACE(order * 10 + cluster);
            CTamriskDoc doc;
            BuildDoc(doc, folders);
            doc.m_nDispByCluster = cluster;
            // Each group in the scan's order, stably sorted with the callback.
            std::vector<std::vector<TreeItem>> expected;
            // The expectation has to be taken before SortTree runs, while the groups still stand
            // in listing order; that is what makes the stable sort resolve ties as a fresh listing
            // would.
            for (std::size_t i = 0; i < folders.size(); ++i) {
                expected.push_back(childItems(doc, doc.m_folders[i].hItem));
                std::stable_sort(
                    expected.back().begin(), expected.back().end(), [&](TreeItem a, TreeItem b) {
                        return compare(static_cast<ItemData>(a), static_cast<ItemData>(b), &doc) <
                               0;
                    });
            }
            SortTree(doc, order);
            for (std::size_t i = 0; i < folders.size(); ++i) {
                EXPECT_EQ(childItems(doc, doc.m_folders[i].hItem), expected[i]) << i;
            }
        }
    }
}

TEST(TreeOrdering, ExpandAllFoldAndDepth) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 0, 0},
                   {"a", 1, 0, 0, false},
                   {"a1", 2, 0, 0, false},
                   {"a11", 3, 0, 0},
                   {"b", 1, 0, 0, false},
                   {"c", 1, 0, 0}});
    TreeCtrl& tree = doc.GetTreeCtrl();
    auto expanded = [&](int i) {
        return tree.IsExpanded(doc.m_folders[static_cast<std::size_t>(i)].hItem);
    };

    // The records are 0 the root, 1 a, 2 a1, 3 a11, 4 b and 5 c.
    ExpandAllFolders(tree);
    EXPECT_TRUE(expanded(0) && expanded(1) && expanded(2));
    EXPECT_FALSE(expanded(4)) << "no children, nothing to expand";

    FoldFolders(tree);
    EXPECT_TRUE(expanded(0)) << "the root keeps its state";
    EXPECT_FALSE(expanded(1));
    EXPECT_TRUE(expanded(2)) << "deeper folders keep theirs and show it when opened again";

    ExpandToDepth(tree, 0);
    EXPECT_FALSE(expanded(0));
    // A folder is open when its level is below the depth: the root (0) and a (1) are, a1 (2) is
    // not, though it was still open after the fold above.
    ExpandToDepth(tree, 2);
    EXPECT_TRUE(expanded(0) && expanded(1));
    EXPECT_FALSE(expanded(2));
}

}  // namespace
}  // namespace tamrisk
