// What a panorama's textures cost, and the reductions that make them fit
// the memory the machine lets them take (MachineLimits::memoryBudget).
#pragma once

#include <cstdint>

namespace orv::panorama {

// The bytes of six faces' textures of side pixels, with their mip levels
// when mipmaps is set.
uint64_t FaceTextureBytes(uint64_t side, bool mipmaps);

// The denominators a panorama may be reduced by to fit: full size, a half,
// a quarter, an eighth.
constexpr uint32_t kReductions[] = {1, 2, 4, 8};
constexpr uint32_t kLargestReduction = 8;

// The first reduction at which fits(denominator) holds; the largest when
// none does.
template <typename Fits>
uint32_t FirstReductionThatFits(Fits fits) {
    for (uint32_t denominator : kReductions) {
        if (fits(denominator)) return denominator;
    }
    return kLargestReduction;
}

}  // namespace orv::panorama
