// The treemap's layout and shading: tiles whose areas are their sizes, nested in their parents and
// covering them once, pruned below the smallest tile, hit where they are painted, on hand-made,
// generated, scanned and very deep results.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "scan/ScanJob.h"
#include "support/TempTree.h"
#include "views/TreemapCushions.h"
#include "views/TreemapLayout.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;
using testing::FolderSpec;
using testing::TempTree;

TreeItem Root(const CTamriskDoc& doc) {
    return doc.GetTreeCtrl().GetRootItem();
}

// The item of the folder at `path` below the root ("a/b"), or kNone.
TreeItem ItemAt(const CTamriskDoc& doc, const std::string& path) {
    // Walks one name at a time among the children of the item reached so far. An empty path
    // returns the root at once, a name that is not found ends the walk with kNone, and of siblings
    // with the same name the first is taken.
    const TreeCtrl& tree = doc.GetTreeCtrl();
    TreeItem at = Root(doc);
    std::size_t from = 0;
    while (at != TreeItem::kNone && from < path.size()) {
        // find gives npos for the last name, so min ends that name at the path's end. For "a/b"
        // the slash is at 1 and the next start 2, then the end is 3 and the start 4, which stops
        // the loop.
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string name = path.substr(from, slash - from);
        TreeItem child = tree.GetChildItem(at);
        while (child != TreeItem::kNone && tree.GetItemText(child) != name) {
            child = tree.GetNextSiblingItem(child);
        }
        at = child;
        from = slash + 1;
    }
    return at;
}

// What a tile is, for messages: "a/b", "a/b files", "a/b rest".
std::string Name(const CTamriskDoc& doc, const TreemapLayout& layout, int tile) {
    // HitTest, TileOf and Neighbour answer -1 for no tile; turning that into text lets a test
    // compare names without a separate case.
    if (tile < 0) {
        return "(none)";
    }
    const TreemapTile& t = layout.Tile(tile);
    std::string name(doc.GetTreeCtrl().GetItemText(t.item));
    switch (t.GetKind()) {
        case TreemapTile::kFolder:
            return name;
        case TreemapTile::kFiles:
            return name + " files";
        case TreemapTile::kRest:
            return name + " rest";
    }
    return name;
}

// The tile each tile is nested in (-1 for the root), from the ends of the subtrees.
std::vector<int> Parents(const TreemapLayout& layout) {
    // Tiles stand in pre-order and End() is the index just past a tile's subtree, so the stack
    // holds the tiles still open at i and its top is the parent. With a root ending at 4 and a
    // tile 1 ending at 3, tile 2 gets parent 1; at i = 3 tile 1 is popped and tile 3 gets parent
    // 0.
    std::vector<int> parents;
    std::vector<int> open;
    for (int i = 0; i < layout.Count(); ++i) {
        while (!open.empty() && layout.Tile(open.back()).End() <= static_cast<std::uint32_t>(i)) {
            open.pop_back();
        }
        parents.push_back(open.empty() ? -1 : open.back());
        // IsLeaf is given the tile's own index. A leaf holds no tiles, so it is not opened.
        if (!layout.Tile(i).IsLeaf(static_cast<std::uint32_t>(i))) {
            open.push_back(i);
        }
    }
    return parents;
}

// Each tile inside the one it is nested in, of that folder when it is its files or its rest,
// none but the rest under the smallest tile, none divided under the smallest division.
void ExpectNested(const CTamriskDoc& doc, const TreemapLayout& layout,
                  const TreemapLayout::Params& params) {
    // The parents are worked out here independently of the layout's own ParentOf, so that the two
    // can be compared. The loop starts at 1 because the root has no parent to lie in.
    const std::vector<int> parents = Parents(layout);
    for (int i = 1; i < layout.Count(); ++i) {
        const TreemapTile& t = layout.Tile(i);
        const TreemapTile& p = layout.Tile(parents[static_cast<std::size_t>(i)]);
        const std::string name = Name(doc, layout, i);
        // ParentOf is sampled at tiles 97, 194 and so on; the checks below run for each tile.
        if (i % 97 == 0) {
            EXPECT_EQ(layout.ParentOf(i), parents[static_cast<std::size_t>(i)]) << name;
        }
        // The edges are compared without tolerance: a tile may share an edge with its parent but
        // not pass it by the smallest float step. A failed ASSERT leaves this helper, not the test
        // that called it.
        ASSERT_TRUE(t.x0 >= p.x0 && t.x1 <= p.x1 && t.y0 >= p.y0 && t.y1 <= p.y1)
            << name << " lies outside " << Name(doc, layout, parents[static_cast<std::size_t>(i)]);
        if (t.GetKind() != TreemapTile::kFolder) {
            EXPECT_EQ(t.item, p.item) << name << " belongs to the folder it is in";
        }
        // A rest tile stands for things that were too small one by one, and together they may
        // still be under the limit. The factor 1 - 1e-6 leaves room for float rounding in tiles
        // that just reach it.
        if (t.GetKind() != TreemapTile::kRest) {
            EXPECT_GE(t.Area(), params.minTileArea * (1 - 1e-6)) << name << " is too small";
        }
        if (!t.IsLeaf(static_cast<std::uint32_t>(i))) {
            EXPECT_EQ(t.GetKind(), TreemapTile::kFolder) << name;
            EXPECT_GE(t.Area(), params.minSplitArea * (1 - 1e-6)) << name << " was divided";
        }
    }
}

