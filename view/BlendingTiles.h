// Where a frame of a camera's two lenses blends them, as rectangles of whole
// tiles: the only part of a frame drawn from kept positions that samples
// both lenses. llvmpipe samples both sides of a branch wherever any pixel
// of its block may take it, so a program that chose per pixel between one
// lens and both cost the 5.7K video a third more of its cores than one
// lens does; the frame takes one lens everywhere, then both over these
// tiles alone.
#pragma once

#include <vector>

namespace orv::view {

// In the viewport's pixels from its lower left corner; right and top are
// the first pixels past it.
struct PixelRect {
    int left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const PixelRect&) const = default;
};

inline constexpr int kBlendTile = 16;

// The tiles of kBlendTile pixels (smaller at the right and top edges) that
// hold a weight strictly between 0 and 1, the tiles of a row that touch
// merged into one. weights: width x height of them, row by row from the
// bottom, as the GL reads them.
std::vector<PixelRect> BlendingTiles(const std::vector<float>& weights, int width, int height);

}  // namespace orv::view
