// Where the panorama's pictures sit in the scene, with no GL: which square of
// the strip image is which face, how each face lies on the cube around the
// eye, and the overlay's quad. The GL scene (SceneLists) and the frame drawn
// on the CPU (SoftwareFrame) both take them from here.
#pragma once

#include <cstdint>

#include "platform/image/Image.h"

namespace orv::panorama {

// One corner of a quad: texture coordinates (s across, t down a face's
// square, both 0 to 1) and the position on the cube of side 2.
struct SceneCorner {
    float s, t, x, y, z;
};

// A cube face: the strip face it shows and its corners in drawing order.
struct CubeQuad {
    int face;
    SceneCorner corners[4];
};

// t = 0 is the top row of a face's square and s = 0 its left column, so that
// every face is seen upright and unmirrored from the centre.
extern const CubeQuad kCubeQuads[6];

// The faces as the sides of one cube-map texture looked up with the scene's
// direction (x, y, z) as (z, y, x): face f is side kCubeMapSide[f] in GL's
// order (+X, -X, +Y, -Y, +Z, -Z), its rows and columns as they are, so that
// a face's pixels go up unchanged.
constexpr int kCubeMapSide[6] = {4, 0, 5, 1, 2, 3};

// The overlay's quad, from -1 to 1 on both axes before it is placed; s runs
// left to right, t top to bottom.
extern const SceneCorner kOverlayCorners[4];

// Face i of a strip of that height is the square of side height at column
// i * height. A square beyond what a rectangle can describe gets x = -1, so
// that it cannot be locked and the face shows white.
void StripFaceRects(uint32_t stripHeight, orv::image::Rect (&rects)[6]);

}  // namespace orv::panorama