// Each tile's area its displayed bytes times the scale, within a pixel.
void ExpectSized(const CTamriskDoc& doc, const TreemapLayout& layout) {
    // ContentOf gives the bytes under the document's present size rule, so m_nDispByCluster must
    // still be what it was when the layout was built.
    for (int i = 0; i < layout.Count(); ++i) {
        const double area = layout.Tile(i).Area();
        const double expected = ContentOf(doc, layout, i).size * layout.PixelsPerByte();
        ASSERT_LE(std::abs(area - expected), 1.0)
            << Name(doc, layout, i) << ": area " << area << ", its bytes make " << expected;
    }
}

// Calls f(tile, x, y) for every pixel of every leaf tile.
template <typename F>
void ForEachLeafPixel(const TreemapLayout& layout, F f) {
    // Tiles that hold others are skipped, since their pixels belong to the leaves inside them. The
    // spans are half-open, first included and last not, so neighbours sharing an edge do not both
    // claim a pixel, and a span with first equal to last gives no call.
    for (int i = 0; i < layout.Count(); ++i) {
        const TreemapTile& t = layout.Tile(i);
        if (!t.IsLeaf(static_cast<std::uint32_t>(i))) {
            continue;
        }
        const PixelSpan cols = PixelsOf(t.x0, t.x1);
        const PixelSpan rows = PixelsOf(t.y0, t.y1);
        for (int y = rows.first; y < rows.last; ++y) {
            for (int x = cols.first; x < cols.last; ++x) {
                f(i, x, y);
            }
        }
    }
}

// The leaves' pixels: every pixel of the rectangle once.
void ExpectCoveredOnce(const TreemapLayout& layout) {
    // Counts how many leaves claim each pixel, row by row in one vector. A gap leaves a 0 and an
    // overlap makes a 2, and either lowers the count of ones. The index is not range-checked, so
    // the leaves must lie within the rectangle.
    const auto w = static_cast<std::size_t>(layout.Width());
    std::vector<int> covered(w * static_cast<std::size_t>(layout.Height()), 0);
    ForEachLeafPixel(layout, [&](int, int x, int y) {
        ++covered[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    });
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(covered.size()))
        << "pixels not covered exactly once";
}

// The invariants every layout keeps.
void ExpectSound(const CTamriskDoc& doc, const TreemapLayout& layout,
                 const TreemapLayout::Params& params) {
    // An ASSERT, because Tile(0) is read next. The root's edges can be compared exactly: whole
    // numbers of this size are held by a float without rounding.
    ASSERT_FALSE(layout.Empty());
    const TreemapTile& root = layout.Tile(0);
    EXPECT_EQ(root.x0, 0.0f);
    EXPECT_EQ(root.y0, 0.0f);
    EXPECT_EQ(root.x1, static_cast<float>(layout.Width()));
    EXPECT_EQ(root.y1, static_cast<float>(layout.Height()));
    ExpectNested(doc, layout, params);
    ExpectSized(doc, layout);
    ExpectCoveredOnce(layout);
}

// A deterministic result of `n` folders: random parents, each folder's own files random with
// every fifth none, so that some folders have size 0 and some only sub-folders.
std::vector<FolderSpec> RandomResult(unsigned seed, int n) {
    // The numbers of mt19937 are fixed by the C++ standard, while those of the standard
    // distributions are not. Taking plain remainders therefore gives the same tree for the same
    // seed on any platform.
    std::mt19937 rng(seed);
    std::vector<int> parent(static_cast<std::size_t>(n), -1);
    std::vector<std::vector<int>> children(static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i) {
        // The parent is drawn from the folders before i, so a parent's number is lower than its
        // child's. That rules out cycles and lets the totals be summed in one pass.
        parent[static_cast<std::size_t>(i)] = static_cast<int>(rng() % static_cast<unsigned>(i));
        children[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])].push_back(i);
    }
    std::vector<double> own(static_cast<std::size_t>(n));
    for (double& o : own) {
        o = rng() % 5 == 0 ? 0.0 : static_cast<double>(rng() % 100000);
    }
    // Pre-order with totals: sizes below first.
    std::vector<double> total(own);
    // Going down from the highest number, a folder's total is complete before it is added to its
    // parent. For a chain 0, 1, 2 with own sizes 1, 2, 3, step 2 makes total[1] 5 and step 1 makes
    // total[0] 6.
    for (int i = n - 1; i > 0; --i) {
        total[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] +=
            total[static_cast<std::size_t>(i)];
    }
    std::vector<FolderSpec> records;
    std::vector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.empty()) {
        auto [node, level] = stack.back();
        stack.pop_back();
        const double size = total[static_cast<std::size_t>(node)];
        records.push_back({node == 0 ? "/r" : "f" + std::to_string(node), level, size, size});
        // Pushed in reverse, so that the first child is popped first and a whole subtree is
        // written before the next sibling, which is the pre-order that the levels need.
        for (auto it = children[static_cast<std::size_t>(node)].rbegin();
             it != children[static_cast<std::size_t>(node)].rend(); ++it) {
            stack.push_back({*it, level + 1});
        }
    }
    return records;
}

