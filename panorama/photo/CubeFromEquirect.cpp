#include "panorama/photo/CubeFromEquirect.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "panorama/geometry/FastAngles.h"
#include "panorama/photo/PhotoFaces.h"
#include "panorama/pixels/Bilinear.h"
#include "platform/process/ParallelTasks.h"

namespace orv::panorama {
namespace {

constexpr float kPi = kPiF;
// A footprint up to this many source pixels wide is left to the bilinear
// sample, which spans two pixels and averages it well by itself.
constexpr float kBilinearReach = 1.5f;
// Rows handed to a thread at a time: large enough to keep the threads off
// each other's cache lines, small enough to share the work evenly.
constexpr uint32_t kRowsPerTask = 8;

// How many source columns a face pixel spans at a latitude: a face pixel
// is 2 / face wide on the cube, at distance r from the eye it spans at most
// that over r radians, and a column spans 2 pi / width radians of longitude
// times the cosine of the latitude. On a level picture's top and bottom
// faces r times that cosine is the distance from the face's centre,
// 1 / tan(latitude); on the side faces it is at least 1, so they never need
// more than the centre's. A tilted picture's poles can lie anywhere on the
// cube, so there only the bound 1 / cos(latitude) holds.
float ColumnsSpanned(float latitude, uint32_t face, float fullWidth, bool level) {
    const float atCentre = 2.0f / float(face) * fullWidth / (2 * kPi);
    const float spread = level ? std::max(1.0f, std::fabs(std::tan(latitude))) : 1.0f / std::cos(latitude);
    return std::min(atCentre * spread, fullWidth);
}

// Averages one row in place over a box of n columns around each. A row that
// spans the whole sphere wraps around (its ends are the same meridian);
// any other repeats its end pixels beyond its ends. sums holds 4 * (width +
// n + 1) prefix sums.
void AverageRow(uint8_t* row, uint32_t width, uint32_t n, bool wraps, std::vector<uint32_t>& sums) {
    sums.assign(size_t(width + n + 1) * 4, 0);
    const int64_t first = -int64_t((n - 1) / 2);  // the box's first column for column 0
    for (uint32_t i = 0; i < width + n; ++i) {
        int64_t x = first + i;
        if (wraps) x = ((x % width) + width) % width;
        else x = std::clamp<int64_t>(x, 0, width - 1);
        for (int c = 0; c < 4; ++c) sums[size_t(i + 1) * 4 + c] = sums[size_t(i) * 4 + c] + row[size_t(x) * 4 + c];
    }
    const float perPixel = 1.0f / float(n);
    for (uint32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            const uint32_t total = sums[size_t(x + n) * 4 + c] - sums[size_t(x) * 4 + c];
            row[size_t(x) * 4 + c] = static_cast<uint8_t>(float(total) * perPixel + 0.5f);
        }
    }
}

// Whether the picture's columns go all the way round (a picture reduced by a
// factor that does not divide its width loses part of a column).
bool SpansWholeSphere(uint32_t width, const EquirectLayout& layout) {
    return std::fabs(layout.fullWidth - double(width)) < 1.0;
}

// From the world's directions to the picture's: the picture was turned by
// yaw about the up axis, then taken with its centre pitch degrees above the
// horizon and turned by roll about its line of sight, so a world direction
// is turned back by the yaw about the y axis, by the pitch about the x axis,
// then by the roll about the line of sight (z). Eye conventions as the
// viewer's: x right, y up, -z ahead.
struct PoseTurn {
    float cosYaw = 1, sinYaw = 0, cosPitch = 1, sinPitch = 0, cosRoll = 1, sinRoll = 0;

