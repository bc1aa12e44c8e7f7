/*
 * Paints the leaf tiles of a treemap as lit, curved cushions. RenderCushions goes through the
 * tiles in layout order, where a folder comes before everything inside it, and keeps a stack of
 * the enclosing folders' surfaces. Each tile adds its own two ridges to a copy of the surface it
 * lies in; folders push the result for their contents, and leaves pass it to ShadeTile, which
 * writes the pixels. No heights are computed, only slopes, so the surface needs no constant term.
 */
#include "views/TreemapCushions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamrisk {

namespace {

// z = x2 x^2 + x1 x + y2 y^2 + y1 y
struct Surface {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Adds a ridge of height `h` over [a0, a1): a parabola whose slope is 0 in the middle.
void AddRidge(double a0, double a1, double h, double& s1, double& s2) {
    // The ridge is 4h(x - a0)(a1 - x)/w without its constant, which peaks at h times the width.
    // Over [0, 10) with h = 0.5 it adds 2 to s1 and -0.2 to s2: the slope 2 - 0.4x runs from 2
    // through 0 at x = 5 to -2. An empty span adds nothing and avoids the division by zero.
    const double w = a1 - a0;
    if (w > 0.0) {
        s1 += 4.0 * h * (a1 + a0) / w;
        s2 -= 4.0 * h / w;
    }
}

// `s` is a copy, so the enclosing tile's surface stays as it was for the siblings.
Surface WithRidges(Surface s, const TreemapTile& t, double h) {
    AddRidge(t.x0, t.x1, h, s.x1, s.x2);
    AddRidge(t.y0, t.y1, h, s.y1, s.y2);
    return s;
}

struct Light {
    float x, y, z, ambient, diffuse;
};

void ShadeTile(const TreemapTile& t, const Surface& s, std::uint32_t rgb, const Light& light,
               const PixelCanvas& canvas, std::vector<float>& nxs) {
    // A pixel belongs to the tile that holds its centre, the end being exclusive: 2.3 to 5.5 gives
    // columns 2, 3 and 4. Neighbours thus share no pixel, and a tile that holds no centre draws
    // nothing.
    const PixelSpan cols = PixelsOf(t.x0, t.x1);
    const PixelSpan rows = PixelsOf(t.y0, t.y1);
    const int x0 = std::max(cols.first, 0);
    const int x1 = std::min(cols.last, canvas.width);
    const int y0 = std::max(rows.first, 0);
    const int y1 = std::min(rows.last, canvas.height);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    // The surface's normal is (-dz/dx, -dz/dy, 1); its x part depends on the column alone.
    const auto n = static_cast<std::size_t>(x1 - x0);
    nxs.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Worked out in double and narrowed last, since far from the origin the two terms are
        // large and nearly cancel. The 0.5 moves to the pixel's centre.
        nxs[i] = static_cast<float>(
            -(2.0 * s.x2 * (static_cast<double>(x0 + static_cast<int>(i)) + 0.5) + s.x1));
    }
    const float red = static_cast<float>((rgb >> 16) & 0xFF);
    const float green = static_cast<float>((rgb >> 8) & 0xFF);
    const float blue = static_cast<float>(rgb & 0xFF);
    for (int y = y0; y < y1; ++y) {
        const auto ny = static_cast<float>(-(2.0 * s.y2 * (y + 0.5) + s.y1));
        const float nyLight = ny * light.y + light.z;
        const float ny2 = ny * ny + 1.0f;
        std::uint32_t* row = canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.stride + x0;
        // Light at most 1 (ambient + diffuse), so no channel passes 255.
        for (std::size_t i = 0; i < n; ++i) {
            const float nx = nxs[i];
            // The light has length 1, so dividing by the normal's length gives the cosine. Where
            // the surface faces away it is negative, and only ambient light remains.
            const float cosa = (nx * light.x + nyLight) / std::sqrt(nx * nx + ny2);
            const float l = light.ambient + light.diffuse * std::max(cosa, 0.0f);
            row[i] = 0xFF000000u | static_cast<std::uint32_t>(red * l + 0.5f) << 16 |
                     static_cast<std::uint32_t>(green * l + 0.5f) << 8 |
                     static_cast<std::uint32_t>(blue * l + 0.5f);
        }
    }
}

}  // namespace

void RenderCushions(const TreemapLayout& layout, const TreemapColours& colours,
                    const PixelCanvas& canvas, const CushionParams& params) {
    const double norm = std::sqrt(params.lightX * params.lightX + params.lightY * params.lightY +
                                  params.lightZ * params.lightZ);
    // Diffuse light is capped at what ambient leaves, which keeps the sum within the limit
    // ShadeTile relies on.
    const Light light{static_cast<float>(params.lightX / norm),
                      static_cast<float>(params.lightY / norm),
                      static_cast<float>(params.lightZ / norm), static_cast<float>(params.ambient),
                      static_cast<float>(std::min(params.diffuse, 1.0 - params.ambient))};
    // The surfaces of the tiles the walk is in, each with the end of its subtree and the height
    // of the ridges one level down.
    struct Open {
        std::uint32_t end;
        Surface surface;
        double childHeight;
    };
    std::vector<Open> open;
    std::vector<float> nxs;
    const std::vector<TreemapTile>& tiles = layout.Tiles();
    for (std::uint32_t i = 0; i < tiles.size(); ++i) {
        // Several folders can end at the same tile, hence the loop. One with end 6 still encloses
        // tile 5 and is dropped at tile 6.
        while (!open.empty() && open.back().end <= i) {
            open.pop_back();
        }
        const TreemapTile& t = tiles[i];
        // With the default parameters the ridge heights are 0.5 for the root, 0.375 one level down
        // and 0.28125 below that.
        const double h = open.empty() ? params.height : open.back().childHeight;
        const Surface s = WithRidges(open.empty() ? Surface{} : open.back().surface, t, h);
        // A folder with tiles inside is not painted itself; it only hands its surface down.
        if (!t.IsLeaf(i)) {
            open.push_back({t.End(), s, h * params.factor});
            continue;
        }
        const std::uint32_t rgb = t.GetKind() == TreemapTile::kRest ? colours.rest
                                  : t.Large()                       ? colours.large
                                                                    : colours.small;
        ShadeTile(t, s, rgb, light, canvas, nxs);
    }
}

}  // namespace tamrisk