// Rounded totals that are sums: each folder's rounded size is its own rounded files plus its
// sub-folders' rounded sizes.
void RoundUp(std::vector<FolderSpec>& records) {
    // Works in three passes: take the sub-folders' sizes off each folder's total to get its own
    // files, round those, then sum upwards again. The records must be in pre-order with a single
    // one at level 0, since each later one needs a parent.
    std::vector<double> ownExact(records.size()), ownRounded(records.size());
    std::vector<int> parent(records.size(), -1);
    std::vector<int> last;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int level = records[i].level;
        // last[level] is the newest record at that level, so a record's parent is the newest one a
        // level up. Shrinking the vector drops the deeper entries of a branch that has ended.
        last.resize(static_cast<std::size_t>(level) + 1);
        last[static_cast<std::size_t>(level)] = static_cast<int>(i);
        parent[i] = level == 0 ? -1 : last[static_cast<std::size_t>(level - 1)];
        ownExact[i] = records[i].size;
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        // The sizes are whole numbers well within what a double holds exactly, so a folder without
        // files of its own comes out as exactly 0 and the comparison below may use ==.
        ownExact[static_cast<std::size_t>(parent[i])] -= records[i].size;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // No files stay at 0; otherwise the size moves up to a multiple of 4096: 1 gives 4096, and
        // 5000 gives (1 + 1) * 4096 = 8192.
        ownRounded[i] = ownExact[i] == 0 ? 0 : (static_cast<long>(ownExact[i]) / 4096 + 1) * 4096.0;
        records[i].allocSize = ownRounded[i];
    }
    // The test comes before the decrement, so the body runs from the last record down to 1 and
    // record 0, which has no parent, is left out. Sub-folders are complete before they are added
    // to their parent.
    for (std::size_t i = records.size(); i-- > 1;) {
        records[static_cast<std::size_t>(parent[i])].allocSize += records[i].allocSize;
    }
}

// RandomResult sets both sizes to the exact totals; RoundUp then replaces allocSize alone, so the
// two differ wherever a folder has files below it.
std::vector<FolderSpec> Generated(unsigned seed, int n) {
    std::vector<FolderSpec> records = RandomResult(seed, n);
    RoundUp(records);
    return records;
}

// A folder whose own files are nearly everything, beside many tiny sub-folders.
std::vector<FolderSpec> HugeFiles() {
    // The root is filled in after the loop, once the sum below it is known: 1 + 2 + ... + 500 =
    // 125,250 bytes, or 500 * 4096 when rounded. Both totals leave 1e12 for its own files, so even
    // on 1600 x 1000 pixels the largest sub-folder makes less than a hundredth of a pixel.
    std::vector<FolderSpec> records{{"/r", 0, 0, 0}};
    double below = 0;
    for (int i = 1; i <= 500; ++i) {
        records.push_back({"s" + std::to_string(i), 1, static_cast<double>(i), 4096});
        below += i;
    }
    records[0].size = 1e12 + below;
    records[0].allocSize = 1e12 + 500 * 4096.0;
    return records;
}

// Folders of size 0 among others, one with a sub-folder of size 0 too.
std::vector<FolderSpec> ZeroSizes() {
    // The root's sub-folders add up to its 300, so it has no files of its own, while a keeps 200 -
    // 150 = 50. Zero sizes stand first, last and nested, so that skipping them is tried at each
    // place.
    return {{"/r", 0, 300, 300}, {"empty", 1, 0, 0},  {"deeper", 2, 0, 0}, {"a", 1, 200, 200},
            {"a0", 2, 0, 0},     {"a1", 2, 150, 150}, {"b", 1, 100, 100},  {"alsoempty", 1, 0, 0}};
}

// The name goes into the trace of a failure, to tell which input it came from.
struct Case {
    const char* name;
    std::vector<FolderSpec> folders;
};

TEST(TreemapLayout, TilesCoverTheirParentsOnceWithTheAreasOfTheirSizes) {
    const std::vector<Case> cases = {
        {"generated", Generated(7, 400)},
        {"generated, wide", Generated(11, 3000)},
        {"one huge files tile", HugeFiles()},
        {"folders of size 0", ZeroSizes()},
    };
    // Besides two ordinary windows there is a strip 7 pixels wide, where rows come out extremely
    // thin, and a square of nine pixels, where there is hardly room for a tile.
    const std::vector<std::pair<int, int>> sizes = {{640, 480}, {1600, 1000}, {7, 900}, {3, 3}};
    for (const Case& c : cases) {
        CTamriskDoc doc;
        BuildDoc(doc, c.folders);
        for (int cluster : {0, 1}) {
            // The rule is switched on the same document, and the layout is built after that, since
            // the sizes are read during Build.
            doc.m_nDispByCluster = cluster;
            for (auto [w, h] : sizes) {
                SCOPED_TRACE(std::string(c.name) + ", cluster " + std::to_string(cluster) + ", " +
                             std::to_string(w) + "x" + std::to_string(h));
                TreemapLayout layout;
                const TreemapLayout::Params params;
                layout.Build(doc, Root(doc), w, h, params);
                ExpectSound(doc, layout, params);
            }
        }
    }
}

