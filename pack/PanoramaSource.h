// An existing panorama taken apart for the packer: its strip decoded at full
// size, and the encoded bytes of its strip and overlay, so that a new file
// can carry them on without encoding them again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panorama/geometry/OverlayDescription.h"
#include "platform/image/Image.h"
#include "platform/memory/PixelBuffer.h"
#include "platform/result/Result.h"

namespace orv::pack {

struct PanoramaParts {
    std::unique_ptr<orv::image::Image> strip;
    orv::memory::PixelBuffer stripFile;  // the strip image's encoded file
    std::vector<uint8_t> overlayFile;  // the overlay's encoded file; empty: none
    orv::panorama::OverlayDescription placement;
};

// A .orvp or .orvp2 file, read as the viewer reads it (an overlay that does
// not decode is no overlay). A failure when the viewer could not open it
// either.
Result ReadPanorama(const std::string& path, PanoramaParts* parts);

// A whole file into memory.
Result ReadWholeFile(const std::string& path, orv::memory::PixelBuffer* bytes);

// Whether the bytes are a JPEG file (by their first bytes).
bool IsJpeg(const orv::memory::PixelBuffer& bytes);

}  // namespace orv::pack
