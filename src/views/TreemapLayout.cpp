#include "views/TreemapLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "resources/TextMarks.h"

namespace tamrisk {

namespace {

struct Rect {
    double x0, y0, x1, y1;
    double Width() const { return x1 - x0; }
    double Height() const { return y1 - y0; }
};

using Part = TreemapLayout::Part;

// A tile waiting to be laid out: that of part `part` (a folder or its files), the rest tile of
// folder part `part`, or the end of tile `part`'s subtree.
struct Pending {
    enum What : std::uint32_t { kTile, kRestOf, kClose };
    float x0, y0, x1, y1;
    std::uint32_t part;
    What what;
};

double SizeOf(const CTamriskDoc& doc, TreeItem item) {
    const int record = doc.FindFolder(0, item);
    return record < 0 ? 0.0 : doc.DisplayedSize(doc.m_folders[static_cast<std::size_t>(record)]);
}

Part MakePart(double size, TreeItem item, TreemapTile::Kind kind) {
    Part part{size, item, kind, 0, TreemapLayout::kNotGathered};
    return part;
}

// Appends the parts of folder `item` of displayed size `size`, largest first (equal ones in the
// tree's order, the folder's own files after its sub-folders), without those of size 0. None
// when the folder has no sub-folder of any size: it is a leaf. `records` is scratch space.
void GatherParts(const CTamriskDoc& doc, TreeItem item, double size, std::vector<Part>& parts,
                 std::vector<std::int32_t>& records) {
    const std::size_t first = parts.size();
    const TreeCtrl& tree = doc.GetTreeCtrl();
    // The children's records are looked up first and read after, each pass with no step waiting
    // for the one before: their cache misses overlap.
    const int children = tree.GetChildCount(item);
    records.resize(static_cast<std::size_t>(children));
    for (int row = 0; row < children; ++row) {
        records[static_cast<std::size_t>(row)] = doc.FindFolder(0, tree.GetChildAt(item, row));
    }
    double below = 0.0;
    for (int row = 0; row < children; ++row) {
        const std::int32_t record = records[static_cast<std::size_t>(row)];
        const double s =
            record < 0 ? 0.0 : doc.DisplayedSize(doc.m_folders[static_cast<std::size_t>(record)]);
        below += s;
        if (s > 0.0) {
            parts.push_back(MakePart(s, tree.GetChildAt(item, row), TreemapTile::kFolder));
        }
    }
    if (parts.size() == first) {
        return;
    }
    auto larger = [](const Part& a, const Part& b) { return a.size > b.size; };
    const auto begin = parts.begin() + static_cast<std::ptrdiff_t>(first);
    // The tree is most often ordered by size already.
    if (!std::is_sorted(begin, parts.end(), larger)) {
        std::stable_sort(begin, parts.end(), larger);
    }
    const double own = size - below;
    if (own > 0.0) {
        const Part files = MakePart(own, item, TreemapTile::kFiles);
        parts.insert(std::upper_bound(begin, parts.end(), files, larger), files);
    }
}

// The worst aspect ratio of a row of tiles of total area `sum` along a side of length `side`,
// whose largest tile has area `largest` and smallest `smallest`.
double Worst(double largest, double smallest, double sum, double side) {
    const double side2 = side * side;
    const double sum2 = sum * sum;
    return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}

Pending PendingTile(const Rect& r, std::uint32_t part, Pending::What what) {
    return {static_cast<float>(r.x0),
            static_cast<float>(r.y0),
            static_cast<float>(r.x1),
            static_cast<float>(r.y1),
            part,
            what};
}

// The parts of one folder as areas: `n` of them, largest first, the first at `first` of the
// layout's store.
struct Areas {
    const Part* parts;
    std::uint32_t first;
    std::size_t n;
    double pixelsPerByte;
    double Of(std::size_t k) const { return parts[k].size * pixelsPerByte; }
};

// Where the row that starts with part `i` along a side of length `side` ends (before `shown`):
// it takes parts while that makes its worst aspect ratio no worse. `sum` gets their area.
std::size_t RowEnd(const Areas& areas, std::size_t i, std::size_t shown, double side, double* sum) {
    *sum = areas.Of(i);
    double worst = Worst(*sum, *sum, *sum, side);
    std::size_t j = i + 1;
    for (; j < shown; ++j) {
        const double s = *sum + areas.Of(j);
        const double w = Worst(areas.Of(i), areas.Of(j), s, side);
        if (w > worst) {
            break;
        }
        worst = w;
        *sum = s;
    }
    return j;
}

// Places parts [i, j) of area `sum` as a row along the shorter side of `free`, takes the row off
// `free`, and appends a Pending for each. The last row of all goes to the rectangle's end, so that
// the tiles cover it without a sliver.
void PlaceRow(const Areas& areas, std::size_t i, std::size_t j, double sum, Rect& free,
              std::vector<Pending>& out) {
    const bool tall = free.Width() < free.Height();  // the row runs across the rectangle
    const double side = tall ? free.Width() : free.Height();
    const double start = tall ? free.y0 : free.x0;
    const double limit = tall ? free.y1 : free.x1;
    const double farEdge = j == areas.n ? limit : std::min(limit, start + sum / side);
    const double along0 = tall ? free.x0 : free.y0;
    double acc = 0.0;
    double at = along0;
    for (std::size_t k = i; k < j; ++k) {
        acc += areas.Of(k);
        const double next = k + 1 == j ? along0 + side : along0 + side * (acc / sum);
        const Rect r = tall ? Rect{at, start, next, farEdge} : Rect{start, at, farEdge, next};
        out.push_back(PendingTile(r, areas.first + static_cast<std::uint32_t>(k), Pending::kTile));
        at = next;
    }
    (tall ? free.y0 : free.x0) = farEdge;
}

// Lays out the parts of folder part `folder` in `rect` and appends a Pending for each tile, row by
// row along the rectangle's shorter side. Parts under `minArea` and all after them share the rest
// tile, which is what is left of the rectangle once the others are placed.
void Squarify(const Areas& areas, Rect rect, double minArea, std::uint32_t folder,
              std::vector<Pending>& out) {
    std::size_t shown = 0;
    while (shown < areas.n && areas.Of(shown) >= minArea) {
        ++shown;
    }
    Rect free = rect;
    std::size_t i = 0;
    while (i < shown) {
        const double side = std::min(free.Width(), free.Height());
        if (side <= 0.0) {
            break;
        }
        double sum = 0.0;
        const std::size_t j = RowEnd(areas, i, shown, side, &sum);
        PlaceRow(areas, i, j, sum, free, out);
        i = j;
    }
    if (i < areas.n && free.Width() > 0.0 && free.Height() > 0.0) {
        out.push_back(PendingTile(free, folder, Pending::kRestOf));
    }
}

// Whether a tile's rectangle holds the point, with the edges shared as PixelsOf shares them.
bool Holds(const TreemapTile& t, double x, double y) {
    return x >= t.x0 && x < t.x1 && y >= t.y0 && y < t.y1;
}

}  // namespace

PixelSpan PixelsOf(float a0, float a1) {
    return {static_cast<int>(std::ceil(static_cast<double>(a0) - 0.5)),
            static_cast<int>(std::ceil(static_cast<double>(a1) - 0.5))};
}

void TreemapLayout::Clear() {
    m_doc = nullptr;
    m_parts = {};
    m_scratch = {};
    m_tiles = {};
    m_root = TreeItem::kNone;
    m_width = 0;
    m_height = 0;
    m_pixelsPerByte = 0.0;
}

void TreemapLayout::Build(const CTamriskDoc& doc, TreeItem root, int width, int height,
                          const Params& params) {
    m_doc = &doc;
    m_params = params;
    m_params.minTileArea = std::max(params.minTileArea, std::numeric_limits<double>::min());
    m_parts.clear();
    const TreeItem top = doc.GetTreeCtrl().GetRootItem();
    if (top != TreeItem::kNone) {
        m_parts.push_back(MakePart(SizeOf(doc, top), top, TreemapTile::kFolder));
    }
    Rebuild(root, width, height);
}

void TreemapLayout::Rebuild(TreeItem root, int width, int height) {
    m_tiles.clear();
    m_root = TreeItem::kNone;
    m_width = 0;
    m_height = 0;
    m_pixelsPerByte = 0.0;
    if (!m_doc || width <= 0 || height <= 0 || !m_doc->GetTreeCtrl().IsValid(root) ||
        m_doc->FindFolder(0, root) < 0) {
        return;
    }
    m_root = root;
    m_width = width;
    m_height = height;
    LayOut(PartOf(root));
}

void TreemapLayout::Gather(std::uint32_t index) {
    if (m_parts[index].begin != kNotGathered) {
        return;
    }
    const auto begin = static_cast<std::uint32_t>(m_parts.size());
    const Part folder = m_parts[index];
    GatherParts(*m_doc, folder.item, folder.size, m_parts, m_scratch);
    m_parts[index].begin = begin;
    m_parts[index].count = static_cast<std::uint32_t>(m_parts.size() - begin);
}

std::uint32_t TreemapLayout::PartOf(TreeItem item) {
    if (m_parts.empty()) {
        return kNotGathered;
    }
    const TreeCtrl& tree = m_doc->GetTreeCtrl();
    std::vector<TreeItem> path;
    for (TreeItem at = item; at != m_parts[0].item; at = tree.GetParentItem(at)) {
        if (at == TreeItem::kNone) {
            return kNotGathered;
        }
        path.push_back(at);
    }
    std::uint32_t index = 0;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        Gather(index);
        const Part& folder = m_parts[index];
        const std::uint32_t end = folder.begin + folder.count;
        std::uint32_t c = folder.begin;
        while (c < end && !(m_parts[c].item == *it && m_parts[c].kind == TreemapTile::kFolder)) {
            ++c;
        }
        if (c == end) {
            return kNotGathered;  // of size 0
        }
        index = c;
    }
    return index;
}