TEST(TreemapLayout, AScannedTreeUnderBothSizeRules) {
    TempTree t;
    t.File("big/movie.bin", 40'000'000, true);
    t.File("big/extra/notes.txt", 3'000);
    // The images add up to 60 * 100,000 + 1,003 * 1,770 = 7,775,310 bytes. That puts photos
    // between big with 40,003,000 and the root's own file with 5,000,000, far enough apart for the
    // same order under both size rules.
    for (int i = 0; i < 60; ++i) {
        t.File("photos/" + std::to_string(i / 10) + "/img" + std::to_string(i) + ".jpg",
               static_cast<std::uint64_t>(100'000 + 1'003 * i), true);
    }
    t.File("tiny/a", 1);
    t.File("own.dat", 5'000'000, true);
    t.Folder("nothing");
    ScanRequest request;
    request.folder = t.Root();
    ScanJob job;
    job.Run(request);
    TreeCtrl tree;
    // TakeResult fills the tree as well as the result, so it has to run before both are moved into
    // the document.
    ScanResult result = job.TakeResult(&tree);
    CTamriskDoc doc;
    doc.AdoptScan(std::move(result), std::move(tree));
    SortTree(doc, kSortByName);  // the layout orders by size itself
    for (int cluster : {0, 1}) {
        SCOPED_TRACE("cluster " + std::to_string(cluster));
        doc.m_nDispByCluster = cluster;
        TreemapLayout layout;
        const TreemapLayout::Params params;
        layout.Build(doc, Root(doc), 800, 600, params);
        ExpectSound(doc, layout, params);
        // Largest first: the big folder, the photos, then the root's own file.
        const std::vector<int> top = layout.ChildrenOf(0);
        // Stops here when there are fewer than three, as the next lines index the vector.
        ASSERT_GE(top.size(), 3u);
        EXPECT_EQ(Name(doc, layout, top[0]), "big");
        EXPECT_EQ(Name(doc, layout, top[1]), "photos");
        EXPECT_EQ(Name(doc, layout, top[2]), t.Root() + " files");
        EXPECT_EQ(layout.TileOf(doc.GetTreeCtrl(), ItemAt(doc, "nothing")), 0)
            << "an empty folder has no tile: its nearest shown ancestor stands for it";
    }
}

TEST(TreemapLayout, OwnFilesAreOneTileAndALeafFolderIsItsFiles) {
    CTamriskDoc doc;
    // Own files are what the sub-folders leave over: 1000 - 600 - 300 = 100 for the root and 600 -
    // 400 - 150 = 50 for a. On 100 x 100 pixels a byte is 10 pixels, so the smallest tile has 500
    // and nothing is pruned.
    BuildDoc(doc, {{"/r", 0, 1000, 1000},
                   {"a", 1, 600, 600},
                   {"a1", 2, 400, 400},
                   {"a2", 2, 150, 150},
                   {"b", 1, 300, 300}});
    TreemapLayout layout;
    layout.Build(doc, Root(doc), 100, 100, {});
    std::vector<std::string> root, a;
    for (int c : layout.ChildrenOf(0)) {
        root.push_back(Name(doc, layout, c));
    }
    const int aTile = layout.TileOf(doc.GetTreeCtrl(), ItemAt(doc, "a"));
    for (int c : layout.ChildrenOf(aTile)) {
        a.push_back(Name(doc, layout, c));
    }
    EXPECT_EQ(root, (std::vector<std::string>{"a", "b", "/r files"}));
    EXPECT_EQ(a, (std::vector<std::string>{"a1", "a2", "a files"}));
    // b has no sub-folders, so all its 300 bytes are its own files. The folder's tile stands for
    // them and no separate files tile is put inside it.
    const int bTile = layout.TileOf(doc.GetTreeCtrl(), ItemAt(doc, "b"));
    EXPECT_TRUE(layout.Tile(bTile).IsLeaf(static_cast<std::uint32_t>(bTile)));
    EXPECT_EQ(OwnFilesSize(doc, Root(doc)), 100.0);
    EXPECT_EQ(OwnFilesSize(doc, ItemAt(doc, "b")), 300.0);
}

TEST(TreemapLayout, EdgesOfTheInput) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 0, 0}, {"a", 1, 0, 0}});
    TreemapLayout layout;
    layout.Build(doc, Root(doc), 50, 40, {});
    ASSERT_EQ(layout.Count(), 1) << "a root of size 0 is one tile";
    EXPECT_EQ(layout.HitTest(10.5, 10.5), 0);
    // The layout still holds the tile of the build before, so this also checks that a build
    // without room drops the old tiles.
    layout.Build(doc, Root(doc), 0, 40, {});
    EXPECT_TRUE(layout.Empty()) << "no room";
    layout.Build(doc, TreeItem{12345}, 50, 40, {});
    EXPECT_TRUE(layout.Empty()) << "no such item";
    CTamriskDoc none;
    layout.Build(none, Root(none), 50, 40, {});
    EXPECT_TRUE(layout.Empty()) << "no result";
    // A point is never inside an empty layout, so the answer is -1 and not the root's index 0.
    EXPECT_EQ(layout.HitTest(1, 1), -1);
}

