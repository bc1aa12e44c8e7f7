/*
 * Exercises a tree control through its public calls and compares what it reports with simpler
 * references: literal lists of texts, a second tree sorted at once, or a plain node table with a
 * recursive walk. Handles are numbered from 1 in insertion order and freed ones are given out
 * again, so several tests predict exact handle values. Orders asked of the whole tree may wait
 * until a group of children is read, and many checks depend on when that first read happens.
 * Numeric sort keys live in one global table indexed by handle, which has to be sized and filled
 * before an order uses it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TreeCtrl.h"

namespace tamrisk {
namespace {

// Walks from the first child along the next-sibling links, so it shows the order a reader of the
// tree would meet. A parent without children gives an empty list. The texts are copied into
// strings, so the result outlives later changes to the tree.
std::vector<std::string> ChildTexts(const TreeCtrl& tree, TreeItem parent) {
    std::vector<std::string> texts;
    for (TreeItem c = tree.GetChildItem(parent); c != TreeItem::kNone;
         c = tree.GetNextSiblingItem(c)) {
        texts.emplace_back(tree.GetItemText(c));
    }
    return texts;
}

// Rows, siblings and child-at must agree with each other for every child.
void ExpectConsistent(const TreeCtrl& tree, TreeItem parent) {
    int count = tree.GetChildCount(parent);
    TreeItem prev = TreeItem::kNone;
    for (int row = 0; row < count; ++row) {
        TreeItem c = tree.GetChildAt(parent, row);
        // A fatal check in a helper returns from the helper only; the calling test carries on with
        // its next statement.
        ASSERT_NE(c, TreeItem::kNone);
        EXPECT_EQ(tree.GetItemRow(c), row);
        EXPECT_EQ(tree.GetParentItem(c), parent);
        EXPECT_EQ(tree.GetPrevSiblingItem(c), prev);
        if (prev != TreeItem::kNone) {
            // The forward link is checked one step late, from the previous child, because only
            // then is the child it should lead to known.
            EXPECT_EQ(tree.GetNextSiblingItem(prev), c);
        }
        prev = c;
    }
    // One row past the last must answer with no item; for a parent without children this is row 0
    // and the only check made.
    EXPECT_EQ(tree.GetChildAt(parent, count), TreeItem::kNone);
}

// Reads each item's data as its own handle and `param` as the tree that holds the items. A caller
// that stores other data in the items cannot sort with this.
int CompareText(ItemData a, ItemData b, void* param) {
    auto* tree = static_cast<TreeCtrl*>(param);
    return tree->GetItemText(static_cast<TreeItem>(a))
        .compare(tree->GetItemText(static_cast<TreeItem>(b)));
}

// Orders by the first byte alone, so "b2" and "b1" compare equal ('b' - 'b' is 0) and show whether
// a sort is stable. The texts must not be empty, since byte 0 is read unconditionally.
int CompareFirstByte(ItemData a, ItemData b, void* param) {
    auto* tree = static_cast<TreeCtrl*>(param);
    return tree->GetItemText(static_cast<TreeItem>(a))[0] -
           tree->GetItemText(static_cast<TreeItem>(b))[0];
}

TEST(TreeCtrl, InsertsAtTheEndAndAnswersTheNavigationQueries) {
    TreeCtrl tree;
    TreeItem root = tree.InsertItem("root");
    TreeItem a = tree.InsertItem("a", root);
    TreeItem a1 = tree.InsertItem("a1", a);
    TreeItem b = tree.InsertItem("b", root);
    // Added to `a` after `b` went under the root, so children of one parent are not neighbours in
    // insertion order.
    TreeItem a2 = tree.InsertItem("a2", a);

    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetParentItem(root), TreeItem::kNone);
    EXPECT_EQ(ChildTexts(tree, root), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ChildTexts(tree, a), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_TRUE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.ItemHasChildren(b));
    EXPECT_EQ(tree.GetChildItem(b), TreeItem::kNone);
    EXPECT_EQ(tree.GetNextSiblingItem(root), TreeItem::kNone);
    // Rows count within one parent: `a2` is the fifth item inserted but the second child of `a`,
    // hence row 1.
    EXPECT_EQ(tree.GetItemRow(a2), 1);
    EXPECT_EQ(tree.GetItemRow(a1), 0);
    ExpectConsistent(tree, root);
    ExpectConsistent(tree, a);
}

TEST(TreeCtrl, ExpandedBitAndEnsureVisible) {
    TreeCtrl tree;
    TreeItem root = tree.InsertItem("root");
    TreeItem a = tree.InsertItem("a", root);
    TreeItem deep = tree.InsertItem("deep", a);

    EXPECT_FALSE(tree.IsExpanded(root));
    EXPECT_FALSE(tree.ExpandItem(deep, TreeCtrl::Expand::kExpand)) << "no children: never expanded";
    EXPECT_FALSE(tree.IsExpanded(deep));

    // Opens the ancestors `a` and `root`, not the item itself. The result tells whether anything
    // had to be expanded, so the same call repeated returns false.
    EXPECT_TRUE(tree.EnsureVisible(deep));
    EXPECT_TRUE(tree.IsExpanded(root));
    EXPECT_TRUE(tree.IsExpanded(a));
    EXPECT_FALSE(tree.EnsureVisible(deep)) << "nothing left to expand";

    // `a` starts expanded here: the first toggle closes it, the second opens it, the collapse
    // closes it again, and the last collapse finds nothing to change and returns false.
    EXPECT_TRUE(tree.ExpandItem(a, TreeCtrl::Expand::kToggle));
    EXPECT_FALSE(tree.IsExpanded(a));
    EXPECT_TRUE(tree.ExpandItem(a, TreeCtrl::Expand::kToggle));
    EXPECT_TRUE(tree.ExpandItem(a, TreeCtrl::Expand::kCollapse));
    EXPECT_FALSE(tree.ExpandItem(a, TreeCtrl::Expand::kCollapse));
}

TEST(TreeCtrl, SortIsStableAndKeepsItsOrderWhenItemsAreAddedLater) {
    TreeCtrl tree;
    TreeItem root = tree.InsertItem("root");
    for (const char* name : {"b2", "a1", "c1", "b1", "a2"}) {
        // The comparison functions get item data rather than handles, so each item stores its own
        // handle there.
        TreeItem item = tree.InsertItem(name, root);
        tree.SetItemData(item, static_cast<ItemData>(item));
    }
    tree.SortChildren(root, CompareFirstByte, &tree);
    EXPECT_EQ(ChildTexts(tree, root), (std::vector<std::string>{"a1", "a2", "b2", "b1", "c1"}))
        << "equal keys keep their insertion order";
    ExpectConsistent(tree, root);

    // Items inserted after a sort go after the sorted ones; the sorted order stays.
    TreeItem late = tree.InsertItem("a0", root);
    tree.SetItemData(late, static_cast<ItemData>(late));
    // Row 2 is "b2" after the sort. Giving it a child while the root's own list has just grown
    // checks that the two groups do not disturb each other.
    TreeItem child = tree.InsertItem("x", tree.GetChildAt(root, 2));
    EXPECT_EQ(ChildTexts(tree, root),
              (std::vector<std::string>{"a1", "a2", "b2", "b1", "c1", "a0"}));
    EXPECT_EQ(tree.GetParentItem(child), tree.GetChildAt(root, 2));
    ExpectConsistent(tree, root);

    // A second sort covers the late item too: "a0" was last and now comes first, and "b1" passes
    // "b2" because the whole text counts this time.
    tree.SortChildren(root, CompareText, &tree);
    EXPECT_EQ(ChildTexts(tree, root),
              (std::vector<std::string>{"a0", "a1", "a2", "b1", "b2", "c1"}));
    ExpectConsistent(tree, root);
}

TEST(TreeCtrl, DeletingOrTakingAllItemsLeavesAnEmptyTree) {
    for (bool take : {false, true}) {
        SCOPED_TRACE(take);
        TreeCtrl tree;
        TreeItem root = tree.InsertItem("root");
        tree.InsertItem("b", root);
        tree.InsertItem("a", root);
        // Nothing reads the tree after this call, so the order by text is still outstanding when
        // the items are taken or deleted.
        tree.OrderAllChildren({TreeCtrl::OrderKey::kText, 0}, nullptr, nullptr);
        if (take) {
            const TreeCtrl taken = tree.TakeAllItems();
            const TreeItem old = taken.GetRootItem();
            ASSERT_NE(old, TreeItem::kNone);
            EXPECT_EQ(taken.GetItemText(old), "root");
            // Inserted as "b", "a" but read as "a", "b": the order asked for before the move goes
            // along with the taken items.
            EXPECT_EQ(ChildTexts(taken, old), (std::vector<std::string>{"a", "b"}));
        } else {
            tree.DeleteAllItems();
        }
        EXPECT_EQ(tree.GetCount(), 0u);
        EXPECT_EQ(tree.GetRootItem(), TreeItem::kNone);
        // The emptied tree must be usable again at once, with the first new item as its root.
        TreeItem again = tree.InsertItem("again");
        EXPECT_EQ(tree.GetRootItem(), again);
        EXPECT_FALSE(tree.ItemHasChildren(again));
        tree.InsertItem("y", again);
        tree.InsertItem("x", again);
        EXPECT_EQ(ChildTexts(tree, again), (std::vector<std::string>{"y", "x"}))
            << "no order asked of the tree before carries over";
    }
}

// Every item below `parent` with its depth, in pre-order, as "text@depth".
std::vector<std::string> Outline(const TreeCtrl& tree, TreeItem parent, int depth = 0) {
    // Recursion numbers the direct children of `parent` 0 and leaves `parent` itself out. It uses
    // one call frame per level, so it suits only shallow trees.
    std::vector<std::string> lines;
    for (TreeItem c = tree.GetChildItem(parent); c != TreeItem::kNone;
         c = tree.GetNextSiblingItem(c)) {
        lines.push_back(std::string(tree.GetItemText(c)) + "@" + std::to_string(depth));
        // The child's lines follow the child at once, which is what makes the list pre-order;
        // moving them avoids copying the strings at each level.
        for (std::string& line : Outline(tree, c, depth + 1)) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

TEST(TreeCtrl, GraftedSubtreesReuseTheLowestHandlesInPreorder) {
    TreeCtrl tree;
    TreeItem root = tree.InsertItem("root");
    TreeItem a = tree.InsertItem("a", root);
    tree.InsertItem("b", root);
    TreeItem c = tree.InsertItem("c", root);
    TreeItem a1 = tree.InsertItem("a1", a);
    TreeItem a2 = tree.InsertItem("a2", a);
    tree.InsertItem("a11", a1);
    tree.ExpandItem(a, TreeCtrl::Expand::kExpand);

    // The handles run root 1, a 2, b 3, c 4, a1 5, a2 6, a11 7. Deleting below `a` removes the
    // last three, grandchild included, and leaves 5, 6 and 7 free.
    EXPECT_EQ(tree.DeleteChildren(a), 3u);
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_FALSE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.IsValid(a1));
    EXPECT_FALSE(tree.IsValid(a2));

    TreeCtrl source;
    TreeItem s = source.InsertItem("/path/of/a");
    TreeItem x = source.InsertItem("x", s);
    TreeItem y = source.InsertItem("y", s);
    TreeItem x1 = source.InsertItem("x1", x);
    TreeItem x2 = source.InsertItem("x2", x);
    // An expanded item and an image are set in the source to see that a graft carries this state
    // over with the items.
    source.ExpandItem(x, TreeCtrl::Expand::kExpand);
    source.SetItemImage(y, 7, 7);
    // The result is indexed by source handle and gives the handle of the copy in `tree`. The
    // source's top item is not copied: its entry leads to `a`, the item that receives its
    // children.
    std::vector<TreeItem> copyOf = tree.GraftChildren(a, source, s);

    EXPECT_EQ(Outline(tree, root),
              (std::vector<std::string>{"a@0", "x@1", "x1@2", "x2@2", "y@1", "b@0", "c@0"}));
    ExpectConsistent(tree, root);
    ExpectConsistent(tree, a);
    ExpectConsistent(tree, copyOf[static_cast<std::uint32_t>(x)]);
    // The three freed handles first, lowest first, in pre-order; then new ones.
    std::vector<TreeItem> made = {
        copyOf[static_cast<std::uint32_t>(x)], copyOf[static_cast<std::uint32_t>(x1)],
        copyOf[static_cast<std::uint32_t>(x2)], copyOf[static_cast<std::uint32_t>(y)]};
    // Four items are made from three free handles: x gets 5, x1 gets 6, x2 gets 7, and y takes the
    // new handle 8.
    EXPECT_EQ(made[0], std::min({a1, a2}));
    EXPECT_TRUE(std::is_sorted(made.begin(), made.end()));
    EXPECT_EQ(made[3], static_cast<TreeItem>(8)) << "freed ones used up: the next new handle";
    for (TreeItem item : made) {
        // The copy's data must be its handle in this tree, not the one it had in the source.
        EXPECT_EQ(tree.GetItemData(item), static_cast<ItemData>(item));
    }
    EXPECT_TRUE(tree.IsExpanded(made[0]));
    EXPECT_EQ(tree.GetItemImage(made[3]), 7);
    EXPECT_EQ(copyOf[static_cast<std::uint32_t>(s)], a);

    // An item taken out: its later siblings move up; its whole subtree goes.
    EXPECT_EQ(tree.DeleteItem(a), 5u);
    EXPECT_EQ(Outline(tree, root), (std::vector<std::string>{"b@0", "c@0"}));
    // `c` stood in row 2 behind `a` and `b`; with `a` gone it moves to row 1.
    EXPECT_EQ(tree.GetItemRow(c), 1);
    ExpectConsistent(tree, root);
    EXPECT_EQ(tree.GetCount(), 3u);
}

TEST(TreeCtrl, AGraftTakesTheListingItIsGivenOnlyWhereItHoldsTheWholeSubtreeParentsFirst) {
    TreeCtrl source;
    const TreeItem s = source.InsertItem("/s");
    const TreeItem x = source.InsertItem("x", s);
    const TreeItem y = source.InsertItem("y", s);
    const TreeItem x1 = source.InsertItem("x1", x);
    const TreeItem x2 = source.InsertItem("x2", x);
    // Puts y before x. Their data are 3 and 2: comparing (x, y) gives 1, so x goes after y, and
    // (y, x) gives -1. Rows in the source now differ from handle order, which lets the test tell
    // the two apart.
    source.SortChildren(
        s, [](ItemData, ItemData b, void*) { return b == 3 ? 1 : -1; }, nullptr);
    // A tree with freed handles to give out again.
    auto graft = [&](std::span<const TreeItem> listing) {
        auto tree = std::make_unique<TreeCtrl>();
        const TreeItem root = tree->InsertItem("root");
        const TreeItem a = tree->InsertItem("a", root);
        // The inner insertion runs first, giving a0 handle 3 and a1 handle 4; "b" then takes 5.
        // Deleting below `a` frees 3 and 4, so the graft starts with reused handles and goes on
        // with new ones.
        tree->InsertItem("a1", tree->InsertItem("a0", a));
        tree->InsertItem("b", root);
        tree->DeleteChildren(a);
        std::vector<TreeItem> copyOf = tree->GraftChildren(a, source, s, listing);
        ExpectConsistent(*tree, root);
        return std::make_pair(std::move(tree), std::move(copyOf));
    };
    // Without a listing the graft has to find the subtree by itself; this result is the reference
    // for the listings below.
    const auto [plain, plainCopies] = graft({});
    EXPECT_EQ(Outline(*plain, plain->GetRootItem()),
              (std::vector<std::string>{"a@0", "y@1", "x@1", "x1@2", "x2@2", "b@0"}));
    // The handles in the pre-order as listed (x before y), the rows as they stand.
    EXPECT_LT(plainCopies[static_cast<std::uint32_t>(x2)],
              plainCopies[static_cast<std::uint32_t>(y)]);
    // Only the first list is complete with parents first. The others must not change the outcome:
    // each graft has to give the same outline and the same handles as one without a listing.
    const std::vector<std::vector<TreeItem>> listings = {
        {x, x1, x2, y},     // as the scan's records hold it
        {x, x1, y},         // one missing
        {x1, x, x2, y},     // a child before its parent
        {x, x, x1, x2, y},  // one twice
        {s, x, x1, x2, y},  // the source's folder itself
    };
    for (const std::vector<TreeItem>& listing : listings) {
        SCOPED_TRACE(listing.size());
        const auto [tree, copies] = graft(listing);
        EXPECT_EQ(Outline(*tree, tree->GetRootItem()), Outline(*plain, plain->GetRootItem()));
        EXPECT_EQ(copies, plainCopies);
    }
}

TEST(TreeCtrl, ChangesInPlaceKeepTheChildArraysSmallAndLaterInsertionsWork) {
    TreeCtrl tree;
    TreeItem root = tree.InsertItem("root");
    TreeItem keep = tree.InsertItem("keep", root);
    TreeItem again = tree.InsertItem("again", root);
    TreeCtrl source;
    TreeItem s = source.InsertItem("s");
    for (int i = 0; i < 500; ++i) {
        // Each round adds a "mid" under `s` and a "leaf" under it, so a graft brings 1000 items of
        // which 500 are direct children.
        source.InsertItem("leaf", source.InsertItem("mid", s));
    }
    for (int round = 0; round < 40; ++round) {
        // The first round deletes nothing, as `again` has no children yet; each later round
        // removes the 1000 items of the graft before it.
        tree.DeleteChildren(again);
        tree.GraftChildren(again, source, s);
    }
    // The 3 are root, keep and again; only the last graft's 1000 items may remain.
    EXPECT_EQ(tree.GetCount(), 3u + 1000u);
    EXPECT_LT(tree.MemoryUsage(), 200000u) << "40 grafts of 1000 items must not keep 40000 slots";
    ExpectConsistent(tree, again);
    // Items inserted the scan's way after changes in place find their places too.
    TreeItem late = tree.InsertItem("late", keep);
    tree.InsertItem("later", root);
    EXPECT_EQ(tree.GetParentItem(late), keep);
    EXPECT_EQ(ChildTexts(tree, root), (std::vector<std::string>{"keep", "again", "later"}));
    EXPECT_EQ(tree.GetChildCount(again), 500);
    ExpectConsistent(tree, root);
    ExpectConsistent(tree, again);
}

TEST(TreeCtrl, ManyChildrenStayIndexedInConstantSteps) {
    // A folder of 100,000 sub-folders: row lookups and sibling steps must not walk the list.
    TreeCtrl tree;
    TreeItem root = tree.InsertItem("root");
    std::vector<std::string> names;
    // All names are made before the first insertion and the vector is not changed afterwards, so
    // no text moves while the tree is in use.
    names.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        names.push_back(std::to_string(i));
    }
    for (const std::string& n : names) {
        tree.InsertItem(n, root);
    }
    EXPECT_EQ(tree.GetChildCount(root), 100000);
    EXPECT_EQ(tree.GetItemText(tree.GetChildAt(root, 99999)), "99999");
    int steps = 0;
    for (TreeItem c = tree.GetChildItem(root); c != TreeItem::kNone;
         c = tree.GetNextSiblingItem(c)) {
        ++steps;
    }
    // The exact count shows that the sibling links neither skip a child nor end early.
    EXPECT_EQ(steps, 100000);
}

// Numbers for the orders by number, per handle; a test changes them between orders.
std::vector<double> g_numbers;

// Source 1 negates the number, so "larger first" turns into smallest first: of 1 and 4, source 0
// puts 4 first, while source 1 compares -1 with -4 and puts 1 first. The table must have an entry
// for the item's handle, since the index is not checked.
double NumberOf(const void*, int source, TreeItem item) {
    const double n = g_numbers[static_cast<std::uint32_t>(item)];
    return source == 0 ? n : -n;
}

// The same tree twice: one ordered at once by stable sorts, one by OrderAllChildren.
struct TwoTrees {
    explicit TwoTrees(unsigned seed) {
        // The seed is fixed by the caller, so a failure comes back with the same tree.
        std::mt19937 rng(seed);
        for (TreeCtrl* t : {&now, &later}) {
            t->InsertItem("root");
        }
        names.emplace_back("root");
        // The root is handle 1 and round i makes handle i + 2. Rounds 5000 to 5299 go under handle
        // 5001, made in round 4999. Later rounds draw a parent from 1 to i / 2 + 1, for example 1
        // to 2651 when i is 5300, so the parent exists already.
        for (int i = 0; i < 7000; ++i) {
            // One group of five thousand (whose keys are read in handle order), a few above the
            // stamp's size and many small ones; names and numbers with ties, so that the earlier
            // orders show through.
            const auto parent =
                static_cast<TreeItem>(i < 5000 ? 1 : 1 + (i < 5300 ? 5000 : rng() % (i / 2 + 1)));
            // Four letters with no tail or one of three tails make 16 possible names for 7000
            // items, so ties are certain. Both trees get the same stored string.
            names.push_back(std::string(1, static_cast<char>('a' + rng() % 4)) +
                            (rng() % 3 ? "" : "long-tail-" + std::to_string(rng() % 3)));
            for (TreeCtrl* t : {&now, &later}) {
                t->InsertItem(names.back(), parent);
            }
        }
        // Sized by the handle limit and not by the item count, because the table is indexed by
        // handle.
        g_numbers.assign(now.HandleLimit(), 0.0);
        for (double& n : g_numbers) {
            n = static_cast<double>(rng() % 5);
        }
    }
    void Order(TreeCtrl::OrderKey key) {
        // This tree gets one call for all its groups, while the other sorts group after group at
        // once. Both must start from the same earlier order, as each order breaks its ties by the
        // one before.
        later.OrderAllChildren(key, &NumberOf, nullptr);
        for (std::uint32_t id = 0; id < now.HandleLimit(); ++id) {
            const auto parent = static_cast<TreeItem>(id);
            // Id 0 is not an item, as handles start at 1, but it is let through: it stands for the
            // parent of the top-level items. Other ids are skipped if their item was deleted.
            if (id != 0 && !now.IsValid(parent)) {
                continue;
            }
            now.SortChildrenBy(parent, [&](TreeItem a, TreeItem b) {
                if (key.kind == TreeCtrl::OrderKey::kText) {
                    return now.GetItemText(a) < now.GetItemText(b);
                }
                return NumberOf(nullptr, key.source, a) > NumberOf(nullptr, key.source, b);
            });
        }
    }
    // Reading `later` here is also what makes its waiting orders take effect, so a call to this
    // ends the period in which orders pile up.
    void ExpectSame(const std::string& step) {
        for (std::uint32_t id = 0; id < now.HandleLimit(); ++id) {
            const auto parent = static_cast<TreeItem>(id);
            if (id != 0 && !now.IsValid(parent)) {
                continue;
            }
            ASSERT_EQ(ChildTexts(later, parent), ChildTexts(now, parent)) << step << ", " << id;
            for (int row = 0; row < now.GetChildCount(parent); ++row) {
                // Equal texts are not enough, since many items share a name; the handles show
                // whether two namesakes changed places. The text check before it has already
                // settled that both groups have the same number of rows.
                ASSERT_EQ(later.GetChildAt(parent, row), now.GetChildAt(parent, row)) << step;
            }
            ExpectConsistent(later, parent);
        }
    }
    // Appending to a deque leaves its earlier strings where they are. Declared before the trees,
    // it is also destroyed after them, so the names outlast both.
    std::deque<std::string> names;
    TreeCtrl now;
    TreeCtrl later;
};

TEST(TreeCtrl, OrdersLeftForLaterReadAsTheyWouldHaveBeenDoneAtOnce) {
    const TreeCtrl::OrderKey byName{};
    const TreeCtrl::OrderKey byNumber{TreeCtrl::OrderKey::kLargerNumberFirst, 0};
    const TreeCtrl::OrderKey byOtherNumber{TreeCtrl::OrderKey::kLargerNumberFirst, 1};
    TwoTrees t(3);
    // Orders one after another with nothing read between: ties of the last keep the order of
    // the one before, which keeps the one before it.
    t.Order(byName);
    t.Order(byNumber);
    // The reverse order separates the same items as `byNumber` and leaves the same ties. After the
    // last order the result is therefore larger number first, then name, then insertion order.
    t.Order(byOtherNumber);
    t.Order(byNumber);
    t.ExpectSame("three orders, read once");
    // Read between orders: only some groups were put in order when the next one came.
    t.Order(byName);
    // Touches the groups of handles 1, 4, 7 and so on. Those are then in name order while the
    // others still have that order waiting when the next one arrives.
    for (std::uint32_t id = 1; id < t.later.HandleLimit(); id += 3) {
        t.later.GetChildItem(static_cast<TreeItem>(id));
    }
    t.Order(byNumber);
    t.ExpectSame("orders with reads between");
    // An item added to a group that waits lands after the ordered ones, as after a sort.
    t.Order(byName);
    for (TreeCtrl* tree : {&t.now, &t.later}) {
        tree->InsertItem("aaa-added", static_cast<TreeItem>(1));
    }
    // The added item's handle may lie past the end of the table, which was sized before it
    // existed; an order by number would then read beyond the end.
    g_numbers.resize(t.now.HandleLimit(), 0.0);
    t.ExpectSame("an item added after an order");
    // A deletion in a group that waits.
    t.Order(byNumber);
    for (TreeCtrl* tree : {&t.now, &t.later}) {
        // Picks the victim by stored position and not by row, as reading rows could put the
        // waiting group in order first. The comparison that follows holds only if position 5 names
        // the same item in both trees.
        tree->DeleteItem(tree->GetStoredChildAt(static_cast<TreeItem>(1), 5));
    }
    t.ExpectSame("a deletion in a waiting group");
    // Numbers that change after an order: what waits is settled around them first.
    t.Order(byOtherNumber);
    const TreeItem changed = t.now.GetStoredChildAt(t.now.GetStoredChildAt(TreeItem::kNone, 0), 7);
    // Has to come before the number changes. `now` was sorted with the old number; if the group in
    // `later` were first put in order afterwards, the raised number would send this item to the
    // end, since source 1 puts the smallest first.
    t.later.SettleOrderAround(changed);
    g_numbers[static_cast<std::uint32_t>(changed)] += 100;
    t.ExpectSame("a number changed after its group was settled");
    // More orders than an item's count of them holds.
    for (int i = 0; i < 300; ++i) {
        t.Order(i % 2 ? byName : byNumber);
    }
    t.ExpectSame("300 orders");
}

TEST(TreeCtrl, OneChildMovedIntoPlaceAsAWholeSortWouldPutIt) {
    // Groups in order by number then handle; one child's number changes: judged by its
    // neighbours and moved, against the whole group sorted again. Groups of one, two and many,
    // the child first, in the middle and last, moving up, down and not at all, with ties.
    const std::vector<TreeCtrl::OrderKey> keys{{TreeCtrl::OrderKey::kLargerNumberFirst, 0},
                                               {TreeCtrl::OrderKey::kLargerNumberFirst, 2}};
    // Source 2 gives the negated handle, so with larger first the lower handle wins: -5 comes
    // before -9. As a second key it leaves no ties, so there is exactly one right order to compare
    // with.
    auto number = [](const void*, int source, TreeItem item) {
        return source == 2 ? -static_cast<double>(static_cast<std::uint32_t>(item))
                           : g_numbers[static_cast<std::uint32_t>(item)];
    };
    std::mt19937 rng(7);
    for (int size : {1, 2, 3, 9, 200}) {
        for (int trial = 0; trial < 40; ++trial) {
            TreeCtrl moved;
            TreeCtrl sorted;
            std::deque<std::string> names;
            for (TreeCtrl* t : {&moved, &sorted}) {
                t->InsertItem("root");
            }
            const auto root = static_cast<TreeItem>(1);
            for (int i = 0; i < size; ++i) {
                names.push_back(std::to_string(i));
                for (TreeCtrl* t : {&moved, &sorted}) {
                    t->InsertItem(names.back(), root);
                }
            }
            // Both trees were filled alike and share handles, so one table serves both.
            g_numbers.assign(moved.HandleLimit(), 0.0);
            for (double& n : g_numbers) {
                n = static_cast<double>(rng() % 6);
            }
            for (TreeCtrl* t : {&moved, &sorted}) {
                t->SortChildrenByKeys(root, keys, number, nullptr);
            }
            const int row = static_cast<int>(rng() % static_cast<unsigned>(size));
            const TreeItem child = moved.GetChildAt(root, row);
            // The table is changed behind the trees' backs: both groups keep their old
            // arrangement, with at most this one child out of place. The draw may also repeat the
            // old number.
            g_numbers[static_cast<std::uint32_t>(child)] = static_cast<double>(rng() % 6);
            SCOPED_TRACE(std::to_string(size) + " children, row " + std::to_string(row) +
                         ", trial " + std::to_string(trial));
            // The neighbours alone suffice for the verdict because the rest of the group is still
            // in order. `sorted` has the same arrangement and checks the whole group, so both must
            // agree; this has to run before either tree is rearranged.
            EXPECT_EQ(moved.InKeyOrderBesideSiblings(child, keys, number, nullptr),
                      sorted.ChildrenInKeyOrder(root, keys, number, nullptr));
            // Returns the row the child came from, even when it does not have to move.
            EXPECT_EQ(moved.MoveIntoKeyOrder(child, keys, number, nullptr), row);
            sorted.SortChildrenByKeys(root, keys, number, nullptr);
            // Names are unique here, so equal texts mean the same items.
            ASSERT_EQ(ChildTexts(moved, root), ChildTexts(sorted, root));
            ExpectConsistent(moved, root);
        }
    }
}

TEST(TreeCtrl, GroupStampsChangeWithTheGroup) {
    TreeCtrl tree;
    std::deque<std::string> names;
    const TreeItem root = tree.InsertItem("root");
    const TreeItem small = tree.InsertItem("small", root);
    // Together with "small" the root gets six children more than `kStampedGroup`, so it still
    // counts as a large group after one deletion.
    for (int i = 0; i < TreeCtrl::kStampedGroup + 5; ++i) {
        names.push_back(std::to_string(100 - i));
        tree.InsertItem(names.back(), root);
    }
    tree.InsertItem("one", small);
    tree.BuildIndex();
    EXPECT_EQ(tree.GroupStamp(small), 0u) << "a small group has none";
    std::uint64_t stamp = tree.GroupStamp(root);
    // Each call compares with the stamp of the step before and then keeps the new one, so every
    // step has to change the stamp by itself.
    auto changes = [&](const char* what) {
        const std::uint64_t now = tree.GroupStamp(root);
        EXPECT_NE(now, stamp) << what;
        stamp = now;
    };
    tree.OrderAllChildren({}, nullptr, nullptr);
    // Asking for the order leaves it waiting; settling this group carries it out before the stamp
    // is read.
    tree.SettleChildren(root);
    changes("put in order");
    tree.DeleteItem(tree.GetChildAt(root, 3));
    changes("a child deleted");
    names.push_back("new");
    tree.InsertItem(names.back(), root);
    tree.BuildIndex();
    changes("a child added");
    // Ordered by name, "small" was last, and "new" was then added behind it, so this sort has at
    // least those two to swap. No data is set in this test, so `CompareText` relies on each item's
    // data being its handle from insertion.
    tree.SortChildren(root, CompareText, &tree);
    changes("sorted");
}

// A tree shape as its items' levels in pre-order ("0 1 1 0": two top-level items, the first
// with two children), kept apart from TreeCtrl as a reference: each node's children in order.
struct Shape {
    explicit Shape(const std::string& levels) {
        // The latest node seen at each level. A node's parent is the entry one level up, so a
        // level may exceed the one before it by one at most, and the first must be 0.
        std::vector<int> lastAt;
        std::istringstream in(levels);
        for (int level = 0; in >> level;) {
            const int node = static_cast<int>(parent.size());
            parent.push_back(level == 0 ? -1 : lastAt[static_cast<std::size_t>(level - 1)]);
            children.emplace_back();
            (level == 0 ? top : children[static_cast<std::size_t>(parent.back())]).push_back(node);
            // Shrinking forgets deeper levels of a finished branch. In "0 1 2 0 1 0", node 3 cuts
            // the list to one entry, so node 4 finds node 3 as its parent and not node 0.
            lastAt.resize(static_cast<std::size_t>(level) + 1);
            lastAt[static_cast<std::size_t>(level)] = node;
        }
    }
    void ReverseChildren() {
        std::reverse(top.begin(), top.end());
        for (auto& c : children) {
            std::reverse(c.begin(), c.end());
        }
    }
    // The reference: (node, depth) in pre-order below `root` (-1: every node), not descending
    // into nodes that `into` refuses.
    template <typename Into>
    void Preorder(int root, Into into, std::vector<std::pair<int, int>>& out) const {
        // The lambda receives itself as `self`, since it has no name to call itself by. A node is
        // recorded before `into` is asked, so a refused node still appears and only its
        // descendants are left out.
        auto visit = [&](auto& self, int node, int depth) -> void {
            out.emplace_back(node, depth);
            if (into(node)) {
                for (int c : children[static_cast<std::size_t>(node)]) {
                    self(self, c, depth + 1);
                }
            }
        };
        // Depth counts from the start node, which is 0 wherever it lies in the tree.
        for (int start : root < 0 ? top : std::vector<int>{root}) {
            visit(visit, start, 0);
        }
    }

    std::vector<int> parent;
    std::vector<std::vector<int>> children;
    std::vector<int> top;
};

TEST(TreeCtrlPreorderWalk, VisitsEverySubtreeAsTheReferenceDoes) {
    const char* const shapes[] = {
        "",                           // an empty tree
        "0",                          // a leaf
        "0 1 2 3 4",                  // a chain
        "0 1 1 1 1",                  // one level, wide
        "0 1 2 2 1 2 3 3 1",          // inner items with later siblings at every level
        "0 1 2 0 1 0",                // several top-level items
        "0 1 2 3 4 1 0 1 2 3 2 1 2",  // deep branches that end together
    };
    for (const char* levels : shapes) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string("\"") + levels + "\"" + (reversed ? " reversed" : ""));
            Shape shape(levels);
            TreeCtrl tree;
            std::vector<TreeItem> itemOf;
            std::vector<std::string> names;
            // All names are in place before the tree gets its first item, so growing this vector
            // cannot move a text already handed over.
            for (std::size_t n = 0; n < shape.parent.size(); ++n) {
                names.push_back(std::to_string(n));
            }
            for (std::size_t n = 0; n < shape.parent.size(); ++n) {
                // Nodes are numbered in pre-order, so a parent's item is already in `itemOf` when
                // its child is inserted.
                const int p = shape.parent[n];
                itemOf.push_back(tree.InsertItem(
                    names[n], p < 0 ? TreeItem::kNone : itemOf[static_cast<std::size_t>(p)]));
            }
            if (reversed) {
                // Rows no longer follow the handles.
                shape.ReverseChildren();
                // Siblings get rising handles as they are inserted, so sorting by the higher
                // handle first gives the same order as reversing each list in the reference.
                auto later = [](TreeItem a, TreeItem b) { return a > b; };
                // The top-level items are the children of no item and need a call of their own.
                tree.SortChildrenBy(TreeItem::kNone, later);
                for (TreeItem item : itemOf) {
                    tree.SortChildrenBy(item, later);
                }
            }
            // The position in `itemOf` is the node number. An unknown item would give the size of
            // the list, a number the reference does not contain.
            auto nodeOf = [&](TreeItem item) {
                return static_cast<int>(std::find(itemOf.begin(), itemOf.end(), item) -
                                        itemOf.begin());
            };
            // Every node as the root, and the whole tree; descending everywhere, and only into
            // even nodes (as the listed walk descends only into open folders).
            for (int root = -1; root < static_cast<int>(itemOf.size()); ++root) {
                const TreeItem rootItem =
                    root < 0 ? TreeItem::kNone : itemOf[static_cast<std::size_t>(root)];
                for (bool pruned : {false, true}) {
                    SCOPED_TRACE("root " + std::to_string(root) + (pruned ? " pruned" : ""));
                    // With pruning, odd nodes are visited but not entered.
                    auto into = [&](int node) { return !pruned || node % 2 == 0; };
                    std::vector<std::pair<int, int>> expected;
                    shape.Preorder(root, into, expected);
                    std::vector<std::pair<int, int>> walked;
                    // Whether to descend is decided when leaving an item: `Next` is told if the
                    // children of the current one are to follow.
                    for (TreeCtrl::PreorderWalk w(tree, rootItem); !w.Done();
                         w.Next(into(nodeOf(w.Item())))) {
                        walked.emplace_back(nodeOf(w.Item()), w.Depth());
                    }
                    EXPECT_EQ(walked, expected);
                    // The range form offers no way to refuse a subtree, so it is compared with the
                    // full walk only.
                    if (!pruned) {
                        std::vector<int> ranged;
                        for (TreeItem item : tree.Preorder(rootItem)) {
                            ranged.push_back(nodeOf(item));
                        }
                        // Must be fatal, as the loop after it indexes `expected` by positions in
                        // `ranged`.
                        ASSERT_EQ(ranged.size(), expected.size());
                        for (std::size_t i = 0; i < ranged.size(); ++i) {
                            EXPECT_EQ(ranged[i], expected[i].first);
                        }
                    }
                }
            }
        }
    }
}

TEST(TreeCtrlPreorderWalk, DeepChainsWalkWithoutAStack) {
    // 100,000 levels, then a second top-level item: leaving the chain climbs all of it at once.
    constexpr int kLevels = 100000;
    TreeCtrl tree;
    std::vector<TreeItem> chain;
    for (int i = 0; i < kLevels; ++i) {
        chain.push_back(tree.InsertItem("c", i == 0 ? TreeItem::kNone : chain.back()));
    }
    const TreeItem after = tree.InsertItem("after");

    int i = 0;
    TreeCtrl::PreorderWalk whole(tree, TreeItem::kNone);
    // The bound on `i` stops the loop after the chain, so the step out of its deepest item is
    // examined separately below.
    for (; !whole.Done() && i < kLevels; whole.Next(), ++i) {
        ASSERT_EQ(whole.Item(), chain[static_cast<std::size_t>(i)]);
        ASSERT_EQ(whole.Depth(), i);
    }
    ASSERT_FALSE(whole.Done());
    EXPECT_EQ(whole.Item(), after);
    EXPECT_EQ(whole.Depth(), 0);
    whole.Next();
    EXPECT_TRUE(whole.Done());
    whole.Next();
    EXPECT_TRUE(whole.Done()) << "past the end it stays there";

    // From the middle: the lower half only, and nothing after it.
    std::size_t count = 0;
    int deepest = 0;
    // Starts at level 50,000 and meets levels 50,000 to 99,999: 50,000 items, the last at depth
    // 49,999 relative to the start. `after` must not appear, as it lies outside this subtree.
    for (TreeCtrl::PreorderWalk w(tree, chain[kLevels / 2]); !w.Done(); w.Next()) {
        ++count;
        deepest = std::max(deepest, w.Depth());
    }
    EXPECT_EQ(count, static_cast<std::size_t>(kLevels / 2));
    EXPECT_EQ(deepest, kLevels / 2 - 1);

    // Past a subtree without entering it.
    TreeCtrl::PreorderWalk skip(tree, TreeItem::kNone);
    // From the top of the chain, refusing to descend passes over 99,999 items and lands on the
    // next top-level one.
    skip.Next(false);
    EXPECT_EQ(skip.Item(), after);
    EXPECT_EQ(skip.Depth(), 0);
}

TEST(TreeCtrlPreorderWalk, FollowsChildrenSortedAsItReachesThem) {
    // Sorting the current item's children on the way, as the ordering commands do, decides the
    // order in which the walk meets them.
    TreeCtrl tree;
    const TreeItem root = tree.InsertItem("r");
    const TreeItem a = tree.InsertItem("a", root);
    tree.InsertItem("a2", a);
    tree.InsertItem("a1", a);
    tree.InsertItem("c", root);
    tree.InsertItem("b", root);
    std::vector<std::string> seen;
    for (TreeItem item : tree.Preorder(root)) {
        seen.emplace_back(tree.GetItemText(item));
        // Runs while the walk stands on `item`, before it steps to the first child. Sorting "r"
        // turns a, c, b into a, b, c, and sorting "a" turns a2, a1 into a1, a2. This works only
        // because the walk has not fetched the next item beforehand.
        tree.SortChildrenBy(item, [&](TreeItem x, TreeItem y) {
            return tree.GetItemText(x) < tree.GetItemText(y);
        });
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"r", "a", "a1", "a2", "b", "c"}));
}

TEST(TreeCtrlPreorderWalk, MeetsChildrenInAnOrderThatStillWaits) {
    // Inserted against name order; the order by name is asked for and nothing read since, so
    // every group still waits when the walk reaches it, including above a walk begun lower down.
    TreeCtrl tree;
    const TreeItem root = tree.InsertItem("r");
    const TreeItem c = tree.InsertItem("c", root);
    tree.InsertItem("c2", c);
    const TreeItem c1 = tree.InsertItem("c1", c);
    tree.InsertItem("b", root);
    tree.InsertItem("a", root);
    tree.BuildIndex();
    auto walked = [&](TreeItem from, TreeItem within) {
        std::vector<std::string> seen;
        // Steps with the single-step function and no walk object, so the starting item need not be
        // the top of the range given by `within`.
        for (TreeItem item = from; item != TreeItem::kNone;
             item = tree.NextInPreorder(item, within, true)) {
            seen.emplace_back(tree.GetItemText(item));
        }
        return seen;
    };
    tree.OrderAllChildren({}, nullptr, nullptr);
    // In stored order c1 is the last child of `c` and c2 would be missed. In name order c2
    // follows, and the climb then finds `c` last among a, b, c and ends; in stored order c, b, a
    // the walk would go on to b.
    EXPECT_EQ(walked(c1, TreeItem::kNone), (std::vector<std::string>{"c1", "c2"}))
        << "from a row of a group that waits";
    // The first walk has read some groups, so the order is asked for again to leave them waiting
    // once more.
    tree.OrderAllChildren({}, nullptr, nullptr);
    std::vector<std::string> whole;
    for (TreeItem item : tree.Preorder(TreeItem::kNone)) {
        whole.emplace_back(tree.GetItemText(item));
    }
    EXPECT_EQ(whole, (std::vector<std::string>{"r", "a", "b", "c", "c1", "c2"}));
}

}  // namespace
}  // namespace tamrisk
