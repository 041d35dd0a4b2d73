// Six cube faces from one equirectangular picture (longitude across, 360
// degrees over the width; latitude down, 180 degrees over the height). The
// picture's centre is what the viewer shows in its opening view, its right
// half lies to the right of that, its right edge 180 degrees behind, and its
// top row straight up. The faces stand in the strip as the viewer takes them
// (SceneGeometry), so the mapping is the viewer's own geometry run backwards.
//
// Filtering: a face pixel takes one bilinear sample of a picture that has
// been made no sharper than the face can show. Where a face pixel spans
// several source rows (a face much smaller than the picture) the picture is
// first reduced by a whole factor (EquirectReduction, for the caller); near
// the poles, where a source row shrinks towards a point and a face pixel
// spans many source columns, each row is averaged along its length over the
// columns a face pixel spans there, which depends on the row's latitude
// alone. So every face pixel is the mean of the area it covers, without
// taking hundreds of samples at a pole.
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

// The whole factor to reduce a picture of this height by before making
// faces of side face from it: how many source rows a face pixel spans at
// most (1: none).
uint32_t EquirectReduction(uint32_t equirectHeight, uint32_t face);

// Fills strip (6 * face x face BGRA pixels, rows packed) from the picture
// (BGRA, rows packed), on threads threads. The picture's rows near the poles
// are averaged in place first. rowsDone counts the strip rows finished, for
// a progress display.
void CubeFromEquirect(uint8_t* picture, uint32_t width, uint32_t height, uint32_t face, uint8_t* strip,
                      unsigned threads, std::atomic<uint32_t>* rowsDone);

}  // namespace orv::pack