TEST(TreemapLayout, WhatIsTooSmallIsPrunedAndNotVisited) {
    // 20,000 equal folders, each with sub-folders, on 60 x 50 pixels: room for a few hundred
    // tiles at most.
    std::vector<FolderSpec> records{{"/r", 0, 20000 * 30.0, 20000 * 30.0}};
    // Each folder has 30 bytes, 10 of them its own. On 3,000 pixels, 20,000 equal folders get 0.15
    // pixel each, below the default smallest tile.
    for (int i = 0; i < 20000; ++i) {
        records.push_back({"f" + std::to_string(i), 1, 30, 30});
        records.push_back({"g", 2, 10, 10});
        records.push_back({"h", 2, 10, 10});
    }
    CTamriskDoc doc;
    BuildDoc(doc, records);
    TreemapLayout layout;
    TreemapLayout::Params params;
    layout.Build(doc, Root(doc), 60, 50, params);
    ExpectSound(doc, layout, params);
    EXPECT_EQ(layout.Count(), 2) << "the root and one rest tile for all of them";
    EXPECT_EQ(layout.Tile(1).GetKind(), TreemapTile::kRest);
    const TileContent rest = ContentOf(doc, layout, 1);
    // items counts the folders directly in the root that were pruned, not the g and h below them,
    // which would make it 60,000.
    EXPECT_EQ(rest.items, 20000);
    EXPECT_EQ(rest.size, 20000 * 30.0);

    // With room for each, the folders are tiles; too small to divide, they show whole.
    params.minTileArea = 0.1;
    params.minSplitArea = 1.0;
    layout.Build(doc, Root(doc), 60, 50, params);
    ExpectSound(doc, layout, params);
    // 0.15 pixel is above the smallest tile of 0.1 but below the smallest division of 1.0, so
    // there are 20,000 undivided folder tiles and the root.
    EXPECT_EQ(layout.Count(), 20001);
}

// A chain of `depth` folders below the root, each with one byte of its own.
std::vector<FolderSpec> Chain(int depth) {
    std::vector<FolderSpec> records;
    records.reserve(static_cast<std::size_t>(depth) + 1);
    for (int level = 0; level <= depth; ++level) {
        // One more than the size of the level below, which is the folder's own byte. With a depth
        // of 2 the sizes are 3, 2 and 1.
        const double size = static_cast<double>(depth - level + 1);
        records.push_back({level == 0 ? "/chain" : "c", level, size, size, false});
    }
    return records;
}

// Also run on a small stack (views_small_stack): nothing may recurse per level.
TEST(DeepTree, ATreemapOfAChainOfAHundredThousandLevels) {
    constexpr int kDepth = 100000;
    CTamriskDoc doc;
    BuildDoc(doc, Chain(kDepth));
    TreemapLayout layout;
    TreemapLayout::Params params;
    // A byte is about 10 pixels here. Both limits are set far below that, so that the chain is
    // neither pruned nor shown whole part of the way down.
    params.minTileArea = 1e-3;
    params.minSplitArea = 1e-3;
    layout.Build(doc, Root(doc), 1000, 1000, params);
    // Each level a folder tile holding its files' tile and the next level.
    ASSERT_EQ(layout.Count(), 2 * kDepth + 1);
    const int last = layout.Count() - 1;
    EXPECT_TRUE(layout.Tile(last).IsLeaf(static_cast<std::uint32_t>(last)));
    TreeItem deepest = Root(doc);
    // Goes down by first children in a loop: the chain has one folder at each level, and recursion
    // would need a stack frame for each.
    while (doc.GetTreeCtrl().GetChildItem(deepest) != TreeItem::kNone) {
        deepest = doc.GetTreeCtrl().GetChildItem(deepest);
    }
    const int deepTile = layout.TileOf(doc.GetTreeCtrl(), deepest);
    EXPECT_EQ(layout.Tile(deepTile).item, deepest);
    EXPECT_EQ(layout.Tile(layout.ParentOf(deepTile)).item,
              doc.GetTreeCtrl().GetParentItem(deepest));
    // As deep in tiles as in folders: every level's tile holds it.
    const auto holding =
        std::count_if(layout.Tiles().begin(), layout.Tiles().end(), [&](const TreemapTile& t) {
            // The index comes from the tile's address, so the lambda has to take the tile by
            // reference; a copy would lie outside the array. A tile holds the deepest one when it
            // starts before it and its subtree ends after it.
            const auto at = static_cast<std::uint32_t>(&t - layout.Tiles().data());
            return at < static_cast<std::uint32_t>(deepTile) &&
                   t.End() > static_cast<std::uint32_t>(deepTile);
        });
    EXPECT_EQ(holding, kDepth);
    const TreemapTile& d = layout.Tile(deepTile);
    EXPECT_EQ(layout.HitTest((d.x0 + d.x1) / 2, (d.y0 + d.y1) / 2), deepTile);
    std::vector<std::uint32_t> pixels(1000 * 1000, 0);
    RenderCushions(layout, {}, {pixels.data(), 1000, 1000, 1000});
    // The canvas starts as zeros, so 0 marks a pixel that was not written. This relies on no
    // shaded colour coming out as 0.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 0);
}

