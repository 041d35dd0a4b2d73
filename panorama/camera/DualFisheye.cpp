#include "panorama/camera/DualFisheye.h"

#include <algorithm>
#include <cmath>

#include "panorama/geometry/FastAngles.h"

namespace orv::panorama {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

Matrix Transposed(const Matrix& a) {
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a[j][i];
    return m;
}

// The lens's turn, from its own frame to the frame it nominally has: yaw
// turns its axis to its right, pitch up, and roll turns the lens clockwise
// about its axis as seen from behind it, so that its picture of the world
// turns the other way.
Matrix TurnOf(const FisheyeLens& lens) {
    const double y = lens.yaw * M_PI / 180, p = lens.pitch * M_PI / 180, r = lens.roll * M_PI / 180;
    const Matrix yaw{{{std::cos(y), 0, std::sin(y)}, {0, 1, 0}, {-std::sin(y), 0, std::cos(y)}}};
    const Matrix pitch{{{1, 0, 0}, {0, std::cos(p), std::sin(p)}, {0, -std::sin(p), std::cos(p)}}};
    const Matrix roll{{{std::cos(r), std::sin(r), 0}, {-std::sin(r), std::cos(r), 0}, {0, 0, 1}}};
    return Multiply(Multiply(yaw, pitch), roll);
}

}  // namespace

double PixelsPerRadian(const FisheyeLens& lens) {
    return lens.radius / (std::clamp(lens.fieldDegrees, 1.0, 359.0) * M_PI / 360);
}

FisheyeLens ScaledLens(const FisheyeLens& lens, double factor) {
    FisheyeLens scaled = lens;
    scaled.centreX = (lens.centreX + 0.5) * factor - 0.5;
    scaled.centreY = (lens.centreY + 0.5) * factor - 0.5;
    scaled.radius = lens.radius * factor;
    return scaled;
}

DualFisheye::DualFisheye(const FisheyeLens& first, const FisheyeLens& second) {
    // The nominal frames: the first lens looks along -z with x to its right,
    // the second along +z, its right the viewer's left.
    const Matrix ahead{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    const Matrix behind{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const FisheyeLens* lenses[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const FisheyeLens& lens = *lenses[i];
        const Matrix toLens = Multiply(Transposed(TurnOf(lens)), i == 0 ? ahead : behind);
        Lens& l = m_lens[size_t(i)];
        l.centreX = float(lens.centreX);
        l.centreY = float(lens.centreY);
        l.halfField = float(std::clamp(lens.fieldDegrees, 1.0, 359.0) * M_PI / 360);
        l.pixelsPerRadian = float(PixelsPerRadian(lens));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) l.turn[r][c] = float(toLens[r][c]);
    }
}

std::array<LensPosition, 2> DualFisheye::Place(const float direction[3]) const {
    std::array<LensPosition, 2> out;
    float margin[2];
    for (int i = 0; i < 2; ++i) {
        const Lens& l = m_lens[size_t(i)];
        float v[3];
        for (int r = 0; r < 3; ++r)
            v[r] = l.turn[r][0] * direction[0] + l.turn[r][1] * direction[1] + l.turn[r][2] * direction[2];
        const float across = std::sqrt(v[0] * v[0] + v[1] * v[1]);
        const float angle = Atan2(across, v[2]);
        margin[i] = l.halfField - angle;
        out[size_t(i)].inside = margin[i];
        // Never past the rim, so that a sample stays inside the disc.
        const float r = l.pixelsPerRadian * std::min(angle, l.halfField);
        const float cosine = across > 0 ? v[0] / across : 0, sine = across > 0 ? v[1] / across : 0;
        out[size_t(i)].x = l.centreX + r * cosine;
        out[size_t(i)].y = l.centreY - r * sine;
    }
    float first;
    if (margin[0] > 0 && margin[1] > 0) {
        const float t = margin[0] / (margin[0] + margin[1]);
        first = t * t * (3 - 2 * t);
    } else if (margin[0] > 0 || margin[1] > 0) {
        first = margin[0] > 0 ? 1.0f : 0.0f;
    } else {
        first = margin[0] >= margin[1] ? 1.0f : 0.0f;
    }
    out[0].weight = first;
    out[1].weight = 1 - first;
    return out;
}

}  // namespace orv::panorama
