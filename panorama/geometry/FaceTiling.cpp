#include "panorama/geometry/FaceTiling.h"

#include <algorithm>

namespace orv::panorama {

FaceTiling TileFace(uint32_t side, uint32_t maxTexture) {
    FaceTiling tiling;
    tiling.side = side;
    if (side <= maxTexture || maxTexture <= 4 * kTileBorder) {
        tiling.tiles.push_back({0, 0, side, side, 0, 0, side, side});
        return tiling;
    }
    // A tile shows what its texture holds less a border each side. Tiles
    // start at multiples of that, which a power-of-two texture side and
    // border keep a multiple of 2 * kTileBorder: the border begins on a
    // whole texel of every level down to the fourth.
    const uint32_t shown = maxTexture - 2 * kTileBorder;
    tiling.across = (side + shown - 1) / shown;
    for (uint32_t row = 0; row < tiling.across; ++row) {
        for (uint32_t column = 0; column < tiling.across; ++column) {
            FaceTile t;
            t.left = column * shown;
            t.top = row * shown;
            t.right = std::min(side, t.left + shown);
            t.bottom = std::min(side, t.top + shown);
            // At the face's own edges there is nothing to border on: the
            // texture stops there and clamps, as a whole face's does.
            t.textureLeft = t.left >= kTileBorder ? t.left - kTileBorder : 0;
            t.textureTop = t.top >= kTileBorder ? t.top - kTileBorder : 0;
            t.textureRight = std::min(side, t.right + kTileBorder);
            t.textureBottom = std::min(side, t.bottom + kTileBorder);
            tiling.tiles.push_back(t);
        }
    }
    return tiling;
}

}  // namespace orv::panorama