TEST(TreemapLayout, HitTestingFindsTheLeafPaintedAtAPoint) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 400, 400}, {"a", 1, 300, 300}, {"b", 1, 100, 100}});
    TreemapLayout layout;
    // Neither sub-folder leaves the root files of its own, so the two fill the width in the ratio
    // 300 to 100 at full height.
    layout.Build(doc, Root(doc), 400, 100, {});
    struct Point {
        double x, y;
        const char* tile;
    };
    // a takes x 0 to 300, b 300 to 400; an edge belongs to the tile that starts there.
    for (const Point& p : std::vector<Point>{{0.5, 50.5, "a"},
                                             {299.5, 0.5, "a"},
                                             {300.0, 99.5, "b"},
                                             {399.5, 99.5, "b"},
                                             {400.0, 50.0, "(none)"},
                                             {-0.5, 50.0, "(none)"},
                                             {10.0, 100.0, "(none)"}}) {
        EXPECT_EQ(Name(doc, layout, layout.HitTest(p.x, p.y)), p.tile) << p.x << "," << p.y;
    }

    // On any layout, the tile hit at a pixel's centre is the one whose pixels hold it.
    CTamriskDoc big;
    BuildDoc(big, Generated(3, 500));
    // From here the tiles hold items of big; naming them through doc would look them up in the
    // wrong tree.
    layout.Build(big, Root(big), 300, 200, {});
    // Misses are counted and checked once, so that a shifted edge gives one failure and not one
    // for each of up to 60,000 pixels.
    int misses = 0;
    ForEachLeafPixel(layout, [&](int tile, int x, int y) {
        misses += layout.HitTest(x + 0.5, y + 0.5) == tile ? 0 : 1;
    });
    EXPECT_EQ(misses, 0);
}

TEST(TreemapLayout, TileOfFindsTheFolderOrItsNearestShownAncestor) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 1e6, 1e6},
                   {"a", 1, 6e5, 6e5},
                   {"a1", 2, 5e5, 5e5},
                   {"tiny", 2, 1, 1},
                   {"b", 1, 4e5, 4e5}});
    const TreeCtrl& tree = doc.GetTreeCtrl();
    TreemapLayout layout;
    // 10,000 pixels for 1e6 bytes leave tiny with a hundredth of a pixel, so it has no tile and
    // the search goes up to a.
    layout.Build(doc, Root(doc), 100, 100, {});
    EXPECT_EQ(layout.TileOf(tree, Root(doc)), 0);
    EXPECT_EQ(Name(doc, layout, layout.TileOf(tree, ItemAt(doc, "a/a1"))), "a1");
    EXPECT_EQ(Name(doc, layout, layout.TileOf(tree, ItemAt(doc, "a/tiny"))), "a")
        << "too small for a tile";
    // With a as the root shown, b and the old root have no ancestor in the layout. They must give
    // -1 and not 0, which would select a.
    layout.Build(doc, ItemAt(doc, "a"), 100, 100, {});
    EXPECT_EQ(layout.TileOf(tree, ItemAt(doc, "b")), -1) << "not below the root shown";
    EXPECT_EQ(layout.TileOf(tree, Root(doc)), -1);
    EXPECT_EQ(layout.TileOf(tree, TreeItem{999}), -1);
}

TEST(TreemapLayout, ARebuildLaysOutAsABuildWouldFromAnyRootAtAnySize) {
    CTamriskDoc doc;
    BuildDoc(doc, Generated(5, 800));
    // The root's first folder: a large part of the result, with many levels below it.
    const TreeItem deep = doc.GetTreeCtrl().GetChildItem(Root(doc));
    ASSERT_TRUE(doc.GetTreeCtrl().ItemHasChildren(deep));
    // Compares each field exactly, the float edges too: a rebuild must do the same arithmetic as a
    // new build, and a tolerance would hide a difference. The counts come first so that the loop
    // can index both.
    auto same = [&](const TreemapLayout& a, const TreemapLayout& b) {
        if (a.Count() != b.Count()) {
            return false;
        }
        for (int i = 0; i < a.Count(); ++i) {
            const TreemapTile& x = a.Tile(i);
            const TreemapTile& y = b.Tile(i);
            if (x.x0 != y.x0 || x.y0 != y.y0 || x.x1 != y.x1 || x.y1 != y.y1 || x.item != y.item ||
                x.GetKind() != y.GetKind() || x.End() != y.End() || x.Large() != y.Large()) {
                return false;
            }
        }
        return true;
    };
    TreemapLayout reused;
    reused.Build(doc, deep, 300, 200, {});  // read from below the top first
    for (auto [root, w, h] : std::vector<std::tuple<TreeItem, int, int>>{
             {Root(doc), 300, 200}, {deep, 640, 480}, {Root(doc), 1000, 700}, {deep, 3, 900}}) {
        // Rebuild is given neither the document nor the limits and works from what the Build above
        // left in the layout. That Build used default limits, so the new layout is given defaults
        // as well.
        reused.Rebuild(root, w, h);
        TreemapLayout fresh;
        fresh.Build(doc, root, w, h, {});
        EXPECT_TRUE(same(reused, fresh)) << w << "x" << h;
    }
}

