/*
 * Holds the scene's fixed geometry: the six cube quads and the overlay's corners, both as corners
 * of {s, t, x, y, z}. It also works out where each face's square sits in the strip.
 */
#include "panorama/geometry/SceneGeometry.h"

#include <climits>

namespace orv::panorama {

// Listed in drawing order, not face order, so FrameOf finds a face by its face field.
const CubeQuad kCubeQuads[6] = {
    {0, {{1, 0, 1, 1, 1}, {1, 1, 1, -1, 1}, {0, 1, 1, -1, -1}, {0, 0, 1, 1, -1}}},
    {3, {{1, 0, 1, 1, -1}, {1, 1, 1, -1, -1}, {0, 1, -1, -1, -1}, {0, 0, -1, 1, -1}}},
    {2, {{1, 0, -1, 1, -1}, {1, 1, -1, -1, -1}, {0, 1, -1, -1, 1}, {0, 0, -1, 1, 1}}},
    {1, {{1, 0, -1, 1, 1}, {1, 1, -1, -1, 1}, {0, 1, 1, -1, 1}, {0, 0, 1, 1, 1}}},
    {4, {{0, 0, -1, 1, -1}, {1, 0, -1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, -1}}},
    {5, {{1, 1, -1, -1, 1}, {0, 1, -1, -1, -1}, {0, 0, 1, -1, -1}, {1, 0, 1, -1, 1}}},
};

// The overlay lies in the plane z = 0 until it is placed.
const SceneCorner kOverlayCorners[4] = {{1, 0, 1, 1, 0}, {0, 0, -1, 1, 0}, {0, 1, -1, -1, 0}, {1, 1, 1, -1, 0}};

void StripFaceRects(uint32_t stripHeight, orv::image::Rect (&rects)[6]) {
    const auto h = static_cast<int32_t>(stripHeight);
    for (int32_t i = 0; i < 6; ++i) {
        // Computed in 64 bits: with a height of 500000000, face 5 would start at 2.5e9, above
        // INT32_MAX, so it gets x = -1 instead of a wrapped value.
        const int64_t x = int64_t{i} * h;
        rects[i] = x > INT32_MAX ? orv::image::Rect{-1, 0, h, h} : orv::image::Rect{static_cast<int32_t>(x), 0, h, h};
    }
}

}  // namespace orv::panorama
