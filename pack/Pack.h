// Making a panorama file: six faces, an equirectangular picture, a frame of
// an equirectangular 360° video or an existing panorama in; a .orvp strip (JPEG, or PNG) or a .orvp2 container
// out, with an overlay added, kept, replaced or removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panorama/geometry/OverlayDescription.h"
#include "platform/result/Result.h"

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
    orv::panorama::OverlayDescription placement;
    bool progress = false;  // a progress line on standard error
    unsigned threads = 1;   // that make faces and compress a PNG strip
    double videoSeconds = 0;  // a video's frame: the one shown at this time
};

// The largest face side: six faces within the image layer's pixel budget.
uint32_t MaxFaceSize();

// Writes request.output, or nothing at all. A failure's reason is one line
// naming the file and the problem: BadInput (an input cannot be read or is
// not what it must be), BadRequest (the request itself cannot be carried
// out) or WriteFailed.
Result Pack(const PackRequest& request);

}  // namespace orv::pack