TEST(TreemapLayout, ArrowsMoveToTheTouchingSiblingOnThatSide) {
    // Four equal folders in a square: a 2 x 2 grid, a over b on the left, c over d on the right.
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 400, 400},
                   {"a", 1, 100, 100},
                   {"b", 1, 100, 100},
                   {"c", 1, 100, 100},
                   {"d", 1, 100, 100}});
    TreemapLayout layout;
    layout.Build(doc, Root(doc), 200, 200, {});
    auto tile = [&](const char* name) {
        return layout.TileOf(doc.GetTreeCtrl(), ItemAt(doc, name));
    };
    // Pins the grid before the moves are tried, so that a change in how equal folders are placed
    // fails here and not as a wrong neighbour. Each folder has 10,000 of the 40,000 pixels, a
    // square with sides of 100.
    ASSERT_EQ(layout.Tile(tile("a")).x1, 100.0f);
    ASSERT_EQ(layout.Tile(tile("b")).y0, 100.0f);
    struct Move {
        const char* from;
        TreemapDirection direction;
        const char* to;
    };
    using D = TreemapDirection;
    // a meets d at one corner, so going right must lead to c, which shares an edge with it. At the
    // border of the root there is nothing to go to.
    for (const Move& m : std::vector<Move>{{"a", D::kRight, "c"},
                                           {"a", D::kDown, "b"},
                                           {"a", D::kLeft, "(none)"},
                                           {"a", D::kUp, "(none)"},
                                           {"d", D::kLeft, "b"},
                                           {"d", D::kUp, "c"},
                                           {"b", D::kRight, "d"}}) {
        EXPECT_EQ(Name(doc, layout, layout.Neighbour(tile(m.from), m.direction)), m.to)
            << m.from << " " << static_cast<int>(m.direction);
    }
    EXPECT_EQ(layout.Neighbour(0, D::kRight), -1) << "the root has no siblings";
}

TEST(TreemapLayout, LargeTilesFollowTheGraphsThreshold) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 1000, 1000}, {"ten", 1, 100, 100}, {"nine", 1, 99, 99}}, 4000);
    TreemapLayout layout;
    TreemapLayout::Params params;
    // Against the result's 1000 bytes, ten has a share of exactly 0.1 and nine 0.099. Against
    // 4,000 they fall to 0.025 and less, while the root still has 0.25.
    params.largeShare = 0.1;
    auto large = [&](const char* name) {
        return layout.Tile(layout.TileOf(doc.GetTreeCtrl(), ItemAt(doc, name))).Large();
    };
    {
        // Set before Build because the share of each tile is judged against this unit; the lambda
        // then reads the newest layout.
        doc.m_nBaseUnit = 0;
        layout.Build(doc, Root(doc), 100, 100, params);
        EXPECT_TRUE(large("ten")) << "a share equal to the threshold is large";
        EXPECT_FALSE(large("nine"));
        EXPECT_TRUE(layout.Tile(0).Large());
    }
    {
        doc.m_nBaseUnit = 1;  // 100 % is the drive's 4,000 bytes
        layout.Build(doc, Root(doc), 100, 100, params);
        EXPECT_FALSE(large("ten"));
        EXPECT_TRUE(layout.Tile(0).Large());
    }
}

TEST(TreemapLayout, TilesAreNamedWithPathSizeAndShare) {
    CTamriskDoc doc;
    // The root's own files are 2,000,000 - 1,500,000 - 300,000 - 50 = 199,950 bytes, or 9.9975 %,
    // shown as 10.0%. At 0.01 pixel a byte, s1 and s2 are too small for tiles and share the rest
    // tile.
    BuildDoc(doc, {{"/r", 0, 2'000'000, 2'000'000},
                   {"a", 1, 1'500'000, 1'500'000},
                   {"b", 1, 300'000, 300'000},
                   {"s1", 1, 20, 20},
                   {"s2", 1, 30, 30}});
    TreemapLayout layout;
    layout.Build(doc, Root(doc), 200, 100, {});
    std::vector<std::string> texts;
    for (int c : layout.ChildrenOf(0)) {
        texts.push_back(TileText(doc, layout, c));
    }
    // Folders carry their full path. The third text is the root's own files and the fourth its
    // rest tile with the number of items in it; both use the path of the folder they belong to.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "/r/a  1,500,000 Bytes  75.0%",
                         "/r/b  300,000 Bytes  15.0%",
                         "/r 直下のファイル  199,950 Bytes  10.0%",
                         "/r 内の小さな項目 2 個  50 Bytes  0.0%",
                     }));
    EXPECT_EQ(TileText(doc, layout, 0), "/r  2,000,000 Bytes  100.0%");
}

// The brightness of a pixel (its green channel; tiles drawn white).
int Light(const std::vector<std::uint32_t>& pixels, int width, int x, int y) {
    // The index assumes rows without padding, as in the calls here, which pass the width as the
    // stride too.
    return static_cast<int>((pixels[static_cast<std::size_t>(y * width + x)] >> 8) & 0xFF);
}

