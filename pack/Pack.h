// Making a panorama file: six faces, an equirectangular picture or an
// existing panorama in; a .orvp strip (JPEG, or PNG) or a .orvp2 container
// out, with an overlay added, kept, replaced or removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/OverlayDescription.h"

namespace orv::pack {

struct PackRequest {
    std::vector<std::string> inputs;
    std::string output;
    uint32_t faceSize = 0;  // 0: the inputs' own, or DefaultFaceSize for a picture
    int quality = 92;       // JPEG strips
    bool png = false;       // the strip as PNG
    std::string overlay;    // a new overlay's image file
    bool noOverlay = false;
    bool hasPlacement = false;
    document::OverlayDescription placement;
    bool progress = false;  // a progress line on standard error
};

// The largest face side: six faces within the image layer's pixel budget.
uint32_t MaxFaceSize();

enum class PackResult {
    Written = 0,
    BadInput = 1,  // an input cannot be read or is not what it must be
    BadUsage = 2,  // the request itself cannot be carried out
};

// Writes request.output, or nothing at all; on failure *message is one line
// naming the input and the problem.
PackResult Pack(const PackRequest& request, std::string* message);

}  // namespace orv::pack
