// Mipmap chains built on the CPU, byte for byte as gluBuild2DMipmaps builds
// them for a texture of 8-bit BGRA pixels whose sides are powers of two: each
// level is the 2 x 2 box average of the one above, (a + b + c + d + 2) / 4 per
// channel; once one side is down to 1, pairs along the other side are
// averaged, (a + b) / 2, truncated as GLU truncates it; down to 1 x 1.
// Building a chain needs no GL, so it runs on any thread while another face
// goes up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/memory/PixelBuffer.h"

namespace orv::panorama {

struct MipLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* pixels = nullptr;  // rows of width * 4 bytes, no padding
};

class MipChain {
public:
    // Levels 1 and below of a level 0 of width x height pixels (powers of
    // two) whose rows lie stride bytes apart. threads: how many threads share
    // the work, each taking a band of rows down through the levels (1: the
    // calling thread alone).
    void Build(const uint8_t* level0, uint32_t width, uint32_t height, size_t stride, unsigned threads = 1);

    const std::vector<MipLevel>& Levels() const { return m_levels; }

private:
    orv::memory::PixelBuffer m_storage;
    std::vector<MipLevel> m_levels;
};

constexpr bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// One level from the one above: rows [rowBegin, rowEnd) of the destination,
// which is max(1, width / 2) x max(1, height / 2) with rows of its width * 4
// bytes.
void HalveLevel(const uint8_t* src, uint32_t width, uint32_t height, size_t srcStride, uint8_t* dst,
                uint32_t rowBegin, uint32_t rowEnd);

}  // namespace orv::panorama
