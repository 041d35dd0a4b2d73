#include "panorama/camera/CubeFromFisheyes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "panorama/pixels/Bilinear.h"

namespace orv::panorama {

namespace {

constexpr uint32_t kSpan = 8;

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
    // The lenses are placed exactly at every kSpan-th pixel and the last,
    // and linearly between: along a run of kSpan pixels (a fifth of a
    // degree on a large face) the places in the discs lie on a line to
    // within a thousandth of a pixel, and the placing is most of the work.
    thread_local std::vector<std::array<LensPosition, 2>> nodes;
    const uint32_t count = (m_face + kSpan - 2) / kSpan + 1;
    nodes.resize(count + 1);
    for (uint32_t n = 0; n <= count; ++n) {
        const float s = float(std::min(n * kSpan, m_face - 1)) + 0.5f;
        const float direction[3] = {start[0] + s * along[0], start[1] + s * along[1], start[2] + s * along[2]};
        nodes[n] = m_lenses.Place(direction);
    }
    // Where each pixel samples each lens, and the first lens's weight, in
    // loops the compiler does four pixels at a time; then the samples. The
    // places are kept inside the picture at the nodes (wherever a disc's rim
    // lies), and so between them.
    const float lastX = float(m_picture.width) - 1, lastY = float(m_picture.height) - 1;
    for (std::array<LensPosition, 2>& node : nodes)
        for (LensPosition& p : node) p.x = std::clamp(p.x, 0.0f, lastX), p.y = std::clamp(p.y, 0.0f, lastY);
    thread_local std::vector<float> places;
    places.resize(size_t(m_face) * 5);
    float *ax = places.data(), *ay = ax + m_face, *bx = ay + m_face, *by = bx + m_face, *w = by + m_face;
    for (uint32_t n = 0; n * kSpan < m_face; ++n) {
        const uint32_t first = n * kSpan, last = std::min(first + kSpan, m_face - 1);
        const uint32_t end = n + 1 == count ? m_face : first + kSpan;
        const std::array<LensPosition, 2>& p = nodes[n];
        const std::array<LensPosition, 2>& q = nodes[n + 1];
        const float toQ = last > first ? 1.0f / float(last - first) : 0.0f;
        for (uint32_t x = first; x < end; ++x) {
            const float f = float(x - first) * toQ;
            ax[x] = p[0].x + f * (q[0].x - p[0].x);
            ay[x] = p[0].y + f * (q[0].y - p[0].y);
            bx[x] = p[1].x + f * (q[1].x - p[1].x);
            by[x] = p[1].y + f * (q[1].y - p[1].y);
            w[x] = p[0].weight + f * (q[0].weight - p[0].weight);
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
