#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TreeCtrl.h"
#include "resources/TextMarks.h"

namespace tamrisk {

class CTamriskDoc;

// One tile of a treemap: the pixels whose centres lie in [x0, x1) x [y0, y1). Tiles are kept in
// pre-order, each followed by the tiles nested in it up to `End()`, so that a subtree is one run
// of the array and a tile needs no links of its own.
class TreemapTile {
  public:
    enum Kind : std::uint32_t {
        kFolder = 0,  // a folder; the tiles nested in it cover it without gaps
        kFiles = 1,   // the files directly in folder `item`, as one tile
        kRest = 2,    // the items of folder `item` too small for a tile of their own, together
    };

    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    TreeItem item = TreeItem::kNone;

    Kind GetKind() const { return static_cast<Kind>(m_kind); }
    // Its share of the 100 % base reaches the threshold (the share graph's large colour).
    bool Large() const { return m_large != 0; }
    // One past the last tile nested in it.
    std::uint32_t End() const { return m_end; }
    bool IsLeaf(std::uint32_t self) const { return m_end == self + 1; }
    double Area() const { return (static_cast<double>(x1) - x0) * (static_cast<double>(y1) - y0); }

    void Set(Kind kind, bool large, std::uint32_t end) {
        m_kind = kind;
        m_large = large ? 1 : 0;
        m_end = end;
    }
    void SetEnd(std::uint32_t end) { m_end = end; }

    // The most tiles one layout holds.
    static constexpr std::uint32_t kMaxTiles = (1u << 29) - 1;

  private:
    std::uint32_t m_end : 29 = 0;
    std::uint32_t m_kind : 2 = kFolder;
    std::uint32_t m_large : 1 = 0;
};
static_assert(sizeof(TreemapTile) == 24, "a tile is at most 24 bytes: a million are shown");

// The pixels whose centres lie in [a0, a1): from `first` up to, not including, `last`. Tiles that
// share an edge share its value, so every pixel of a layout belongs to exactly one leaf tile.
struct PixelSpan {
    int first = 0;
    int last = 0;
};
PixelSpan PixelsOf(float a0, float a1);

enum class TreemapDirection { kLeft, kRight, kUp, kDown };

// A squarified treemap (Bruls, Huizing and van Wijk) of the subtree of one folder of a document:
// each folder a tile nested in its parent's, with its sub-folders and, as one more tile, its own
// files (the folder's displayed size less its sub-folders'), laid out largest first in rows that
// keep the tiles near square. A tile's area is its displayed size (the document's rule: exact or
// cluster-rounded) times PixelsPerByte(). A folder without sub-folders of any size is a leaf: its
// own files are the folder's tile.
//
// What is too small to be seen is pruned. An item (a sub-folder or a folder's own files) that
// would get less than `minTileArea` pixels has no tile of its own: those items of a folder (its
// smallest) share one rest tile, the part of the folder's tile the others leave. A folder whose
// tile is under `minSplitArea` shows whole, as a leaf. Nothing below a pruned item is visited, so a
// layout holds and costs about as many tiles as the picture has room for, whatever the size of
// the result.
//
// Build reads the document's tree and records; Rebuild (a zoom, a resize) reads only what no
// layout since the last Build has read: each folder's items, once read and ordered, are kept
// until the next Build. Both keep item handles, so after any change of the result or of its
// displayed sizes the next layout must be a Build. Nothing here recurses per level: a chain of any
// depth is laid out, hit and walked in loops.
class TreemapLayout {
  public:
    struct Params {
        // In square pixels. About 3 x 3 is the smallest tile in which a cushion still reads as
        // one; a tile for everything of a pixel would be about one a pixel, too many to lay out
        // and hold at a million folders. Above 0.
        double minTileArea = 9.0;
        double minSplitArea = 36.0;
        // A tile is large when its displayed size / the document's 100 % base reaches this
        // (the share graph's rule); nothing is large when the base is not above 0.
        double largeShare = 0.1;
    };
    // What a folder's tile is divided among: a sub-folder, or the folder's own files. Once a
    // folder's own parts are read, `begin` says where they stand in the layout's store.
    struct Part {
        double size;
        TreeItem item;
        std::uint32_t kind : 2;  // TreemapTile::Kind
        std::uint32_t count : 30;
        std::uint32_t begin;
    };
    static constexpr std::uint32_t kNotGathered = ~0u;

