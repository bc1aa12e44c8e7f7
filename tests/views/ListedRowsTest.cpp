// The listed rows of a tree, counted without a list, against a walk of the tree that lists them
// one by one: after single openings and closings, changes in bulk, orders, deletions and grafts,
// on shapes with groups of many children and on chains deeper than any stack.

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/TreeCtrl.h"
#include "support/TreeWalk.h"
#include "views/ListedRows.h"

namespace tamrisk {
namespace {

using Row = testing::WalkedRow;
using testing::WalkListing;

// Every row and every item, both ways.
void ExpectSame(const ListedRows& listed, const TreeCtrl& tree, const std::string& step) {
    const std::vector<Row> rows = WalkListing(tree);
    ASSERT_EQ(listed.Count(), rows.size()) << step;
    std::vector<std::ptrdiff_t> rowOf(tree.HandleLimit(), -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int level = -1;
        ASSERT_EQ(listed.ItemAt(r, &level), rows[r].item) << step << ", row " << r;
        ASSERT_EQ(level, rows[r].level) << step << ", row " << r;
        rowOf[static_cast<std::size_t>(rows[r].item)] = static_cast<std::ptrdiff_t>(r);
    }
    EXPECT_EQ(listed.ItemAt(rows.size()), TreeItem::kNone) << step;
    for (std::uint32_t id = 1; id < tree.HandleLimit(); ++id) {
        const auto item = static_cast<TreeItem>(id);
        if (!tree.IsValid(item)) {
            continue;
        }
        int level = -1;
        ASSERT_EQ(listed.RowOf(item, &level), rowOf[id]) << step << ", item " << id;
        if (rowOf[id] >= 0) {
            ASSERT_EQ(level, rows[static_cast<std::size_t>(rowOf[id])].level) << step;
            ASSERT_EQ(listed.LevelOf(item), level) << step;
        }
    }
}

// Names that order differently from the order of insertion.
std::string Name(std::mt19937& rng) {
    std::string name(1 + rng() % 12, 'a');
    for (char& c : name) {
        c = static_cast<char>('a' + rng() % 26);
    }
    return name;
}

// A tree of `n` items below one root: a wide folder of `wide` children, a chain of `chain`
// levels, and the rest hung below random earlier items; some open.
struct Shape {
    int n;
    int wide;
    int chain;
};

class Forest {
  public:
    explicit Forest(const Shape& shape, unsigned seed) : m_rng(seed) {
        const TreeItem root = Add(TreeItem::kNone);
        std::vector<TreeItem> items{root};
        const TreeItem wide = Add(root);
        items.push_back(wide);
        for (int i = 0; i < shape.wide; ++i) {
            items.push_back(Add(wide));
        }
        TreeItem link = Add(root);
        for (int i = 0; i < shape.chain; ++i) {
            link = Add(link);
        }
        while (static_cast<int>(items.size()) < shape.n) {
            items.push_back(Add(items[m_rng() % items.size()]));
        }
        for (TreeItem item : items) {
            if (m_rng() % 3 != 0) {
                tree.ExpandItem(item, TreeCtrl::Expand::kExpand);
            }
        }
        tree.ExpandItem(root, TreeCtrl::Expand::kExpand);
    }

    TreeItem Add(TreeItem parent) {
        m_names.push_back(Name(m_rng));
        const TreeItem item = tree.InsertItem(m_names.back(), parent);
        tree.SetItemData(item, static_cast<ItemData>(item));
        return item;
    }
    TreeItem AnyItem() {
        for (;;) {
            const auto item = static_cast<TreeItem>(1 + m_rng() % (tree.HandleLimit() - 1));
            if (tree.IsValid(item)) {
                return item;
            }
        }
    }
    unsigned Random() { return m_rng(); }

    TreeCtrl tree;