    explicit PoseTurn(const EquirectLayout& layout) {
        const double yaw = layout.yaw * M_PI / 180, pitch = layout.pitch * M_PI / 180, roll = layout.roll * M_PI / 180;
        cosYaw = float(std::cos(yaw));
        sinYaw = float(std::sin(yaw));
        cosPitch = float(std::cos(pitch));
        sinPitch = float(std::sin(pitch));
        cosRoll = float(std::cos(roll));
        sinRoll = float(std::sin(roll));
    }
    void operator()(const float world[3], float picture[3]) const {
        const float x = world[0] * cosYaw - world[2] * sinYaw, z = world[0] * sinYaw + world[2] * cosYaw;
        const float y = world[1] * cosPitch + z * sinPitch;
        picture[2] = -world[1] * sinPitch + z * cosPitch;
        picture[0] = x * cosRoll - y * sinRoll;
        picture[1] = x * sinRoll + y * cosRoll;
    }
};

}  // namespace

// A face and what its rows share. On a level picture's side face every
// column is one meridian: its longitude and its horizontal distance are
// worked out once, and a pixel needs only its latitude.
struct CubeFaceMapper::Plan {
    FaceFrame frame;
    bool side = false;
    std::vector<float> columnU, columnInverseDistance;

    Plan(int faceIndex, uint32_t face, const EquirectLayout& layout) : frame(FrameOf(faceIndex)) {
        side = layout.Level() && frame.alongS[1] == 0 && frame.alongT[0] == 0 && frame.alongT[2] == 0;
        if (!side) return;
        const float fullWidth = float(layout.fullWidth), toU = fullWidth / (2 * kPi);
        for (uint32_t x = 0; x < face; ++x) {
            const float s = (float(x) + 0.5f) / float(face);
            const float dx = frame.origin[0] + s * frame.alongS[0], dz = frame.origin[2] + s * frame.alongS[2];
            columnU.push_back(Atan2(dx, -dz) * toU + fullWidth * 0.5f - 0.5f);
            columnInverseDistance.push_back(1.0f / std::sqrt(dx * dx + dz * dz));
        }
    }
};

CubeFaceMapper::CubeFaceMapper(const PixelView& picture, const EquirectLayout& layout, uint32_t face)
    : m_picture(picture), m_layout(layout), m_face(face) {
    for (int f = 0; f < 6; ++f) m_plans[f] = std::make_unique<Plan>(f, face, layout);
}

CubeFaceMapper::~CubeFaceMapper() = default;

void CubeFaceMapper::Row(int faceIndex, uint32_t row, uint8_t* out) const {
    // Where each pixel's sample lies, in one pass the compiler can do four
    // pixels at a time; then the samples.
    thread_local std::vector<float> us, vs;
    us.resize(m_face);
    vs.resize(m_face);
    Coordinates(faceIndex, row, us.data(), vs.data());

    const float fullWidth = float(m_layout.fullWidth), left = float(m_layout.left);
    const float lastColumn = float(m_picture.width) - 0.5f, lastRow = float(m_picture.height) - 0.5f;
    if (SpansWholeSphere(m_picture.width, m_layout) && m_layout.top == 0 &&
        std::fabs(m_layout.fullHeight - double(m_picture.height)) < 1.0) {
        for (uint32_t x = 0; x < m_face; ++x, out += 4) {
            float u = us[x] - left;
            if (u < -0.5f) u += fullWidth;
            SampleBilinear<true>(m_picture, u, vs[x], out);
        }
        return;
    }
    const bool wraps = SpansWholeSphere(m_picture.width, m_layout);
    for (uint32_t x = 0; x < m_face; ++x, out += 4) {
        float u = us[x] - left;
        const float v = vs[x];
        if (u < -0.5f) u += fullWidth;
        if (v < -0.5f || v > lastRow) {
            out[0] = out[1] = out[2] = 0;
            out[3] = 255;  // beyond the picture: the view's black
        } else if (wraps) {
            SampleBilinear<true>(m_picture, u, v, out);
        } else if (u >= -0.5f && u <= lastColumn) {
            SampleBilinear<false>(m_picture, u, v, out);
        } else {
            out[0] = out[1] = out[2] = 0;
            out[3] = 255;
        }
    }
}

