/*
 * Resizes a square face into a destination with its own row stride. Equal sizes copy rows.
 * Otherwise TapsFor lays out, per axis, n sample positions spread evenly across each new pixel's
 * source footprint. ResampleFace then averages n across by n down bilinear samples with clamped
 * edges, in integers with weights scaled by 65536.
 */
#include "FaceResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "panorama/pixels/Bilinear.h"

namespace orv::pack {
namespace {

constexpr int kMaxSamplesAcross = 64;

// The source position of each new column or row: where its n samples lie.
struct Taps {
    int n = 1;
    std::vector<float> positions;  // n per pixel
};

Taps TapsFor(uint32_t from, uint32_t to) {
    Taps taps;
    const float scale = float(from) / float(to);
    // n is the scale rounded to nearest, at least 1 and at most 64: shrinking 1024 to 256 gives
    // scale 4 and n = ceil(3.5) = 4, and enlarging gives n = 1.
    taps.n = std::clamp(static_cast<int>(std::ceil(scale - 0.5f)), 1, kMaxSamplesAcross);
    taps.positions.reserve(size_t(to) * taps.n);
    for (uint32_t i = 0; i < to; ++i) {
        // New pixel 0 at scale 4 centres on 1.5, and its four taps fall at 0, 1, 2 and 3.
        const float centre = (float(i) + 0.5f) * scale - 0.5f;
        for (int k = 0; k < taps.n; ++k) {
            const float p = centre + ((float(k) + 0.5f) / float(taps.n) - 0.5f) * scale;
            taps.positions.push_back(std::clamp(p, 0.0f, float(from - 1)));
        }
    }
    return taps;
}

}  // namespace

void ResampleFace(const PixelView& face, uint32_t side, uint8_t* out, size_t outStride) {
    if (face.width == side && face.height == side) {
        for (uint32_t y = 0; y < side; ++y) std::memcpy(out + y * outStride, face.pixels + y * face.stride, side * 4);
        return;
    }
    const Taps across = TapsFor(face.width, side), down = TapsFor(face.height, side);
    // Each bilinear sample adds a channel times 65536, so the divisor is the sample count times
    // 65536; adding half of it rounds to nearest.
    const uint64_t count = uint64_t(across.n) * uint64_t(down.n) << 16;
    for (uint32_t y = 0; y < side; ++y) {
        uint8_t* o = out + y * outStride;
        for (uint32_t x = 0; x < side; ++x, o += 4) {
            uint64_t total[4] = {0, 0, 0, 0};
            for (int j = 0; j < down.n; ++j) {
                const float v = down.positions[size_t(y) * down.n + j];
                // At most 64 samples of at most 255 << 16 in one row of them.
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int i = 0; i < across.n; ++i) AddBilinear<false>(face, across.positions[size_t(x) * across.n + i], v, sum);
                // Per-row sums move into 64-bit totals, since 64 rows of them could exceed 32
                // bits.
                for (int c = 0; c < 4; ++c) total[c] += sum[c];
            }
            for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>((total[c] + count / 2) / count);
        }
    }
}

}  // namespace orv::pack