void TreemapLayout::LayOut(std::uint32_t rootPart) {
    const double rootSize = rootPart == kNotGathered ? 0.0 : m_parts[rootPart].size;
    const double area = static_cast<double>(m_width) * m_height;
    m_pixelsPerByte = rootSize > 0.0 ? area / rootSize : 0.0;
    const double base = m_doc->PercentBase();
    auto large = [&](double size) { return base > 0.0 && size / base >= m_params.largeShare; };
    if (m_pixelsPerByte == 0.0) {
        // Of size 0: one tile, of nothing.
        TreemapTile& tile = m_tiles.emplace_back();
        tile.x1 = static_cast<float>(m_width);
        tile.y1 = static_cast<float>(m_height);
        tile.item = m_root;
        tile.Set(TreemapTile::kFolder, false, 1);
        return;
    }

    std::vector<Pending> stack{{0.0f, 0.0f, static_cast<float>(m_width),
                                static_cast<float>(m_height), rootPart, Pending::kTile}};
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        if (p.what == Pending::kClose) {
            m_tiles[p.part].SetEnd(static_cast<std::uint32_t>(m_tiles.size()));
            continue;
        }
        const auto self = static_cast<std::uint32_t>(m_tiles.size());
        const Part& part = m_parts[p.part];
        const bool rest = p.what == Pending::kRestOf;
        const auto kind = rest ? TreemapTile::kRest : static_cast<TreemapTile::Kind>(part.kind);
        TreemapTile& tile = m_tiles.emplace_back();
        tile.x0 = p.x0;
        tile.y0 = p.y0;
        tile.x1 = p.x1;
        tile.y1 = p.y1;
        tile.item = part.item;
        tile.Set(kind, !rest && large(part.size), self + 1);
        if (kind != TreemapTile::kFolder || part.size * m_pixelsPerByte < m_params.minSplitArea) {
            continue;
        }
        Gather(p.part);
        const Part& folder = m_parts[p.part];
        // A layout that would pass the tiles' limit shows what it has: the rest are not visited.
        if (folder.count == 0 ||
            m_tiles.size() + stack.size() + folder.count + 2 >= TreemapTile::kMaxTiles) {
            continue;
        }
        stack.push_back({0, 0, 0, 0, self, Pending::kClose});
        const std::size_t first = stack.size();
        const Areas areas{m_parts.data() + folder.begin, folder.begin, folder.count,
                          m_pixelsPerByte};
        Squarify(areas, {p.x0, p.y0, p.x1, p.y1}, m_params.minTileArea, p.part, stack);
        // Taken from the back: the first tile first.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
}

