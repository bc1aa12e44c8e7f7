#pragma once

#include <cstddef>
#include <cstdint>

#include "views/TreemapLayout.h"

namespace tamrisk {

// The colours of a treemap's tiles, as 0xRRGGBB: a large folder or files tile, any other folder
// or files tile, a rest tile.
struct TreemapColours {
    std::uint32_t large = 0xFF0000;
    std::uint32_t small = 0x00C000;
    std::uint32_t rest = 0xA0A0A0;
};

// Pixels of 32 bits, 0xFFRRGGBB, `stride` pixels from the start of one row to the next.
struct PixelCanvas {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// The cushions' shape and their light (van Wijk and van de Wetering, "Cushion Treemaps", 1999).
struct CushionParams {
    double height = 0.5;   // of the root tile's ridges, relative to its size
    double factor = 0.75;  // a tile's ridges are this times as high as those of the tile it is in
    double ambient = 40.0 / 255.0;
    double diffuse = 215.0 / 255.0;
    // Towards the light, y pointing down: from the upper left, high above.
    double lightX = -1.0;
    double lightY = -2.0;
    double lightZ = 10.0;
};

// Shades every leaf tile of `layout` onto `canvas` (laid out at the canvas's size; what lies
// outside it is cut off). A tile's cushion is the sum of one parabolic ridge across x and one
// across y for the tile itself and for each tile it is nested in, level n's of height
// height * factor^n; a pixel takes the tile's colour times the ambient light plus the diffuse
// light on the cushion's surface at its centre. Every pixel of the layout's rectangle is written
// once, each tile's at the cost of its pixels; nothing recurses per level.
void RenderCushions(const TreemapLayout& layout, const TreemapColours& colours,
                    const PixelCanvas& canvas, const CushionParams& params = {});

}  // namespace tamrisk
