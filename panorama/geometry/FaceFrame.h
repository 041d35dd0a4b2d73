// A cube face as a plane in the viewer's frame (x right, y up, -z ahead):
// the direction through its texture point (s, t), both 0 to 1, is
// origin + s * alongS + t * alongT, taken from the viewer's cube quads
// (SceneGeometry), so that whatever makes faces from a picture runs the
// viewer's own geometry backwards.
#pragma once

#include <cstdint>

namespace orv::panorama {

struct FaceFrame {
    float origin[3], alongS[3], alongT[3];
};

// Face f of the strip (0 to 5).
FaceFrame FrameOf(int face);

// What makes the rows of a cube's six faces from a picture (an
// equirectangular photo's or two fisheye lenses'). Any number of threads may
// ask for rows at once.
class FaceRowSource {
public:
    virtual ~FaceRowSource() = default;
    virtual uint32_t Face() const = 0;
    // Writes row of face (strip order) as Face() x 1 BGRA pixels to out.
    virtual void Row(int face, uint32_t row, uint8_t* out) const = 0;
};

}  // namespace orv::panorama
