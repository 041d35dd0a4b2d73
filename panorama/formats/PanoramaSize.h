// How many pixels a panorama file's image states it has, read from the
// headers alone: for a program deciding, before it opens the file, what the
// file will cost.
#pragma once

#include <cstdint>
#include <string>

namespace orv::panorama {

// The strip's pixels for a strip or container, the picture's for a photo.
// 0 when the image is neither JPEG nor PNG, or its header cannot be read.
uint64_t StatedPanoramaPixels(const std::string& path);

}  // namespace orv::panorama
