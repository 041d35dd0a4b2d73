#include "panorama/camera/LensFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/process/ParallelTasks.h"

namespace orv::panorama {

namespace {

// The band compared: directions this many degrees either side of the
// plane square to the first lens's axis, which every field searched sees
// from both lenses, in rings a degree apart, each of kAround directions.
constexpr double kBandDegrees = 1.5;
constexpr int kRings = 4;
// Directions around each ring on the finest copy; half as many on each
// coarser one, about one for every two pixels along the seam.
constexpr int kAround = 1440;
// Where the pattern search stops on each copy, in degrees.
constexpr double kFinestStep[3] = {0.01, 0.02, 0.05};  // the finest copy first
constexpr int kMostTries = 600;
// A copy is halved only where its lenses keep at least this radius in
// pixels: the seam of a smaller one holds too little to tell the fields
// apart (a low-resolution video's 100-pixel lenses, halved twice, had their
// field fitted 39 degrees off and the back lens turned over).
constexpr double kLeastCopyRadius = 60;

// A grey copy of the picture, reduced; scale is its pixels per picture pixel.
struct Grey {
    uint32_t width = 0, height = 0;
    double scale = 1;
    std::vector<float> luma;

    float At(float x, float y) const {
        x = std::clamp(x, 0.0f, float(width - 1));
        y = std::clamp(y, 0.0f, float(height - 1));
        const auto x0 = uint32_t(x), y0 = uint32_t(y);
        const uint32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
        const float fx = x - float(x0), fy = y - float(y0);
        const float* r0 = luma.data() + size_t(y0) * width;
        const float* r1 = luma.data() + size_t(y1) * width;
        return (r0[x0] * (1 - fx) + r0[x1] * fx) * (1 - fy) + (r1[x0] * (1 - fx) + r1[x1] * fx) * fy;
    }
};

Grey Reduce(const PixelView& picture, unsigned threads) {
    Grey grey;
    const uint32_t factor =
        std::max<uint32_t>(1, (std::max(picture.width, picture.height) + kFitSide - 1) / kFitSide);
    grey.width = std::max<uint32_t>(1, picture.width / factor);
    grey.height = std::max<uint32_t>(1, picture.height / factor);
    grey.scale = 1.0 / factor;
    grey.luma.resize(size_t(grey.width) * grey.height);
    orv::process::RunTasks(grey.height, threads, [&](size_t y) {
        for (uint32_t x = 0; x < grey.width; ++x) {
            uint32_t sum = 0;
            for (uint32_t dy = 0; dy < factor; ++dy) {
                const uint8_t* p = picture.pixels + (size_t(y) * factor + dy) * picture.stride + size_t(x) * factor * 4;
                for (uint32_t dx = 0; dx < factor; ++dx, p += 4) sum += 29u * p[0] + 150u * p[1] + 77u * p[2];
            }
            grey.luma[size_t(y) * grey.width + x] = float(sum) / float(256 * factor * factor);
        }
    });
    return grey;
}

Grey Halved(const Grey& finer) {
    Grey grey;
    grey.width = std::max<uint32_t>(1, finer.width / 2);
    grey.height = std::max<uint32_t>(1, finer.height / 2);
    grey.scale = finer.scale * 0.5;
    grey.luma.resize(size_t(grey.width) * grey.height);
    for (uint32_t y = 0; y < grey.height; ++y) {
        const float* a = finer.luma.data() + size_t(std::min(2 * y, finer.height - 1)) * finer.width;
        const float* b = finer.luma.data() + size_t(std::min(2 * y + 1, finer.height - 1)) * finer.width;
        for (uint32_t x = 0; x < grey.width; ++x) {
            const uint32_t x0 = std::min(2 * x, finer.width - 1), x1 = std::min(2 * x + 1, finer.width - 1);
            grey.luma[size_t(y) * grey.width + x] = 0.25f * (a[x0] + a[x1] + b[x0] + b[x1]);
        }
    }
    return grey;
}

// The band's directions, around the first lens's nominal axis (-z), around
// to a ring.
std::vector<std::array<float, 3>> BandDirections(int around) {
    std::vector<std::array<float, 3>> directions;
    directions.reserve(size_t(kRings) * around);
    for (int ring = 0; ring < kRings; ++ring) {
        const double off = -kBandDegrees + 2 * kBandDegrees * ring / (kRings - 1);
        const double theta = (90 + off) * M_PI / 180;
        for (int k = 0; k < around; ++k) {
            // Each ring turned by part of a step, so that the rings do not
            // line up.
            const double phi = 2 * M_PI * (k + double(ring) / kRings) / around;
            directions.push_back({float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                                  float(-std::cos(theta))});
        }
    }
    return directions;
}

// The parameters searched.
struct Guess {
    double field, yaw, pitch, roll;
    double& operator[](int i) { return i == 0 ? field : i == 1 ? yaw : i == 2 ? pitch : roll; }
};

class Fitter {
public:
    explicit Fitter(const std::array<FisheyeLens, 2>& lenses) : m_lenses(lenses) {}