int TreemapLayout::HitTest(double x, double y) const {
    if (m_tiles.empty() || !Holds(m_tiles[0], x, y)) {
        return -1;
    }
    std::uint32_t t = 0;
    for (;;) {
        const TreemapTile& tile = m_tiles[t];
        std::uint32_t c = t + 1;
        while (c < tile.End() && !Holds(m_tiles[c], x, y)) {
            c = m_tiles[c].End();
        }
        if (c >= tile.End()) {
            return static_cast<int>(t);  // a leaf, or (by rounding) an edge no child holds
        }
        t = c;
    }
}

int TreemapLayout::ParentOf(int tile) const {
    if (tile <= 0 || tile >= Count()) {
        return -1;
    }
    const auto target = static_cast<std::uint32_t>(tile);
    std::uint32_t p = 0;
    for (;;) {
        std::uint32_t c = p + 1;
        while (m_tiles[c].End() <= target) {
            c = m_tiles[c].End();
        }
        if (c == target) {
            return static_cast<int>(p);
        }
        p = c;
    }
}

std::vector<int> TreemapLayout::ChildrenOf(int tile) const {
    std::vector<int> children;
    if (tile < 0 || tile >= Count()) {
        return children;
    }
    const std::uint32_t end = m_tiles[static_cast<std::size_t>(tile)].End();
    for (std::uint32_t c = static_cast<std::uint32_t>(tile) + 1; c < end; c = m_tiles[c].End()) {
        children.push_back(static_cast<int>(c));
    }
    return children;
}

