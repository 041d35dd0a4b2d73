// Where a frame of two lenses blends them: the tiles that hold a weight
// strictly between 0 and 1, merged along each row, the edge tiles cut to
// the frame.
#include <gtest/gtest.h>

#include <vector>

#include "view/BlendingTiles.h"

using orv::view::BlendingTiles;
using orv::view::kBlendTile;
using orv::view::PixelRect;

namespace {

// One weight per pixel, rows packed: pixel (x, y) sits at y * width + x, so in a frame 3 wide
// pixel (2, 1) is at 5.
struct Weights {
    int width, height;
    std::vector<float> w;
    Weights(int width, int height, float fill) : width(width), height(height), w(size_t(width) * height, fill) {}
    void Set(int x, int y, float value) { w[size_t(y) * width + x] = value; }
};

}  // namespace

TEST(BlendingTiles, TheTilesThatBlendMergedAlongTheirRow) {
    const int t = kBlendTile;
    struct Case {
        const char* name;
        Weights weights;
        std::vector<std::pair<int, int>> blending;  // pixels set to 0.5
        std::vector<PixelRect> expected;
    };
    // In "one pixel", (2t + 3, t + 1) lies in tile column 2 of tile row 1, giving {2t, t, 3t, 2t}.
    // In "the corner" case the same tile is cut to the frame's edge, 2t + 3 by t + 5.
    const Case cases[] = {
        {"one lens everywhere", Weights(5 * t, 3 * t, 1.0f), {}, {}},
        {"the other lens everywhere", Weights(5 * t, 3 * t, 0.0f), {}, {}},
        {"one pixel", Weights(5 * t, 3 * t, 1.0f), {{2 * t + 3, t + 1}}, {{2 * t, t, 3 * t, 2 * t}}},
        {"a run along a row and a tile above it", Weights(5 * t, 3 * t, 1.0f),
         {{t, 0}, {2 * t + 5, t - 1}, {3 * t + t - 1, 2}, {3 * t, 2 * t}},
         {{t, 0, 4 * t, t}, {3 * t, 2 * t, 4 * t, 3 * t}}},
        {"tiles apart in a row stay apart", Weights(5 * t, t, 1.0f), {{0, 0}, {2 * t, 0}},
         {{0, 0, t, t}, {2 * t, 0, 3 * t, t}}},
        {"the corner of a frame of no whole tiles", Weights(2 * t + 3, t + 5, 0.0f), {{2 * t + 2, t + 4}},
         {{2 * t, t, 2 * t + 3, t + 5}}},
    };
    // The case is copied so that Set can change its weights while the array stays const.
    for (Case c : cases) {
        for (auto [x, y] : c.blending) c.weights.Set(x, y, 0.5f);
        EXPECT_EQ(BlendingTiles(c.weights.w, c.weights.width, c.weights.height), c.expected) << c.name;
    }
    // Ten weights for a 4 by 4 frame of sixteen pixels give no tiles, even though every weight
    // given is 0.5.
    EXPECT_TRUE(BlendingTiles(std::vector<float>(10, 0.5f), 4, 4).empty()) << "fewer weights than pixels";
}
