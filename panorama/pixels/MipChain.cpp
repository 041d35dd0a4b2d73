#include "panorama/pixels/MipChain.h"

#include <algorithm>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::panorama {
namespace {

#if defined(__SSE2__)
// Four pixels of the level below from two rows of eight: each channel of
// each 2 x 2 block summed in 16 bits, then (sum + 2) / 4, as below.
void HalveFour(const uint8_t* a, const uint8_t* b, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    __m128i result[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * half));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * half));
        // Pixels 0 and 1, and 2 and 3, of this half, top and bottom added.
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
        // Side by side added: each 64-bit half's pixel plus its neighbour.
        const __m128i pairs = _mm_add_epi16(_mm_unpacklo_epi64(low, high), _mm_unpackhi_epi64(low, high));
        result[half] = _mm_srli_epi16(_mm_add_epi16(pairs, two), 2);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(result[0], result[1]));
}
#endif

}  // namespace

void HalveLevel(const uint8_t* src, uint32_t width, uint32_t height, size_t srcStride, uint8_t* dst,
                uint32_t rowBegin, uint32_t rowEnd) {
    const uint32_t dstWidth = std::max(1u, width / 2);
    const size_t dstStride = size_t{dstWidth} * 4;
    for (uint32_t y = rowBegin; y < rowEnd; ++y) {
        uint8_t* out = dst + size_t{y} * dstStride;
        if (width > 1 && height > 1) {
            const uint8_t* a = src + size_t{2 * y} * srcStride;
            const uint8_t* b = a + srcStride;
            uint32_t x = 0;
#if defined(__SSE2__)
            for (; x + 4 <= dstWidth; x += 4, a += 32, b += 32, out += 16) HalveFour(a, b, out);
#endif
            for (; x < dstWidth; ++x, a += 8, b += 8, out += 4) {
                for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) >> 2);
            }
        } else if (width > 1) {  // one row: pairs side by side
            const uint8_t* a = src;
            for (uint32_t x = 0; x < dstWidth; ++x, a += 8, out += 4) {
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
    for (uint32_t w = width, h = height; w > 1 || h > 1;) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        total += size_t{w} * h * 4;
    }
    // Not enough memory for the chain: it is left without levels, and the
    // face goes up without them (a texture that is not complete is drawn
    // white, as a face that failed to load is).
    if (!m_storage.Allocate(total ? total : 1)) return;
    std::vector<uint8_t*> out;  // where each level is written
    size_t offset = 0;
    for (uint32_t w = width, h = height; w > 1 || h > 1;) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        out.push_back(m_storage.get() + offset);
        m_levels.push_back({w, h, out.back()});
        offset += size_t{w} * h * 4;
    }

    // The source of level i and its row length.
    auto source = [&](size_t i) { return i == 0 ? level0 : m_levels[i - 1].pixels; };
    auto sourceStride = [&](size_t i) { return i == 0 ? stride : size_t{m_levels[i - 1].width} * 4; };
    auto sourceWidth = [&](size_t i) { return i == 0 ? width : m_levels[i - 1].width; };
    auto sourceHeight = [&](size_t i) { return i == 0 ? height : m_levels[i - 1].height; };

    // Bands of rows halve on their own, level after level, as long as each
    // band still has two rows or more: 2 x 2 blocks never cross a band's
    // edge. So each thread takes one band down through the levels without
    // waiting for the others; the last few levels, a row or so per band,
    // are made after. Below this many rows a band is cheaper than a thread.
    constexpr uint32_t kRowsPerBand = 64;
    unsigned bands = 1;
    while (bands * 2 <= threads && height / (bands * 2) >= kRowsPerBand) bands *= 2;
    size_t level = 0;
    if (bands > 1) {
        auto band = [&](unsigned b) {
            for (size_t i = 0; i < m_levels.size() && sourceHeight(i) / bands >= 2; ++i) {
                const uint32_t rows = m_levels[i].height / bands;
                HalveLevel(source(i), sourceWidth(i), sourceHeight(i), sourceStride(i),
                           out[i], b * rows, (b + 1) * rows);
            }
        };
        std::vector<std::thread> helpers;
        for (unsigned b = 1; b < bands; ++b) helpers.emplace_back(band, b);
        band(0);
        for (std::thread& t : helpers) t.join();
        while (level < m_levels.size() && sourceHeight(level) / bands >= 2) ++level;
    }
    for (; level < m_levels.size(); ++level) {
        HalveLevel(source(level), sourceWidth(level), sourceHeight(level), sourceStride(level),
                   out[level], 0, m_levels[level].height);
    }
}

}  // namespace orv::panorama
