#include "CubeFromEquirect.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "document/SceneGeometry.h"

namespace orv::pack {
namespace {

constexpr float kPi = 3.14159265358979f;
// Enough samples across a footprint that the mean is the area's; beyond
// this (the last few rows at a pole) more would change nothing visible.
constexpr int kMaxSamplesAcross = 64;
// Rows handed to a thread at a time: large enough to keep the threads off
// each other's cache lines, small enough to share the work evenly.
constexpr uint32_t kRowsPerTask = 8;

// atan(z) for |z| <= 1, within 1e-5 radians: a hundredth of a pixel of an
// 8192-pixel-wide source. Four times as fast as the library's, which
// matters at two calls for each of a hundred million face pixels.
float AtanUnit(float z) {
    const float z2 = z * z;
    return z * (0.99997726f +
                z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f - z2 * 0.01172120f)))));
}

float FastAtan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0 && ay == 0) return 0;
    float a = ay <= ax ? AtanUnit(ay / ax) : kPi / 2 - AtanUnit(ax / ay);
    if (x < 0) a = kPi - a;
    return y < 0 ? -a : a;
}

// A face as a plane: the direction through its texture point (s, t) is
// origin + s * alongS + t * alongT, taken from the viewer's cube quads.
struct FaceFrame {
    float origin[3], alongS[3], alongT[3];
};

FaceFrame FrameOf(int face) {
    FaceFrame f{};
    for (const CubeQuad& quad : kCubeQuads) {
        if (quad.face != face) continue;
        // The corners are the square's: (0,0), (1,0) and (0,1) are among them.
        const SceneCorner *c00 = nullptr, *c10 = nullptr, *c01 = nullptr;
        for (const SceneCorner& c : quad.corners) {
            if (c.s == 0 && c.t == 0) c00 = &c;
            if (c.s == 1 && c.t == 0) c10 = &c;
            if (c.s == 0 && c.t == 1) c01 = &c;
        }
        const float p00[3] = {c00->x, c00->y, c00->z}, p10[3] = {c10->x, c10->y, c10->z},
                    p01[3] = {c01->x, c01->y, c01->z};
        for (int i = 0; i < 3; ++i) {
            f.origin[i] = p00[i];
            f.alongS[i] = p10[i] - p00[i];
            f.alongT[i] = p01[i] - p00[i];
        }
    }
    return f;
}

// Bilinear sampling of the source with its pixel centres at whole
// coordinates: across the left and right edges the picture wraps (they are
// the same meridian), at the top and bottom it is clamped.
struct Sampler {
    PixelView src;

    void Add(float u, float v, uint32_t sum[4]) const {
        const float fu = std::floor(u), fv = std::floor(v);
        const float a = u - fu, b = v - fv;
        const auto w = static_cast<int64_t>(src.width);
        int64_t x0 = static_cast<int64_t>(fu) % w;
        if (x0 < 0) x0 += w;
        const int64_t x1 = x0 + 1 == w ? 0 : x0 + 1;
        const int64_t last = static_cast<int64_t>(src.height) - 1;
        const int64_t y0 = std::clamp<int64_t>(static_cast<int64_t>(fv), 0, last);
        const int64_t y1 = std::clamp<int64_t>(static_cast<int64_t>(fv) + 1, 0, last);
        const uint8_t* r0 = src.pixels + size_t(y0) * src.stride;
        const uint8_t* r1 = src.pixels + size_t(y1) * src.stride;
        // Weights in 1/256: exact enough for 8-bit channels, and integer sums.
        const auto wa = static_cast<uint32_t>(a * 256 + 0.5f), wb = static_cast<uint32_t>(b * 256 + 0.5f);
        const uint32_t w00 = (256 - wa) * (256 - wb), w10 = wa * (256 - wb), w01 = (256 - wa) * wb, w11 = wa * wb;
        const uint8_t *p00 = r0 + x0 * 4, *p10 = r0 + x1 * 4, *p01 = r1 + x0 * 4, *p11 = r1 + x1 * 4;
        for (int c = 0; c < 4; ++c) sum[c] += p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11;
    }
};

