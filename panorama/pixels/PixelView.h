// BGRA pixels read in place: a picture, or a rectangle of one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::panorama {

struct PixelView {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0;
    size_t stride = 0;  // bytes from one row to the next
};

}  // namespace orv::panorama
