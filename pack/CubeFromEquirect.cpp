#include "CubeFromEquirect.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "document/SceneGeometry.h"
#include "pack/Bilinear.h"

using namespace orv::document;

namespace orv::pack {
namespace {

constexpr float kPi = 3.14159265358979f;
// A footprint up to this many source pixels wide is left to the bilinear
// sample, which spans two pixels and averages it well by itself.
constexpr float kBilinearReach = 1.5f;
// Rows handed to a thread at a time: large enough to keep the threads off
// each other's cache lines, small enough to share the work evenly.
constexpr uint32_t kRowsPerTask = 8;

// atan(z) for |z| <= 1, within 1e-5 radians: a hundredth of a pixel of an
// 8192-pixel-wide source, and several times as fast as the library's.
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

// Runs body(task) for tasks 0 .. count-1 on threads threads.
void Parallel(uint32_t count, unsigned threads, const std::function<void(uint32_t)>& body) {
    std::atomic<uint32_t> next{0};
    auto work = [&] {
        for (uint32_t task; (task = next.fetch_add(1)) < count;) body(task);
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < std::max(1u, threads); ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}

// How many source columns a face pixel spans at a latitude: a face pixel
// is 2 / face wide on the cube, at distance r from the eye it spans at most
// that over r radians, and a column spans 2 pi / width radians of longitude
// times the cosine of the latitude. On the top and bottom faces r times that
// cosine is the distance from the face's centre, 1 / tan(latitude); on the
// side faces it is at least 1, so they never need more than the centre's.
float ColumnsSpanned(float latitude, uint32_t face, uint32_t width) {
    const float atCentre = 2.0f / float(face) * float(width) / (2 * kPi);
    return std::min(atCentre * std::max(1.0f, std::fabs(std::tan(latitude))), float(width));
}

// Averages one row in place over a box of n columns around each, the row
// wrapping around (its ends are the same meridian). sums holds 4 * (width +
// n + 1) prefix sums.
void AverageRow(uint8_t* row, uint32_t width, uint32_t n, std::vector<uint32_t>& sums) {
    sums.assign(size_t(width + n + 1) * 4, 0);
    uint32_t x = width - (n - 1) / 2;  // the box's first column for column 0
    if (x == width) x = 0;
    for (uint32_t i = 0; i < width + n; ++i) {
        for (int c = 0; c < 4; ++c) sums[size_t(i + 1) * 4 + c] = sums[size_t(i) * 4 + c] + row[size_t(x) * 4 + c];
        if (++x == width) x = 0;
    }
    const float perPixel = 1.0f / float(n);
    for (x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            const uint32_t total = sums[size_t(x + n) * 4 + c] - sums[size_t(x) * 4 + c];
            row[size_t(x) * 4 + c] = static_cast<uint8_t>(float(total) * perPixel + 0.5f);
        }
    }
}

void AveragePolarRows(uint8_t* picture, uint32_t width, uint32_t height, uint32_t face, unsigned threads) {
    const uint32_t tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
    Parallel(tasks, threads, [&](uint32_t task) {
        std::vector<uint32_t> sums;
        const uint32_t end = std::min(height, (task + 1) * kRowsPerTask);
        for (uint32_t y = task * kRowsPerTask; y < end; ++y) {
            const float latitude = (0.5f - (float(y) + 0.5f) / float(height)) * kPi;
            const float spanned = ColumnsSpanned(latitude, face, width);
            if (spanned <= kBilinearReach) continue;
            AverageRow(picture + size_t(y) * width * 4, width, static_cast<uint32_t>(std::lround(spanned)), sums);
        }
    });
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

// One bilinear sample of the picture, its columns wrapping around.
inline void Sample(const PixelView& picture, float u, float v, uint8_t* out) {
    uint32_t sum[4] = {0, 0, 0, 0};
    AddBilinear<true>(picture, u, v, sum);
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + 32768) >> 16);
}

// A face and what its rows share. On a side face every column is one
// meridian: its longitude and its horizontal distance are worked out once,
// and a pixel needs only its latitude.
struct FacePlan {
    FaceFrame frame;
    bool side = false;
    std::vector<float> columnU, columnInverseDistance;

