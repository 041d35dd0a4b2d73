// Whether a picture is two fisheye pictures side by side (or one above the
// other), told from the picture alone where the file says nothing: each half
// is a lit disc inside a dark border. An equirectangular picture of the same
// 2:1 shape has no dark corners around a round edge, so it is told apart.
//
// Each disc's centre and radius come from its edge: along rays from the
// half's centre, the last place that is lit, and a circle fitted through
// those places by least squares. Rays that find no edge (a disc that runs
// past the half's side, a dark sky at the edge) are left out of the fit, and
// the fit must pass close to the rest. The work is done on a copy reduced to
// at most kDiscSampleSide pixels a side, so that it costs the same for any
// size of picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "panorama/pixels/PixelView.h"

namespace orv::panorama {

enum class LensLayout { None, SideBySide, Stacked };

struct FoundDisc {
    double centreX = 0, centreY = 0, radius = 0;  // in the whole picture's pixels
};

struct DualFisheyeLook {
    LensLayout layout = LensLayout::None;
    std::array<FoundDisc, 2> discs{};  // the left (or upper) one first
    std::string why;                   // for None: what the picture lacked, for the log
    // The picture has two lenses' shape and the corners of both its halves
    // are dark, as around a camera's discs, whether or not discs were found
    // in them (a dark scene shows none).
    bool darkCorners = false;
};

inline constexpr uint32_t kDiscSampleSide = 256;

// Looks at a BGRA picture (any size; a reduced copy is enough).
DualFisheyeLook LookForDualFisheye(const PixelView& picture);

// The disc in one square part of the picture, given in whole-picture pixels;
// radius 0 with *why set when there is none. *darkCorners (where given):
// whether the square's corners are dark, found or not.
FoundDisc FindDisc(const PixelView& picture, uint32_t left, uint32_t top, uint32_t side, std::string* why,
                   bool* darkCorners = nullptr);

}  // namespace orv::panorama
