// A .orvp2 container as the viewer reads it (see document/ContainerFormat.h):
// the four records in order, every field the viewer does not interpret
// zero-filled, the overlay record holding the overlay's file and placement
// (or nothing), the panorama record's image block holding the strip's file.
#pragma once

#include <cstdint>
#include <vector>

#include "panorama/geometry/OverlayDescription.h"

namespace orv::pack {

// The whole container; overlay empty for none (its placement then zero).
std::vector<uint8_t> BuildContainer(const std::vector<uint8_t>& strip, const std::vector<uint8_t>& overlay,
                                    const orv::panorama::OverlayDescription& placement);

}  // namespace orv::pack