  private:
    std::mt19937 m_rng;
    std::deque<std::string> m_names;  // the items keep views of them
};

double Handle(const void*, int, TreeItem item) {
    return static_cast<double>(static_cast<std::uint32_t>(item) % 7);
}

TEST(ListedRows, AgreeWithAWalkThroughEveryKindOfChange) {
    const Shape shapes[] = {{60, 5, 3}, {400, 150, 20}, {3000, 700, 300}};
    for (const Shape& shape : shapes) {
        Forest f(shape, 7u + static_cast<unsigned>(shape.n));
        std::deque<std::string> later;  // names of grafted items
        TreeCtrl& tree = f.tree;
        ListedRows listed(&tree);
        const std::string at = "shape of " + std::to_string(shape.n);
        ExpectSame(listed, tree, at + ", as built");
        for (int step = 0; step < 120; ++step) {
            const TreeItem item = f.AnyItem();
            const unsigned kind = f.Random() % 7;
            std::string what = at + ", step " + std::to_string(step) + " kind " +
                               std::to_string(kind) + " on " +
                               std::to_string(static_cast<std::uint32_t>(item));
            switch (kind) {
                case 0:  // one item opened or closed by hand
                    if (tree.ExpandItem(item, TreeCtrl::Expand::kToggle)) {
                        if (tree.IsExpanded(item)) {
                            listed.Opened(item);
                        } else {
                            listed.Closed(item);
                        }
                    }
                    break;
                case 1:  // a few at once, told afterwards
                    for (int i = 0; i < 5; ++i) {
                        const TreeItem some = f.AnyItem();
                        if (tree.ExpandItem(some, TreeCtrl::Expand::kToggle)) {
                            listed.Changed(some);
                        }
                    }
                    break;
                case 2:  // a new order for the whole tree, by name or by a number
                    tree.OrderAllChildren(
                        f.Random() % 2
                            ? TreeCtrl::OrderKey{}
                            : TreeCtrl::OrderKey{TreeCtrl::OrderKey::kLargerNumberFirst, 0},
                        &Handle, nullptr);
                    listed.Reordered();
                    break;
                case 3:  // a subtree goes (never the root)
                    if (tree.GetParentItem(item) != TreeItem::kNone) {
                        const TreeItem parent = tree.GetParentItem(item);
                        const std::size_t rows = listed.RowsBelow(item) + 1;
                        listed.Forget(item);
                        tree.DeleteItem(item);
                        listed.ChildrenGone(parent, rows);
                    }
                    break;
                case 4: {  // the children of an item replaced by another tree's (a rescan)
                    std::size_t gone = 0;
                    for (int i = 0; i < tree.GetChildCount(item); ++i) {
                        const TreeItem child = tree.GetStoredChildAt(item, i);
                        gone += listed.RowsBelow(child) + 1;
                        listed.Forget(child);
                    }
                    tree.DeleteChildren(item);
                    listed.ChildrenGone(item, gone);
                    TreeCtrl scan;
                    const TreeItem top = scan.InsertItem("top");
                    for (int i = 0; i < 4; ++i) {
                        later.push_back(std::to_string(f.Random() % 100));
                        const TreeItem c = scan.InsertItem(later.back(), top);
                        later.push_back("d" + std::to_string(i));
                        scan.InsertItem(later.back(), c);
                        if (i % 2 == 0) {
                            scan.ExpandItem(c, TreeCtrl::Expand::kExpand);
                        }
                    }
                    tree.GraftChildren(item, scan, top);
                    std::size_t came = 0;
                    for (int i = 0; i < tree.GetChildCount(item); ++i) {
                        came += listed.RowsBelow(tree.GetStoredChildAt(item, i)) + 1;
                    }
                    listed.ChildrenCame(item, came);
                    break;
                }
                case 5: {  // the children of one item put in another order
                    tree.SortChildrenBy(item, [&](TreeItem a, TreeItem b) {
                        return tree.GetItemText(a) > tree.GetItemText(b);
                    });
                    listed.Reordered();
                    break;
                }
                default:  // reads only, which put waiting orders to work
                    listed.ItemAt(f.Random() % (listed.Count() + 1));
                    listed.RowOf(item);
                    break;
            }
            ExpectSame(listed, tree, what);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(ListedRows, AChainDeeperThanAnyStack) {
    const int depth = 100000;
    TreeCtrl tree;
    std::vector<TreeItem> chain{tree.InsertItem("r")};
    for (int i = 1; i <= depth; ++i) {
        chain.push_back(tree.InsertItem("d", chain.back()));
    }
    for (TreeItem item : chain) {
        tree.ExpandItem(item, TreeCtrl::Expand::kExpand);
        // As the view tells a change in bulk: parents before their children.
    }
    ListedRows listed(&tree);
    EXPECT_EQ(listed.Count(), static_cast<std::size_t>(depth) + 1);
    int level = 0;
    EXPECT_EQ(listed.ItemAt(depth, &level), chain.back());
    EXPECT_EQ(level, depth);
    EXPECT_EQ(listed.RowOf(chain.back()), depth);
    // Closed halfway down and opened again, as by hand.
    tree.ExpandItem(chain[depth / 2], TreeCtrl::Expand::kCollapse);
    listed.Closed(chain[depth / 2]);
    EXPECT_EQ(listed.Count(), static_cast<std::size_t>(depth / 2) + 1);
    EXPECT_EQ(listed.RowOf(chain.back()), -1);
    tree.ExpandItem(chain[depth / 2], TreeCtrl::Expand::kExpand);
    listed.Opened(chain[depth / 2]);
    EXPECT_EQ(listed.Count(), static_cast<std::size_t>(depth) + 1);
    EXPECT_EQ(listed.ItemAt(depth - 1), chain[depth - 1]);
    EXPECT_EQ(listed.LevelOf(chain[depth - 3]), depth - 3);
}

}  // namespace
}  // namespace tamrisk