    // Lays out the subtree of `root` (a folder of `doc`'s tree) over 0,0 .. width,height, reading
    // the document afresh. An invalid root, one without a record, or an empty rectangle leaves
    // the layout empty; a root of size 0 is one tile. The document must outlive the layout's use.
    void Build(const CTamriskDoc& doc, TreeItem root, int width, int height, const Params& params);
    // The same document and parameters as the last Build, from another root or at another size.
    void Rebuild(TreeItem root, int width, int height);
    // Empty, and nothing of the document kept.
    void Clear();

    bool Empty() const { return m_tiles.empty(); }
    TreeItem Root() const { return m_root; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    double PixelsPerByte() const { return m_pixelsPerByte; }
    const std::vector<TreemapTile>& Tiles() const { return m_tiles; }
    const TreemapTile& Tile(int tile) const { return m_tiles[static_cast<std::size_t>(tile)]; }
    int Count() const { return static_cast<int>(m_tiles.size()); }

    // The leaf tile that holds the point (a pixel's centre is x + 0.5, y + 0.5), or -1 outside.
    int HitTest(double x, double y) const;
    // The tile `tile` is nested in directly, or -1 for the root tile.
    int ParentOf(int tile) const;
    // The tiles nested directly in `tile`, in layout order (largest first, the rest tile last).
    std::vector<int> ChildrenOf(int tile) const;
    // The folder tile of `item`, or of its nearest ancestor with a tile when it was too small
    // for one; -1 when the item is not the root or below it.
    int TileOf(const TreeCtrl& tree, TreeItem item) const;
    // The sibling folder or files tile next to `tile` in that direction, or -1.
    int Neighbour(int tile, TreemapDirection direction) const;

    // The tiles' bytes and those of what was kept of the document.
    std::size_t MemoryUsage() const;

  private:
    void LayOut(std::uint32_t rootPart);
    // Reads the parts of part `index` (a folder) unless they were read.
    void Gather(std::uint32_t index);
    // The part of folder `item`, found down from the result's root; kNotGathered for a folder
    // of size 0 (or none).
    std::uint32_t PartOf(TreeItem item);

    const CTamriskDoc* m_doc = nullptr;
    Params m_params;
    // The folders' parts read so far, a tree: the result's root first, each folder's parts in
    // one run, largest first.
    std::vector<Part> m_parts;
    std::vector<std::int32_t> m_scratch;
    std::vector<TreemapTile> m_tiles;
    TreeItem m_root = TreeItem::kNone;
    int m_width = 0;
    int m_height = 0;
    double m_pixelsPerByte = 0.0;
};

// The displayed bytes of the files directly in folder `item`: its displayed size less its
// sub-folders', never below 0.
double OwnFilesSize(const CTamriskDoc& doc, TreeItem item);

// What a tile stands for: its displayed bytes and, for a rest tile, how many items it holds
// (a folder's own files count as one).
struct TileContent {
    double size = 0.0;
    int items = 1;
};
TileContent ContentOf(const CTamriskDoc& doc, const TreemapLayout& layout, int tile);

// The tile named for the user, in UTF-8: its path (for files "... 直下のファイル", for a rest
// "... 内の小さな項目 N 個"), its displayed bytes and its share of the 100 % base; the words go
// through `lookup` (none: Japanese).
std::string TileText(const CTamriskDoc& doc, const TreemapLayout& layout, int tile,
                     const TextLookup& lookup = {});

}  // namespace tamrisk
