// The two lenses made to agree where they both see: the field of view they
// share and the second lens's turn (yaw, pitch, roll) that make the pictures
// of a band of directions around the seam the same in both lenses. The
// first lens's turn stays: it is where the viewer's frame stands.
//
// The work is done on grey copies of the picture reduced to at most
// kFitSide pixels across, then halved twice: a coarse search on the smallest
// (the field in steps of 5 degrees, the roll in quarter turns, for a back
// lens mounted turned), then a pattern search on each finer copy. What is
// compared is the correlation of the two lenses' brightness along the band,
// which a difference in exposure between them does not change.
#pragma once

#include <array>

#include "panorama/camera/DualFisheye.h"
#include "panorama/pixels/PixelView.h"

namespace orv::panorama {

inline constexpr unsigned kFitSide = 2048;
// The fields searched: what the dual-lens cameras have.
inline constexpr double kLeastField = 182, kWidestField = 224;

struct LensFit {
    std::array<FisheyeLens, 2> lenses;
    // 1 minus the correlation of the two lenses along the seam: 0 where they
    // agree, 1 where they have nothing in common.
    double mismatch = 1;
};

// Fits lenses, given in the picture's pixels, to the picture (BGRA), on
// threads threads.
LensFit FitLenses(const PixelView& picture, const std::array<FisheyeLens, 2>& lenses, unsigned threads);

}  // namespace orv::panorama
