// The part of a video's picture that a view samples, so that only that
// part of each picture need go up to the GL side: at a level view of 90
// degrees, under a third of an equirectangular picture. The part is found
// from a grid of the view's directions, widened by the angle between
// neighbouring ones (and the filter's neighbouring samples), so that
// nothing between them is left out; a view that may show a pole takes
// every column. Of two fisheye lenses' picture, the box each lens's part
// lies in. Video sites' cube map is taken whole.
#pragma once

#include <cstdint>

#include "panorama/geometry/Projection.h"
#include "panorama/video/VideoPlacement.h"

namespace orv::panorama {

// Rows [top, bottom) of the picture, and the columns of the eye's
// rectangle from eyeX + left on for width columns, which run on from the
// eye's left edge past its right one (across a whole sphere's seam).
struct PictureRegion {
    bool whole = false;
    uint32_t top = 0, bottom = 0;
    uint32_t left = 0, width = 0;

    static PictureRegion Whole() {
        PictureRegion r;
        r.whole = true;
        return r;
    }
    bool Empty() const { return !whole && (bottom <= top || width == 0); }
};

// eyeToPicture: column c is eye axis c (x right, y up, z backward) as a
// direction of the picture's own, as the shader takes it; aspect: the
// view's width over its height; pictureWidth, pictureHeight: the whole
// picture's size in pixels.
PictureRegion SeenRegion(const FrameMapping& mapping, const double (&eyeToPicture)[9], double aspect,
                         const VideoPlacement& place, uint32_t pictureWidth, uint32_t pictureHeight);

// Whether outer holds every pixel of inner, in a picture whose eye is
// eyeWidth columns wide.
bool RegionHolds(const PictureRegion& outer, const PictureRegion& inner, uint32_t eyeWidth);

// The least region that holds both.
PictureRegion RegionUnion(const PictureRegion& a, const PictureRegion& b, uint32_t eyeWidth);

}  // namespace orv::panorama
