// Bilinear samples of BGRA pixels, with the pixel centres at whole
// coordinates, for making and resampling cube faces. Columns wrap around
// when wrapAcross is set (the left and right edges of an equirectangular
// picture are one meridian) and are clamped otherwise; rows are always
// clamped.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "panorama/pixels/PixelView.h"

namespace orv::panorama {

// Adds one sample to sum, for callers that average several. Weights are kept
// to 1/256, exact enough for 8-bit channels, so that the sums stay in
// integers: each channel is added to sum times 65536.
template <bool wrapAcross>
inline void AddBilinear(const PixelView& picture, float u, float v, uint32_t sum[4]) {
    const float fu = std::floor(u), fv = std::floor(v);
    const int w = static_cast<int>(picture.width), last = static_cast<int>(picture.height) - 1;
    int x0 = static_cast<int>(fu), x1;
    if constexpr (wrapAcross) {
        // u lies within a picture's width of it: one wrap at most.
        if (x0 < 0) x0 += w;
        else if (x0 >= w) x0 -= w;
        x1 = x0 + 1 == w ? 0 : x0 + 1;
    } else {
        x1 = std::clamp(x0 + 1, 0, w - 1);
        x0 = std::clamp(x0, 0, w - 1);
    }
    const int y = static_cast<int>(fv);
    const uint8_t* r0 = picture.pixels + size_t(std::clamp(y, 0, last)) * picture.stride;
    const uint8_t* r1 = picture.pixels + size_t(std::clamp(y + 1, 0, last)) * picture.stride;
    const auto wa = static_cast<uint32_t>((u - fu) * 256 + 0.5f), wb = static_cast<uint32_t>((v - fv) * 256 + 0.5f);
    const uint32_t w00 = (256 - wa) * (256 - wb), w10 = wa * (256 - wb), w01 = (256 - wa) * wb, w11 = wa * wb;
    const uint8_t *p00 = r0 + x0 * 4, *p10 = r0 + x1 * 4, *p01 = r1 + x0 * 4, *p11 = r1 + x1 * 4;
    for (int c = 0; c < 4; ++c) sum[c] += p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11;
}

// One sample written as a pixel, for u and v no lower than -1 (inside the
// picture or half a pixel beyond its edges). The hot loop of making faces: a
// face pixel is one sample, and a photo's faces have hundreds of millions.
// Weights are kept to 1/128 so that every product fits the 16-bit lanes of
// one multiply-add; the result is within a level of the exact one.
template <bool wrapAcross>
[[gnu::always_inline]] inline void SampleBilinear(const PixelView& picture, float u, float v, uint8_t* out) {
    // Truncation is the floor above -1, and far cheaper than std::floor.
    const int xi = static_cast<int>(u + 1.0f) - 1, yi = static_cast<int>(v + 1.0f) - 1;
    const int w = static_cast<int>(picture.width), last = static_cast<int>(picture.height) - 1;
    int x0 = xi, x1;
    if constexpr (wrapAcross) {
        if (x0 < 0) x0 += w;
        else if (x0 >= w) x0 -= w;
        x1 = x0 + 1 == w ? 0 : x0 + 1;
    } else {
        x1 = std::min(x0 + 1, w - 1);
        x0 = std::clamp(x0, 0, w - 1);
    }
    const uint8_t* r0 = picture.pixels + size_t(std::clamp(yi, 0, last)) * picture.stride;
    const uint8_t* r1 = picture.pixels + size_t(std::clamp(yi + 1, 0, last)) * picture.stride;
    const int wa = static_cast<int>((u - float(xi)) * 128 + 0.5f), wb = static_cast<int>((v - float(yi)) * 128 + 0.5f);
#if defined(__SSE2__)
    uint32_t p00, p10, p01, p11;
    std::memcpy(&p00, r0 + x0 * 4, 4);
    std::memcpy(&p10, r0 + x1 * 4, 4);
    std::memcpy(&p01, r1 + x0 * 4, 4);
    std::memcpy(&p11, r1 + x1 * 4, 4);
    const __m128i zero = _mm_setzero_si128();
    // Each row's two pixels, channel by channel side by side in 16 bits.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p00)), _mm_cvtsi32_si128(int(p10))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p01)), _mm_cvtsi32_si128(int(p11))), zero);
    const __m128i across = _mm_set1_epi32(int((uint32_t(wa) << 16) | uint32_t(128 - wa)));
    const __m128i h0 = _mm_madd_epi16(top, across), h1 = _mm_madd_epi16(bottom, across);
    // The two rows' values, channel by channel side by side, then down.
    const __m128i rows = _mm_unpacklo_epi16(_mm_packs_epi32(h0, h0), _mm_packs_epi32(h1, h1));
    const __m128i down = _mm_set1_epi32(int((uint32_t(wb) << 16) | uint32_t(128 - wb)));
    __m128i sum = _mm_madd_epi16(rows, down);
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 13)), 14);
    sum = _mm_packs_epi32(sum, sum);
    const auto pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
    std::memcpy(out, &pixel, 4);
#else
    for (int c = 0; c < 4; ++c) {
        const int top = r0[x0 * 4 + c] * (128 - wa) + r0[x1 * 4 + c] * wa;
        const int bottom = r1[x0 * 4 + c] * (128 - wa) + r1[x1 * 4 + c] * wa;
        out[c] = static_cast<uint8_t>((top * (128 - wb) + bottom * wb + (1 << 13)) >> 14);
    }
#endif
}

}  // namespace orv::panorama
