#include "FaceResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
    taps.n = std::clamp(static_cast<int>(std::ceil(scale - 0.5f)), 1, kMaxSamplesAcross);
    taps.positions.reserve(size_t(to) * taps.n);
    for (uint32_t i = 0; i < to; ++i) {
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
    const float count = float(across.n * down.n);
    for (uint32_t y = 0; y < side; ++y) {
        uint8_t* o = out + y * outStride;
        for (uint32_t x = 0; x < side; ++x, o += 4) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < down.n; ++j) {
                const float v = down.positions[size_t(y) * down.n + j];
                const auto y0 = static_cast<uint32_t>(v);
                const uint32_t y1 = std::min(y0 + 1, face.height - 1);
                const float b = v - float(y0);
                const uint8_t* r0 = face.pixels + y0 * face.stride;
                const uint8_t* r1 = face.pixels + y1 * face.stride;
                for (int i = 0; i < across.n; ++i) {
                    const float u = across.positions[size_t(x) * across.n + i];
                    const auto x0 = static_cast<uint32_t>(u);
                    const uint32_t x1 = std::min(x0 + 1, face.width - 1);
                    const float a = u - float(x0);
                    for (int c = 0; c < 4; ++c) {
                        const float top = r0[x0 * 4 + c] * (1 - a) + r0[x1 * 4 + c] * a;
                        const float bottom = r1[x0 * 4 + c] * (1 - a) + r1[x1 * 4 + c] * a;
                        sum[c] += top * (1 - b) + bottom * b;
                    }
                }
            }
            for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>(std::clamp(sum[c] / count + 0.5f, 0.0f, 255.0f));
        }
    }
}

}  // namespace orv::pack
