/*
 * Builds a box-filtered mip chain from a 32-bit-per-pixel image, each level halving the one above
 * until 1 x 1. HalveLevel produces a given range of a level's rows, which lets Build split a large
 * level across threads, each writing its own rows. Build sizes one buffer for every level before
 * filling it, then keeps a pointer to each level in that buffer.
 */
#include "MipChain.h"

#include <algorithm>
#include <thread>

void HalveLevel(const uint8_t* src, uint32_t width, uint32_t height, size_t srcStride, uint8_t* dst,
                uint32_t rowBegin, uint32_t rowEnd) {
    // Odd sides round down and any side reaches at least 1, so the last column or row of an odd
    // level is left out of the average.
    const uint32_t dstWidth = std::max(1u, width / 2);
    const size_t dstStride = size_t{dstWidth} * 4;
    for (uint32_t y = rowBegin; y < rowEnd; ++y) {
        // Destination rows are densely packed, and row y reads source rows 2y and 2y+1.
        uint8_t* out = dst + size_t{y} * dstStride;
        if (width > 1 && height > 1) {
            const uint8_t* a = src + size_t{2 * y} * srcStride;
            const uint8_t* b = a + srcStride;
            for (uint32_t x = 0; x < dstWidth; ++x, a += 8, b += 8, out += 4) {
                // Adding 2 before the shift rounds the mean of four to nearest instead of down.
                for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) >> 2);
            }
        } else if (width > 1) {  // one row: pairs side by side
            const uint8_t* a = src;
            for (uint32_t x = 0; x < dstWidth; ++x, a += 8, out += 4) {
                // Two-sample means truncate, as no rounding term is added.
                for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((a[c] + a[c + 4]) >> 1);
            }
        } else {  // one column: pairs one above the other
            const uint8_t* a = src + size_t{2 * y} * srcStride;
            const uint8_t* b = a + srcStride;
            for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
        }
    }
}

void MipChain::Build(const uint8_t* level0, uint32_t width, uint32_t height, size_t stride, unsigned threads) {
    m_levels.clear();
    size_t total = 0;
    // All levels are sized first so the buffer never reallocates while level pointers point into
    // it; e.g. 4 x 2 needs 8 bytes for 2 x 1 and 4 for 1 x 1.
    for (uint32_t w = width, h = height; w > 1 || h > 1;) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        total += size_t{w} * h * 4;
    }
    m_storage.resize(total);

    const uint8_t* src = level0;
    size_t srcStride = stride;
    uint8_t* dst = m_storage.data();
    // Below this many rows a level is cheaper than starting a thread.
    constexpr uint32_t kRowsPerThread = 64;
    for (uint32_t w = width, h = height; w > 1 || h > 1;) {
        const uint32_t dw = std::max(1u, w / 2), dh = std::max(1u, h / 2);
        // A level of 512 rows with 4 threads would give 8 parts, clamped to 4 of 128 rows each;
        // below 128 rows it stays on one thread.
        const unsigned parts = std::clamp(dh / kRowsPerThread, 1u, std::max(1u, threads));
        if (parts == 1) {
            HalveLevel(src, w, h, srcStride, dst, 0, dh);
        } else {
            std::vector<std::thread> helpers;
            for (unsigned p = 1; p < parts; ++p) {
                helpers.emplace_back(HalveLevel, src, w, h, srcStride, dst, dh * p / parts, dh * (p + 1) / parts);
            }
            // The calling thread takes the first part itself and then waits for the helpers, so
            // the next level never reads rows still being written.
            HalveLevel(src, w, h, srcStride, dst, 0, dh / parts);
            for (std::thread& t : helpers) t.join();
        }
        m_levels.push_back({dw, dh, dst});
        // Each level is the source of the next, with a stride of exactly its width.
        src = dst;
        srcStride = size_t{dw} * 4;
        dst += size_t{dw} * dh * 4;
        w = dw;
        h = dh;
    }
}