void CubeFaceMapper::Coordinates(int faceIndex, uint32_t row, float* us, float* vs) const {
    const Plan& plan = *m_plans[faceIndex];
    const FaceFrame& frame = plan.frame;
    const float fullWidth = float(m_layout.fullWidth), fullHeight = float(m_layout.fullHeight);
    const float toU = fullWidth / (2 * kPi), toV = fullHeight / kPi;
    const float vCentre = fullHeight * 0.5f - 0.5f - float(m_layout.top);
    const float t = (float(row) + 0.5f) / float(m_face);
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = frame.origin[i] + t * frame.alongT[i];
    const uint32_t n = m_face;
    if (plan.side) {
        // The height over a horizontal distance of at least 1 is at most 1.
        const float* columnU = plan.columnU.data();
        const float* inverseDistance = plan.columnInverseDistance.data();
        const float height = d[1];
        for (uint32_t x = 0; x < n; ++x) {
            us[x] = columnU[x];
            vs[x] = vCentre - AtanUnit(height * inverseDistance[x]) * toV;
        }
        return;
    }
    const PoseTurn turn(m_layout);
    const float step = 1.0f / float(m_face);
    const float along[3] = {step * frame.alongS[0], step * frame.alongS[1], step * frame.alongS[2]};
    for (uint32_t x = 0; x < n; ++x) {
        const float s = float(x) + 0.5f;
        const float world[3] = {d[0] + s * along[0], d[1] + s * along[1], d[2] + s * along[2]};
        float p[3];
        turn(world, p);
        const float horizontal = std::sqrt(p[0] * p[0] + p[2] * p[2]);
        us[x] = Atan2(p[0], -p[2]) * toU + fullWidth * 0.5f - 0.5f;
        vs[x] = vCentre - Atan2(p[1], horizontal) * toV;
    }
}

uint32_t DefaultFaceSize(double fullWidth, uint32_t maxFace) {
    const double needed = fullWidth / M_PI;
    uint32_t face = 1;
    while (face < needed && face * 2 <= maxFace) face *= 2;
    return face;
}

uint32_t EquirectReduction(double fullHeight, uint32_t face) {
    // A face's centre pixel spans (2 / face) radians, a source row pi / height.
    const double rows = 2.0 / face * fullHeight / M_PI;
    return rows >= 2 ? static_cast<uint32_t>(rows) : 1;
}

void PrepareEquirect(uint8_t* picture, uint32_t width, uint32_t height, const EquirectLayout& layout, uint32_t face,
                     unsigned threads) {
    const bool wraps = SpansWholeSphere(width, layout);
    const uint32_t tasks = (height + kRowsPerTask - 1) / kRowsPerTask;
    orv::process::RunTasks(tasks, threads, [&](size_t index) {
        const auto task = uint32_t(index);
        std::vector<uint32_t> sums;
        const uint32_t end = std::min(height, (task + 1) * kRowsPerTask);
        for (uint32_t y = task * kRowsPerTask; y < end; ++y) {
            const double rowCentre = layout.top + y + 0.5;
            const float latitude = float((0.5 - rowCentre / layout.fullHeight) * M_PI);
            const float spanned = ColumnsSpanned(latitude, face, float(layout.fullWidth), layout.Level());
            if (!(spanned > kBilinearReach)) continue;
            const auto n = static_cast<uint32_t>(std::lround(std::min(spanned, float(width))));
            AverageRow(picture + size_t(y) * width * 4, width, n, wraps, sums);
        }
    });
}

void CubeFromEquirect(uint8_t* picture, uint32_t width, uint32_t height, const EquirectLayout& layout,
                      uint32_t face, uint8_t* strip, unsigned threads, std::atomic<uint32_t>* rowsDone) {
    PrepareEquirect(picture, width, height, layout, face, threads);
    const CubeFaceMapper mapper({picture, width, height, size_t(width) * 4}, layout, face);
    CubeFromRows(mapper, strip, threads, rowsDone);
}

}  // namespace orv::panorama
