// A square face brought to another side: bilinear where the new pixels are
// smaller than the old, and the mean over several bilinear samples spread
// across each new pixel where they are larger, so that a face made smaller
// does not alias. The edges are clamped: a face's neighbour is another face.
#pragma once

#include <cstdint>

#include "panorama/pixels/PixelView.h"

namespace orv::pack {

using orv::panorama::PixelView;

// Writes side x side BGRA pixels to out, outStride bytes from row to row.
void ResampleFace(const PixelView& face, uint32_t side, uint8_t* out, size_t outStride);

}  // namespace orv::pack