    // The copy compared next, coarsest 2, finest 0.
    void Copy(int copy) {
        m_directions = BandDirections(kAround >> copy);
        m_first.resize(m_directions.size());
        m_second.resize(m_directions.size());
    }

    std::array<FisheyeLens, 2> Lenses(const Guess& g) const {
        std::array<FisheyeLens, 2> lenses = m_lenses;
        lenses[0].fieldDegrees = lenses[1].fieldDegrees = std::clamp(g.field, kLeastField, kWidestField);
        lenses[1].yaw = g.yaw;
        lenses[1].pitch = g.pitch;
        lenses[1].roll = g.roll;
        return lenses;
    }

    double Mismatch(const Grey& grey, const Guess& g) {
        if (g.field < kLeastField || g.field > kWidestField) return 2;
        const std::array<FisheyeLens, 2> lenses = Lenses(g);
        const DualFisheye rig(ScaledLens(lenses[0], grey.scale), ScaledLens(lenses[1], grey.scale));
        double sa = 0, sb = 0;
        const size_t n = m_directions.size();
        for (size_t i = 0; i < n; ++i) {
            const std::array<LensPosition, 2> at = rig.Place(m_directions[i].data());
            m_first[i] = grey.At(at[0].x, at[0].y);
            m_second[i] = grey.At(at[1].x, at[1].y);
            sa += m_first[i];
            sb += m_second[i];
        }
        const double ma = sa / double(n), mb = sb / double(n);
        double cov = 0, va = 0, vb = 0;
        for (size_t i = 0; i < n; ++i) {
            const double a = m_first[i] - ma, b = m_second[i] - mb;
            cov += a * b;
            va += a * a;
            vb += b * b;
        }
        if (va <= 1e-9 || vb <= 1e-9) return 1;
        return 1 - cov / std::sqrt(va * vb);
    }

    // Steps each parameter up and down, keeping what agrees better, and
    // halves the steps when nothing does, down to finest.
    double Search(const Grey& grey, Guess& g, double first, double finest) {
        double best = Mismatch(grey, g);
        double step = first;
        int tries = 0;
        while (step >= finest && tries < kMostTries) {
            bool better = false;
            for (int i = 0; i < 4; ++i) {
                for (double sign : {1.0, -1.0}) {
                    Guess t = g;
                    t[i] += sign * step;
                    const double m = Mismatch(grey, t);
                    ++tries;
                    if (m < best) {
                        best = m;
                        g = t;
                        better = true;
                        break;
                    }
                }
            }
            if (!better) step *= 0.5;
        }
        return best;
    }

private:
    std::array<FisheyeLens, 2> m_lenses;
    std::vector<std::array<float, 3>> m_directions;
    std::vector<float> m_first, m_second;
};

}  // namespace

LensFit FitLenses(const PixelView& picture, const std::array<FisheyeLens, 2>& lenses, unsigned threads) {
    Grey copies[3];
    copies[0] = Reduce(picture, std::max(1u, threads));
    const double radius = std::min(lenses[0].radius, lenses[1].radius);
    for (int k = 1; k < 3; ++k)
        copies[k] = radius * copies[k - 1].scale / 2 >= kLeastCopyRadius ? Halved(copies[k - 1]) : copies[k - 1];

    Fitter fitter(lenses);
    fitter.Copy(2);
    const FisheyeLens& second = lenses[1];
    // The coarse search: every field in steps of 5 degrees, the back lens in
    // each quarter turn.
    std::vector<std::pair<double, Guess>> starts;
    for (double field = kLeastField + 3; field <= kWidestField - 2; field += 5) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            const Guess g{field, second.yaw, second.pitch, second.roll + 90.0 * quarter};
            starts.push_back({fitter.Mismatch(copies[2], g), g});
        }
    }
    std::sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The few best refined on the coarsest copy, the best of those on the
    // finer ones.
    Guess best = starts.front().second;
    double bestMismatch = 2;
    for (size_t i = 0; i < std::min<size_t>(3, starts.size()); ++i) {
        Guess g = starts[i].second;
        const double m = fitter.Search(copies[2], g, 2.0, kFinestStep[2]);
        if (m < bestMismatch) bestMismatch = m, best = g;
    }
    fitter.Copy(1);
    fitter.Search(copies[1], best, 0.2, kFinestStep[1]);
    fitter.Copy(0);
    LensFit fit;
    fit.mismatch = fitter.Search(copies[0], best, 0.1, kFinestStep[0]);
    // A roll of whole turns said the simple way.
    best.roll = std::remainder(best.roll, 360.0);
    fit.lenses = fitter.Lenses(best);
    return fit;
}

}  // namespace orv::panorama
