// The arc tangents of the loops that make faces, hundreds of millions of
// them a photo: a polynomial within 1e-5 radians (a hundredth of a pixel of
// an 8192-pixel-wide sphere), several times as fast as the library's and
// written without branches, so that a loop of them runs four at a time.
#pragma once

#include <algorithm>
#include <cmath>

namespace orv::panorama {

inline constexpr float kPiF = 3.14159265358979f;

// atan(z) for |z| <= 1.
inline float AtanUnit(float z) {
    const float z2 = z * z;
    return z * (0.99997726f +
                z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f - z2 * 0.01172120f)))));
}

// atan2(y, x); 0 for the zero vector.
inline float Atan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float low = std::min(ax, ay), high = std::max(ax, ay);
    float a = AtanUnit(low / std::max(high, 1e-30f));
    a = ay > ax ? kPiF / 2 - a : a;
    a = x < 0 ? kPiF - a : a;
    return y < 0 ? -a : a;
}

}  // namespace orv::panorama
