#include "panorama/camera/CubeFromFisheyes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "panorama/pixels/Bilinear.h"

namespace orv::panorama {

namespace {

// The run of pixels the lenses are placed linearly along, on faces of at
// least kLinearFrom pixels.
constexpr uint32_t kSpan = 8;
constexpr uint32_t kLinearFrom = 1024;

}  // namespace

FisheyeFaceMapper::FisheyeFaceMapper(const PixelView& picture, const FisheyeLens& first, const FisheyeLens& second,
                                     uint32_t face)
    : m_picture(picture), m_lenses(first, second), m_face(face) {
    for (int f = 0; f < 6; ++f) m_frames[f] = FrameOf(f);
}

void FisheyeFaceMapper::Row(int face, uint32_t row, uint8_t* out) const {
    const FaceFrame& frame = m_frames[face];
    const float t = (float(row) + 0.5f) / float(m_face), step = 1.0f / float(m_face);
    float start[3], along[3];
    for (int i = 0; i < 3; ++i) {
        start[i] = frame.origin[i] + t * frame.alongT[i];
        along[i] = step * frame.alongS[i];
    }
    // The lenses are placed exactly at every span-th pixel and the last.
    // Along a run that one lens alone draws at both ends, they are placed
    // linearly between: on a large face a run of kSpan pixels is a fifth of
    // a degree, along which the places in a disc lie on a line to within a
    // thousandth of a pixel, and the placing is most of the work. A run
    // that both lenses draw, or the rim of one, is placed exactly at every
    // pixel; so is every pixel of a small face, whose runs would be wide.
    const uint32_t span = m_face >= kLinearFrom ? kSpan : 1;
    thread_local std::vector<std::array<LensPosition, 2>> nodes;
    const uint32_t spans = (m_face + span - 1) / span;
    nodes.resize(spans + 1);
    auto place = [&](uint32_t x) {
        const float s = float(x) + 0.5f;
        const float direction[3] = {start[0] + s * along[0], start[1] + s * along[1], start[2] + s * along[2]};
        return m_lenses.Place(direction);
    };
    for (uint32_t n = 0; n <= spans; ++n) nodes[n] = place(std::min(n * span, m_face - 1));
    // Where each pixel samples each lens, and the first lens's weight; then
    // the samples, in a loop of their own. The places are kept inside the
    // picture (wherever a disc's rim lies).
    const float lastX = float(m_picture.width) - 1, lastY = float(m_picture.height) - 1;
    thread_local std::vector<float> places;
    places.resize(size_t(m_face) * 5);
    float *ax = places.data(), *ay = ax + m_face, *bx = ay + m_face, *by = bx + m_face, *w = by + m_face;
    auto keep = [&](uint32_t x, const std::array<LensPosition, 2>& at) {
        ax[x] = std::clamp(at[0].x, 0.0f, lastX), ay[x] = std::clamp(at[0].y, 0.0f, lastY);
        bx[x] = std::clamp(at[1].x, 0.0f, lastX), by[x] = std::clamp(at[1].y, 0.0f, lastY);
        w[x] = at[0].weight;
    };
    for (uint32_t n = 0; n < spans; ++n) {
        // The run's pixels, and the pixel its second node stands at.
        const uint32_t first = n * span, end = std::min(first + span, m_face), last = std::min(end, m_face - 1);
        const std::array<LensPosition, 2>& p = nodes[n];
        const std::array<LensPosition, 2>& q = nodes[n + 1];
        const bool alone = (p[0].weight >= 1 && q[0].weight >= 1) || (p[0].weight <= 0 && q[0].weight <= 0);
        if (!alone || span == 1) {
            keep(first, p);
            for (uint32_t x = first + 1; x < end; ++x) keep(x, place(x));
            continue;
        }
        const float toQ = 1.0f / float(last - first);
        for (uint32_t x = first; x < end; ++x) {
            const float f = float(x - first) * toQ;
            ax[x] = std::clamp(p[0].x + f * (q[0].x - p[0].x), 0.0f, lastX);
            ay[x] = std::clamp(p[0].y + f * (q[0].y - p[0].y), 0.0f, lastY);
            bx[x] = std::clamp(p[1].x + f * (q[1].x - p[1].x), 0.0f, lastX);
            by[x] = std::clamp(p[1].y + f * (q[1].y - p[1].y), 0.0f, lastY);
            w[x] = p[0].weight;
        }
    }
    for (uint32_t x = 0; x < m_face; ++x, out += 4) {
        if (w[x] >= 1.0f) {
            SampleBilinear<false>(m_picture, ax[x], ay[x], out);
        } else if (w[x] <= 0.0f) {
            SampleBilinear<false>(m_picture, bx[x], by[x], out);
        } else {
            uint8_t ahead[4], behind[4];
            SampleBilinear<false>(m_picture, ax[x], ay[x], ahead);
            SampleBilinear<false>(m_picture, bx[x], by[x], behind);
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(float(ahead[c]) * w[x] + float(behind[c]) * (1 - w[x]) + 0.5f);
            out[3] = 255;
        }
    }
}

double FisheyeSphereWidth(const FisheyeLens& first, const FisheyeLens& second) {
    return 2 * M_PI * std::max(PixelsPerRadian(first), PixelsPerRadian(second));
}

uint32_t FisheyeReduction(const FisheyeLens& first, const FisheyeLens& second, uint32_t face) {
    // A face's centre pixel spans 2 / face radians.
    const double pixels = 2.0 / face * std::min(PixelsPerRadian(first), PixelsPerRadian(second));
    return pixels >= 2 ? static_cast<uint32_t>(pixels) : 1;
}

}  // namespace orv::panorama