void FaceRow(const Sampler& sampler, const FaceFrame& frame, uint32_t face, uint32_t row, uint8_t* out) {
    const float w = float(sampler.src.width), h = float(sampler.src.height);
    const float toU = w / (2 * kPi), toV = h / kPi;
    // A face pixel is 2 / face wide on the cube; at distance r from the eye
    // it spans at most that over r radians, and a source pixel spans
    // pi / height radians of latitude (and as much of longitude, times the
    // cosine of the latitude).
    const float pixelAngle = 2.0f / float(face);
    const float t = (float(row) + 0.5f) / float(face);
    for (uint32_t x = 0; x < face; ++x, out += 4) {
        const float s = (float(x) + 0.5f) / float(face);
        float d[3];
        for (int i = 0; i < 3; ++i) d[i] = frame.origin[i] + s * frame.alongS[i] + t * frame.alongT[i];
        const float horizontal = std::sqrt(d[0] * d[0] + d[2] * d[2]);
        const float r = std::sqrt(horizontal * horizontal + d[1] * d[1]);
        const float longitude = FastAtan2(d[0], -d[2]);
        const float latitude = FastAtan2(d[1], horizontal);
        const float u = (longitude / (2 * kPi) + 0.5f) * w - 0.5f;
        const float v = (0.5f - latitude / kPi) * h - 0.5f;
        const float footV = pixelAngle / r * toV;
        const float cosLat = horizontal / r;
        const float footU = std::min(pixelAngle / r * toU / std::max(cosLat, 1e-6f), w);
        // Up to half a pixel more than one: bilinear filtering spans two
        // source pixels and averages such a footprint well by itself.
        const int nu = std::clamp(static_cast<int>(std::ceil(footU - 0.5f)), 1, kMaxSamplesAcross);
        const int nv = std::clamp(static_cast<int>(std::ceil(footV - 0.5f)), 1, kMaxSamplesAcross);
        uint32_t sum[4] = {0, 0, 0, 0};
        if (nu == 1 && nv == 1) {
            sampler.Add(u, v, sum);
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + 32768) >> 16);
            continue;
        }
        uint64_t total[4] = {0, 0, 0, 0};
        for (int j = 0; j < nv; ++j) {
            const float sv = v + ((float(j) + 0.5f) / float(nv) - 0.5f) * footV;
            for (int i = 0; i < nu; ++i) {
                const float su = u + ((float(i) + 0.5f) / float(nu) - 0.5f) * footU;
                uint32_t one[4] = {0, 0, 0, 0};
                sampler.Add(su, sv, one);
                for (int c = 0; c < 4; ++c) total[c] += one[c];
            }
        }
        const uint64_t count = uint64_t(nu) * uint64_t(nv) << 16;
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((total[c] + count / 2) / count);
    }
}

}  // namespace

uint32_t DefaultFaceSize(uint32_t equirectWidth, uint32_t maxFace) {
    const double needed = double(equirectWidth) / M_PI;
    uint32_t face = 1;
    while (face < needed && face * 2 <= maxFace) face *= 2;
    return face;
}

void CubeFromEquirect(const PixelView& source, uint32_t face, uint8_t* strip, unsigned threads,
                      std::atomic<uint32_t>* rowsDone) {
    const Sampler sampler{source};
    FaceFrame frames[6];
    for (int f = 0; f < 6; ++f) frames[f] = FrameOf(f);
    const size_t stripStride = size_t(face) * 6 * 4;
    // Tasks are runs of rows of one face; every thread takes the next one.
    const uint32_t tasksPerFace = (face + kRowsPerTask - 1) / kRowsPerTask;
    std::atomic<uint32_t> next{0};
    auto work = [&] {
        for (uint32_t task; (task = next.fetch_add(1)) < 6 * tasksPerFace;) {
            const uint32_t f = task / tasksPerFace;
            const uint32_t first = (task % tasksPerFace) * kRowsPerTask;
            const uint32_t end = std::min(face, first + kRowsPerTask);
            for (uint32_t row = first; row < end; ++row) {
                FaceRow(sampler, frames[f], face, row, strip + row * stripStride + size_t(f) * face * 4);
            }
            if (rowsDone) rowsDone->fetch_add(end - first);
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < std::max(1u, threads); ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}

}  // namespace orv::pack
