/*
 * Builds a face's plane from the viewer's own cube quads. It finds the quad showing that face and
 * takes its corners at texture (0,0), (1,0) and (0,1): the first is the origin, and the
 * differences are the two edge vectors.
 */
#include "panorama/geometry/FaceFrame.h"

#include "panorama/geometry/SceneGeometry.h"

namespace orv::panorama {

FaceFrame FrameOf(int face) {
    FaceFrame f{};
    // A face no quad shows leaves the frame all zeros.
    for (const CubeQuad& quad : kCubeQuads) {
        if (quad.face != face) continue;
        // The corners are the square's: (0,0), (1,0) and (0,1) are among them.
        const SceneCorner *c00 = nullptr, *c10 = nullptr, *c01 = nullptr;
        for (const SceneCorner& c : quad.corners) {
            if (c.s == 0 && c.t == 0) c00 = &c;
            if (c.s == 1 && c.t == 0) c10 = &c;
            if (c.s == 0 && c.t == 1) c01 = &c;
        }
        const float p00[3] = {c00->x, c00->y, c00->z}, p10[3] = {c10->x, c10->y, c10->z},
                    p01[3] = {c01->x, c01->y, c01->z};
        for (int i = 0; i < 3; ++i) {
            f.origin[i] = p00[i];
            // On the cube of side 2 each edge vector has length 2, from one corner to the next.
            f.alongS[i] = p10[i] - p00[i];
            f.alongT[i] = p01[i] - p00[i];
        }
    }
    return f;
}

}  // namespace orv::panorama
