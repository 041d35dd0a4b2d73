// One bilinear sample of BGRA pixels, with the pixel centres at whole
// coordinates, for the packer's resampling. Weights are kept to 1/256, exact
// enough for 8-bit channels, so that the sums stay in integers: each channel
// is added to sum times 65536. Columns wrap around when wrapAcross is set
// (the left and right edges of an equirectangular picture are one meridian)
// and are clamped otherwise; rows are always clamped.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pack/CubeFromEquirect.h"

namespace orv::pack {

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

}  // namespace orv::pack