TEST(TreemapCushions, ShadedFromTheUpperLeftWithACreaseBetweenTiles) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 200, 200}, {"a", 1, 100, 100}, {"b", 1, 100, 100}});
    TreemapLayout layout;
    layout.Build(doc, Root(doc), 200, 100, {});
    const int w = 200, h = 100;
    // A band of guard pixels after the canvas: nothing is written past it.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h + 64), 0);
    RenderCushions(layout, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {pixels.data(), w, h, w});
    EXPECT_EQ(std::count(pixels.begin(), pixels.begin() + w * h, 0u), 0) << "every pixel written";
    EXPECT_EQ(std::count(pixels.begin() + w * h, pixels.end(), 0u), 64);
    // a is x 0 to 100, b 100 to 200.
    ASSERT_EQ(layout.Tile(layout.HitTest(99.5, 50)).x1, 100.0f);
    // Between two tiles a crease: the step across their edge is steeper than any within them.
    const int across = Light(pixels, w, 100, 50) - Light(pixels, w, 99, 50);
    // Each x is compared with its right-hand neighbour. 99 is left out because the step from 99 to
    // 100 is the edge itself. The step across is signed: b's left side faces the light and a's
    // right side turns away from it, so it must be a rise.
    for (int x : {97, 98, 100, 101}) {
        EXPECT_GT(across, std::abs(Light(pixels, w, x + 1, 50) - Light(pixels, w, x, 50))) << x;
    }

    // One tile alone is a symmetric cushion: of two points mirrored through its middle, the one
    // to the upper left is the brighter.
    CTamriskDoc one;
    BuildDoc(one, {{"/r", 0, 100, 100}});
    layout.Build(one, Root(one), 100, 100, {});
    std::vector<std::uint32_t> single(100 * 100);
    RenderCushions(layout, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {single.data(), 100, 100, 100});
    // The mirror image of x is 99 - x, as pixels run from 0 to 99: (5, 5) is set against (94, 94)
    // and (30, 40) against (69, 59).
    for (auto [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {10, 50}, {50, 10}, {30, 40}}) {
        EXPECT_GT(Light(single, 100, x, y), Light(single, 100, 99 - x, 99 - y)) << x << "," << y;
    }
}

TEST(TreemapCushions, EachTileInTheColourOfItsKindAndShare) {
    CTamriskDoc doc;
    std::vector<FolderSpec> records{
        {"/r", 0, 1000, 1000}, {"large", 1, 500, 500}, {"small", 1, 90, 90}};
    for (int i = 0; i < 100; ++i) {
        records.push_back({"tiny", 1, 1, 1});
    }
    // Replaces the 1000 in the list. The sub-folders take 500 + 90 + 100, which leaves 410 for the
    // root's own files: 37 % and so large, while small has 8 %.
    records[0].size = records[0].allocSize = 1000 + 100;
    BuildDoc(doc, records);
    TreemapLayout layout;
    layout.Build(doc, Root(doc), 100, 50, {});
    const int w = 100, h = 50;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    // Each colour uses one channel of its own. Shading changes the brightness, so the exact value
    // is not known, but the channel that is not 0 still tells which colour was used.
    RenderCushions(layout, {0xFF0000, 0x0000FF, 0x00FF00}, {pixels.data(), w, h, w});
    std::vector<std::pair<std::string, std::uint32_t>> seen;
    for (int c : layout.ChildrenOf(0)) {
        const TreemapTile& t = layout.Tile(c);
        const std::uint32_t p = pixels[static_cast<std::size_t>(
            static_cast<int>((t.y0 + t.y1) / 2) * w + static_cast<int>((t.x0 + t.x1) / 2))];
        // The channels that are not 0.
        seen.push_back({Name(doc, layout, c), (p & 0xFF0000 ? 0xFF0000u : 0u) |
                                                  (p & 0x00FF00 ? 0x00FF00u : 0u) |
                                                  (p & 0x0000FF ? 0x0000FFu : 0u)});
    }
    // The rest tile comes last although its 100 bytes are more than the 90 of small: the order by
    // size holds for the tiles before it.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::uint32_t>>{{"large", 0xFF0000},
                                                                        {"/r files", 0xFF0000},
                                                                        {"small", 0x0000FF},
                                                                        {"/r rest", 0x00FF00}}));
}

TEST(TreemapCushions, ACanvasSmallerThanTheLayoutIsCutOff) {
    CTamriskDoc doc;
    BuildDoc(doc, Generated(9, 200));
    TreemapLayout layout;
    layout.Build(doc, Root(doc), 300, 200, {});
    // One more row of 100 pixels follows the canvas as a guard. A tile drawn past the lower edge,
    // or past the right edge in the last row, would write into it.
    std::vector<std::uint32_t> pixels(100 * 50 + 100, 0);
    RenderCushions(layout, {}, {pixels.data(), 100, 50, 100});
    EXPECT_EQ(std::count(pixels.begin(), pixels.begin() + 100 * 50, 0u), 0);
    EXPECT_EQ(std::count(pixels.begin() + 100 * 50, pixels.end(), 0u), 100);
}

}  // namespace
}  // namespace tamrisk