int TreemapLayout::TileOf(const TreeCtrl& tree, TreeItem item) const {
    if (m_tiles.empty() || !tree.IsValid(item)) {
        return -1;
    }
    // The way down from the root to the item, then down the tiles as far as they go.
    std::vector<TreeItem> path;
    for (TreeItem at = item; at != m_root; at = tree.GetParentItem(at)) {
        if (at == TreeItem::kNone) {
            return -1;
        }
        path.push_back(at);
    }
    std::uint32_t t = 0;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const std::uint32_t end = m_tiles[t].End();
        std::uint32_t c = t + 1;
        while (c < end &&
               !(m_tiles[c].item == *it && m_tiles[c].GetKind() == TreemapTile::kFolder)) {
            c = m_tiles[c].End();
        }
        if (c >= end) {
            break;
        }
        t = c;
    }
    return static_cast<int>(t);
}

int TreemapLayout::Neighbour(int tile, TreemapDirection direction) const {
    const int parent = ParentOf(tile);
    if (parent < 0) {
        return -1;
    }
    const bool horizontal =
        direction == TreemapDirection::kLeft || direction == TreemapDirection::kRight;
    const bool forward =
        direction == TreemapDirection::kRight || direction == TreemapDirection::kDown;
    // A tile's extent along the direction's axis, and across it.
    auto along = [&](const TreemapTile& t) {
        return horizontal ? std::pair<double, double>(t.x0, t.x1)
                          : std::pair<double, double>(t.y0, t.y1);
    };
    auto across = [&](const TreemapTile& t) {
        return horizontal ? std::pair<double, double>(t.y0, t.y1)
                          : std::pair<double, double>(t.x0, t.x1);
    };
    const auto [from0, from1] = along(Tile(tile));
    const auto [side0, side1] = across(Tile(tile));
    int best = -1;
    double bestScore = 0.0;
    double bestOffset = 0.0;
    for (int c : ChildrenOf(parent)) {
        const TreemapTile& to = Tile(c);
        if (c == tile || to.GetKind() == TreemapTile::kRest) {
            continue;
        }
        const auto [to0, to1] = along(to);
        const auto [beside0, beside1] = across(to);
        // How far it lies in the direction (0: it touches), how far it is beside, and how far
        // its middle is from the tile's.
        const double gap = forward ? to0 - from1 : from0 - to1;
        if (gap < -1e-3) {
            continue;  // not (wholly) on that side
        }
        const double score = gap + 2.0 * std::max({0.0, beside0 - side1, side0 - beside1});
        const double offset = std::abs((beside0 + beside1) - (side0 + side1));
        if (best < 0 || score < bestScore || (score == bestScore && offset < bestOffset)) {
            best = c;
            bestScore = score;
            bestOffset = offset;
        }
    }
    return best;
}