    FacePlan(int faceIndex, uint32_t face, uint32_t width) : frame(FrameOf(faceIndex)) {
        side = frame.alongS[1] == 0 && frame.alongT[0] == 0 && frame.alongT[2] == 0;
        if (!side) return;
        const float toU = float(width) / (2 * kPi);
        for (uint32_t x = 0; x < face; ++x) {
            const float s = (float(x) + 0.5f) / float(face);
            const float dx = frame.origin[0] + s * frame.alongS[0], dz = frame.origin[2] + s * frame.alongS[2];
            columnU.push_back(FastAtan2(dx, -dz) * toU + float(width) * 0.5f - 0.5f);
            columnInverseDistance.push_back(1.0f / std::sqrt(dx * dx + dz * dz));
        }
    }
};

void FaceRow(const uint8_t* picture, uint32_t width, uint32_t height, const FacePlan& plan, uint32_t face,
             uint32_t row, uint8_t* out) {
    const FaceFrame& frame = plan.frame;
    const PixelView view{picture, width, height, size_t(width) * 4};
    const float toU = float(width) / (2 * kPi), toV = float(height) / kPi;
    const float t = (float(row) + 0.5f) / float(face);
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = frame.origin[i] + t * frame.alongT[i];
    const float vCentre = float(height) * 0.5f - 0.5f;
    if (plan.side) {
        // The height over a horizontal distance of at least 1 is at most 1.
        for (uint32_t x = 0; x < face; ++x, out += 4) {
            const float v = vCentre - AtanUnit(d[1] * plan.columnInverseDistance[x]) * toV;
            Sample(view, plan.columnU[x], v, out);
        }
        return;
    }
    const float step = 1.0f / float(face);
    for (int i = 0; i < 3; ++i) d[i] += 0.5f * step * frame.alongS[i];
    for (uint32_t x = 0; x < face; ++x, out += 4) {
        const float horizontal = std::sqrt(d[0] * d[0] + d[2] * d[2]);
        const float u = FastAtan2(d[0], -d[2]) * toU + float(width) * 0.5f - 0.5f;
        const float v = vCentre - FastAtan2(d[1], horizontal) * toV;
        Sample(view, u, v, out);
        for (int i = 0; i < 3; ++i) d[i] += step * frame.alongS[i];
    }
}

}  // namespace

uint32_t DefaultFaceSize(uint32_t equirectWidth, uint32_t maxFace) {
    const double needed = double(equirectWidth) / M_PI;
    uint32_t face = 1;
    while (face < needed && face * 2 <= maxFace) face *= 2;
    return face;
}

uint32_t EquirectReduction(uint32_t equirectHeight, uint32_t face) {
    // A face's centre pixel spans (2 / face) radians, a source row pi / height.
    const double rows = 2.0 / face * equirectHeight / M_PI;
    return rows >= 2 ? static_cast<uint32_t>(rows) : 1;
}

void CubeFromEquirect(uint8_t* picture, uint32_t width, uint32_t height, uint32_t face, uint8_t* strip,
                      unsigned threads, std::atomic<uint32_t>* rowsDone) {
    AveragePolarRows(picture, width, height, face, threads);
    std::vector<FacePlan> plans;
    for (int f = 0; f < 6; ++f) plans.emplace_back(f, face, width);
    const size_t stripStride = size_t(face) * 6 * 4;
    // Tasks are runs of rows of one face.
    const uint32_t tasksPerFace = (face + kRowsPerTask - 1) / kRowsPerTask;
    Parallel(6 * tasksPerFace, threads, [&](uint32_t task) {
        const uint32_t f = task / tasksPerFace;
        const uint32_t first = (task % tasksPerFace) * kRowsPerTask;
        const uint32_t end = std::min(face, first + kRowsPerTask);
        for (uint32_t row = first; row < end; ++row) {
            FaceRow(picture, width, height, plans[f], face, row, strip + row * stripStride + size_t(f) * face * 4);
        }
        if (rowsDone) rowsDone->fetch_add(end - first);
    });
}

}  // namespace orv::pack
