// The overlay's placement as the packer takes it from its user and writes it:
// "X;Y;SIZE;ANCHOR;OPACITY", five whole numbers in the order of the strip's
// description item. The viewer reads that text leniently (a missing field
// is 0); a file the packer writes should need no leniency, so it takes only
// what the viewer will read back as given.
#pragma once

#include <string>
#include <string_view>

#include "panorama/geometry/OverlayDescription.h"
#include "platform/result/Result.h"

namespace orv::pack {

// A failure (BadRequest) unless the text is exactly five integers separated by
// single ';': positions, size and opacity from 0 to 100, the size above 0,
// the anchor 0 (by position) or 1 to 4 (a corner).
Result ParsePlacement(std::string_view text, orv::panorama::OverlayDescription* placement);

// The description text of a placement, its numbers rounded to whole ones.
std::string FormatPlacement(const orv::panorama::OverlayDescription& placement);

// Where an overlay goes when its placement is not given: the bottom-right
// corner, 2 % in, a tenth of the view's overlay area, 80 % opaque.
constexpr orv::panorama::OverlayDescription kDefaultPlacement{2, 2, 10, 4, 80};

}  // namespace orv::pack
