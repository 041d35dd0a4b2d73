// Whether a command-line tool starts again with huge pages for its large
// allocations (see platform/process/HugePages.h). The restart costs a few
// milliseconds and, for a small panorama, more: huge pages are cleared whole
// when first touched. Measured with orvalen-render, best of three, on strips
// of six faces of each side (ms, small pages / huge pages):
//   256: 195 / 298   512: 220 / 295   768: 552 / 419   1024: 299 / 219
//   2048: 657 / 427   4096: 2177 / 1129
// so a tool starts again from about four million pixels on. The thumbnailer
// never does: it decodes reduced, and gained nothing at any size.
#pragma once

#include <cstdint>
#include <string>

#include "panorama/formats/PanoramaKind.h"

namespace orv::cli {

constexpr uint64_t kHugePagesFromPixels = uint64_t{4} << 20;

// From the input's stated pixels (its file's size stands in, at a byte a
// pixel, for an image whose header this cannot read) and the pixels the tool
// makes.
bool GainsFromHugePages(const std::string& input, uint64_t outputPixels = 0);
// The same for a file looked at already: a video by its descriptor's size,
// without opening it again.
bool GainsFromHugePages(const orv::panorama::KnownFile& input, uint64_t outputPixels = 0);

}  // namespace orv::cli
