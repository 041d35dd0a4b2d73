#include "panorama/camera/CubeFromFisheyes.h"

#include <algorithm>
#include <cmath>

#include "panorama/pixels/Bilinear.h"

namespace orv::panorama {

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
    // Samples stay inside the picture, wherever a disc's rim lies.
    const float lastX = float(m_picture.width) - 1, lastY = float(m_picture.height) - 1;
    auto sample = [&](const LensPosition& at, uint8_t* pixel) {
        SampleBilinear<false>(m_picture, std::clamp(at.x, 0.0f, lastX), std::clamp(at.y, 0.0f, lastY), pixel);
    };
    for (uint32_t x = 0; x < m_face; ++x, out += 4) {
        const float s = float(x) + 0.5f;
        const float direction[3] = {start[0] + s * along[0], start[1] + s * along[1], start[2] + s * along[2]};
        const std::array<LensPosition, 2> at = m_lenses.Place(direction);
        if (at[0].weight >= 1.0f) {
            sample(at[0], out);
        } else if (at[1].weight >= 1.0f) {
            sample(at[1], out);
        } else {
            uint8_t a[4], b[4];
            sample(at[0], a);
            sample(at[1], b);
            const float w = at[0].weight;
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(float(a[c]) * w + float(b[c]) * (1 - w) + 0.5f);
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
