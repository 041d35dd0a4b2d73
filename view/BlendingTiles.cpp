/*
 * Scans the weights tile by tile, from the bottom row of tiles up and left to right within a row,
 * stopping a tile's scan at its first blending pixel.
 */
#include "view/BlendingTiles.h"

#include <algorithm>
#include <cstddef>

namespace orv::view {

std::vector<PixelRect> BlendingTiles(const std::vector<float>& weights, int width, int height) {
    std::vector<PixelRect> tiles;
    // Too few weights, or a width or height of zero or less, gives no tiles.
    if (width <= 0 || height <= 0 || weights.size() < size_t(width) * size_t(height)) return tiles;
    for (int bottom = 0; bottom < height; bottom += kBlendTile) {
        const int top = std::min(height, bottom + kBlendTile);
        for (int left = 0; left < width; left += kBlendTile) {
            const int right = std::min(width, left + kBlendTile);
            bool blends = false;
            for (int y = bottom; y < top && !blends; ++y) {
                const float* row = weights.data() + size_t(y) * size_t(width);
                blends = std::any_of(row + left, row + right, [](float w) { return w > 0 && w < 1; });
            }
            if (!blends) continue;
            // With width 40, blending tiles at left 0 and 16 become one rectangle from 0 to 32; a
            // tile between them that does not blend breaks the run.
            if (!tiles.empty() && tiles.back().bottom == bottom && tiles.back().right == left)
                tiles.back().right = right;
            else
                tiles.push_back({left, bottom, right, top});
        }
    }
    return tiles;
}

}  // namespace orv::view
