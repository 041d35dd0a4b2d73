// Six cube faces from a picture of two fisheye lenses back to back: each face
// pixel's direction is placed in both lenses (DualFisheye), and takes one
// bilinear sample of the lens that sees it, or of both, blended by their
// weights, across the overlap. The faces stand as the viewer takes them
// (FaceFrame), as an equirectangular photo's do.
//
// Filtering: a lens's disc is sharpest along its radius, where a radian of
// view spans PixelsPerRadian pixels; where a face pixel spans several of
// those, the picture is first reduced by a whole factor (FisheyeReduction,
// for the caller), so that one sample still averages what it covers.
#pragma once

#include <cstdint>

#include "panorama/camera/DualFisheye.h"
#include "panorama/geometry/FaceFrame.h"
#include "panorama/pixels/PixelView.h"

namespace orv::panorama {

class FisheyeFaceMapper : public FaceRowSource {
public:
    // The lenses in the picture's own pixels (pixel centres at whole
    // coordinates); the picture is read in place.
    FisheyeFaceMapper(const PixelView& picture, const FisheyeLens& first, const FisheyeLens& second, uint32_t face);

    uint32_t Face() const override { return m_face; }
    void Row(int face, uint32_t row, uint8_t* out) const override;

private:
    PixelView m_picture;
    DualFisheye m_lenses;
    uint32_t m_face;
    FaceFrame m_frames[6];
};

// The face side that loses no detail of the lenses: as an equirectangular
// sphere of the same sharpness would get, 2 pi times the sharper lens's
// pixels per radian wide.
double FisheyeSphereWidth(const FisheyeLens& first, const FisheyeLens& second);

// The whole factor to reduce the picture by before making faces of side face
// (1: none).
uint32_t FisheyeReduction(const FisheyeLens& first, const FisheyeLens& second, uint32_t face);

}  // namespace orv::panorama