std::size_t TreemapLayout::MemoryUsage() const {
    return sizeof(*this) + m_tiles.capacity() * sizeof(TreemapTile) +
           m_parts.capacity() * sizeof(Part) + m_scratch.capacity() * sizeof(std::int32_t);
}

double OwnFilesSize(const CTamriskDoc& doc, TreeItem item) {
    const TreeCtrl& tree = doc.GetTreeCtrl();
    double own = SizeOf(doc, item);
    for (TreeItem child = tree.GetChildItem(item); child != TreeItem::kNone;
         child = tree.GetNextSiblingItem(child)) {
        own -= SizeOf(doc, child);
    }
    return std::max(own, 0.0);
}

TileContent ContentOf(const CTamriskDoc& doc, const TreemapLayout& layout, int tile) {
    const TreemapTile& t = layout.Tile(tile);
    switch (t.GetKind()) {
        case TreemapTile::kFolder:
            return {SizeOf(doc, t.item), 1};
        case TreemapTile::kFiles:
            return {OwnFilesSize(doc, t.item), 1};
        case TreemapTile::kRest:
            break;
    }
    // What the folder holds less what its other tiles show.
    std::vector<Part> parts;
    std::vector<std::int32_t> records;
    const double size = SizeOf(doc, t.item);
    GatherParts(doc, t.item, size, parts, records);
    TileContent rest{size, static_cast<int>(parts.size())};
    for (int sibling : layout.ChildrenOf(layout.ParentOf(tile))) {
        if (sibling != tile) {
            rest.size -= ContentOf(doc, layout, sibling).size;
            --rest.items;
        }
    }
    rest.size = std::max(rest.size, 0.0);
    return rest;
}

std::string TileText(const CTamriskDoc& doc, const TreemapLayout& layout, int tile,
                     const TextLookup& lookup) {
    const TreemapTile& t = layout.Tile(tile);
    const int record = doc.FindFolder(0, t.item);
    if (record < 0) {
        return {};
    }
    const TileContent content = ContentOf(doc, layout, tile);
    const std::string path = doc.m_folders.PathOf(static_cast<std::size_t>(record));
    std::string text;
    switch (t.GetKind()) {
        case TreemapTile::kFolder:
            text = path;
            break;
        case TreemapTile::kFiles:
            text =
                ArgText(LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "%1 直下のファイル")), {path});
            break;
        case TreemapTile::kRest:
            text = ArgText(LookUp(lookup, QT_TRANSLATE_NOOP("Tamrisk", "%1 内の小さな項目 %2 個")),
                           {path, std::to_string(content.items)});
            break;
    }
    text += "  ";
    AppendGroupedWhole(text, content.size);
    text += " Bytes  ";
    std::string percent;
    AppendPercent(percent, CTamriskDoc::Percentage(content.size, doc.PercentBase()), 0);
    text += percent + "%";
    return text;
}

}  // namespace tamrisk
