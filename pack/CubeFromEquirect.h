// Six cube faces from one equirectangular picture (longitude across, 360
// degrees over the width; latitude down, 180 degrees over the height). The
// picture's centre is what the viewer shows in its opening view, its right
// half lies to the right of that, its right edge 180 degrees behind, and its
// top row straight up. The faces stand in the strip as the viewer takes them
// (SceneGeometry), so the mapping is the viewer's own geometry run backwards.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orv::pack {

// BGRA pixels read in place.
struct PixelView {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0;
    size_t stride = 0;  // bytes from one row to the next
};

// The face side that loses no detail of a picture this wide: the smallest
// power of two at which a face's centre pixel, where a face's pixels are
// widest, spans no more of the view than a source pixel at the equator
// (a face of side F covers 90 degrees, so F >= width / pi); capped at
// maxFace.
uint32_t DefaultFaceSize(uint32_t equirectWidth, uint32_t maxFace);

// Fills strip (6 * face x face BGRA pixels, rows packed) from source, on
// threads threads. Each face pixel is the source seen through it: sampled
// bilinearly where it spans less than a source pixel and averaged over
// several bilinear samples spread across its footprint where it spans more
// (towards the poles, where a source row shrinks to a point). rowsDone counts
// the strip rows finished, for a progress display.
void CubeFromEquirect(const PixelView& source, uint32_t face, uint8_t* strip, unsigned threads,
                      std::atomic<uint32_t>* rowsDone);

}  // namespace orv::pack
