#include "panorama/camera/FisheyeDiscs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::panorama {

namespace {

// Below this a border counts as dark (0..255 luma): a lens's surround is
// black with some noise and glow.
constexpr int kDarkBorder = 48;
// A disc is this much brighter than its border on average.
constexpr int kLitAboveBorder = 24;
constexpr int kRays = 72;
constexpr int kFewestEdges = 24;
// The edge found on the reduced copy is then looked for again on the picture
// itself, along this many rays, within this many of the copy's pixels of it.
constexpr int kFineRays = 720;
constexpr double kFineReach = 2;
constexpr int kFewestFineEdges = 120;
// The two discs of one camera differ in size by no more than this share.
constexpr double kLensSizesApart = 0.1;

struct Grid {
    uint32_t n = 0;
    std::vector<uint8_t> luma;
    int At(double x, double y) const {
        const long xi = std::lround(std::floor(x)), yi = std::lround(std::floor(y));
        if (xi < 0 || yi < 0 || xi >= long(n) || yi >= long(n)) return -1;
        return luma[size_t(yi) * n + size_t(xi)];
    }
};

Grid Reduced(const PixelView& picture, uint32_t left, uint32_t top, uint32_t side) {
    Grid grid;
    grid.n = std::min(side, kDiscSampleSide);
    grid.luma.resize(size_t(grid.n) * grid.n);
    const double step = double(side) / grid.n;
    for (uint32_t y = 0; y < grid.n; ++y) {
        const uint32_t py = std::min(picture.height - 1, top + uint32_t((y + 0.5) * step));
        const uint8_t* row = picture.pixels + size_t(py) * picture.stride;
        for (uint32_t x = 0; x < grid.n; ++x) {
            const uint32_t px = std::min(picture.width - 1, left + uint32_t((x + 0.5) * step));
            const uint8_t* p = row + size_t(px) * 4;
            grid.luma[size_t(y) * grid.n + x] = uint8_t((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
        }
    }
    return grid;
}

struct Circle {
    double x = 0, y = 0, r = 0;
    bool ok = false;
};

// The circle through the points by least squares on x² + y² + Dx + Ey + F.
Circle Fit(const std::vector<std::array<double, 2>>& points) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sz = 0, sxz = 0, syz = 0;
    const double n = double(points.size());
    for (const auto& [x, y] : points) {
        const double z = x * x + y * y;
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y, sz += z, sxz += x * z, syz += y * z;
    }
    // [sxx sxy sx; sxy syy sy; sx sy n] [D E F] = -[sxz syz sz]
    const double a[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
    const double b[3] = {-sxz, -syz, -sz};
    auto det3 = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double det = det3(a);
    Circle c;
    if (!(std::fabs(det) > 1e-9)) return c;
    double solution[3];
    for (int k = 0; k < 3; ++k) {
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = j == k ? b[i] : a[i][j];
        solution[k] = det3(m) / det;
    }
    c.x = -solution[0] / 2;
    c.y = -solution[1] / 2;
    const double rr = c.x * c.x + c.y * c.y - solution[2];
    if (!(rr > 0)) return c;
    c.r = std::sqrt(rr);
    c.ok = std::isfinite(c.r);
    return c;
}

double Spread(const std::vector<std::array<double, 2>>& points, const Circle& c) {
    double sum = 0;
    for (const auto& [x, y] : points) {
        const double d = std::hypot(x - c.x, y - c.y) - c.r;
        sum += d * d;
    }
    return std::sqrt(sum / double(points.size()));
}

// The circle through three points; not ok where they lie on a line.
Circle ThroughThree(const std::array<double, 2>& a, const std::array<double, 2>& b, const std::array<double, 2>& c) {
    const double bx = b[0] - a[0], by = b[1] - a[1], cx = c[0] - a[0], cy = c[1] - a[1];
    const double d = 2 * (bx * cy - by * cx);
    Circle circle;
    if (!(std::fabs(d) > 1e-9)) return circle;
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    circle.x = a[0] + ux;
    circle.y = a[1] + uy;
    circle.r = std::hypot(ux, uy);
    circle.ok = std::isfinite(circle.r);
    return circle;
}

// The points within closest of the circle.
std::vector<std::array<double, 2>> Near(const std::vector<std::array<double, 2>>& points, const Circle& c,
                                        double closest) {
    std::vector<std::array<double, 2>> near;
    for (const auto& p : points)
        if (std::fabs(std::hypot(p[0] - c.x, p[1] - c.y) - c.r) <= closest) near.push_back(p);
    return near;
}

// The circle through most of the points, the rest left out: a ray that
// meets a dark part of the scene at the disc's edge finds its edge further
// in, and a least-squares fit through all would follow it. Of the circles
// through three points a third of the way round from each other (the points
// lie in the order of their rays), the one that most points lie within
// closest of; then the least-squares circle through those, and once more
// through those near it. points keeps those used.
Circle TrimmedFit(std::vector<std::array<double, 2>>& points, size_t fewest, double closest) {
    const size_t n = points.size();
    if (n < 3) return {};
    size_t mostNear = 0;
    Circle best;
    for (size_t i = 0; i < n; ++i) {
        const Circle c = ThroughThree(points[i], points[(i + n / 3) % n], points[(i + 2 * n / 3) % n]);
        if (!c.ok) continue;
        size_t near = 0;
        for (const auto& p : points) near += std::fabs(std::hypot(p[0] - c.x, p[1] - c.y) - c.r) <= closest;
        if (near > mostNear) mostNear = near, best = c;
    }
    if (!best.ok || mostNear < fewest) return Fit(points);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::array<double, 2>> near = Near(points, best, closest);
        if (near.size() < fewest) break;
        const Circle fitted = Fit(near);
        if (!fitted.ok) break;
        best = fitted;
        if (pass == 1) points = std::move(near);
    }
    return best;
}

// Luma at a point of the picture, bilinear; a point beyond the picture
// takes its nearest edge's.
double LumaAt(const PixelView& picture, double x, double y) {
    x = std::clamp(x, 0.0, double(picture.width - 1));
    y = std::clamp(y, 0.0, double(picture.height - 1));
    const double fx = std::floor(x), fy = std::floor(y);
    const auto x0 = uint32_t(fx), y0 = uint32_t(fy);
    const uint32_t x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
    auto luma = [&](uint32_t px, uint32_t py) {
        const uint8_t* p = picture.pixels + size_t(py) * picture.stride + size_t(px) * 4;
        return (29.0 * p[0] + 150.0 * p[1] + 77.0 * p[2]) / 256;
    };
    const double ax = x - fx, ay = y - fy;
    return (luma(x0, y0) * (1 - ax) + luma(x1, y0) * ax) * (1 - ay) + (luma(x0, y1) * (1 - ax) + luma(x1, y1) * ax) * ay;
}

// The coarse circle (in the square's pixels from its corner, pixel centres at
// whole numbers) made exact on the picture: along each ray, inwards from a
// little outside it, where the brightness first rises past lit; then, on that
// stretch, where it crosses halfway between the dark outside and the disc a
// little further in, between samples a quarter pixel apart, which is where
// the disc's edge lies however bright the scene is there. Rays that start
// outside the square or already lit are left out; the coarse circle stays
// where too few rays find an edge.
Circle Refined(const PixelView& picture, uint32_t left, uint32_t top, uint32_t side, const Circle& coarse, double reach,
               double lit) {
    std::vector<std::array<double, 2>> edges;
    for (int k = 0; k < kFineRays; ++k) {
        const double angle = 2 * M_PI * k / kFineRays, dx = std::cos(angle), dy = std::sin(angle);
        auto luma = [&](double r) { return LumaAt(picture, left + coarse.x + r * dx, top + coarse.y + r * dy); };
        const double outer = coarse.r + reach;
        const double sx = coarse.x + outer * dx, sy = coarse.y + outer * dy;
        if (sx < 0 || sy < 0 || sx > side - 1 || sy > side - 1) continue;
        const double dark = luma(outer);
        if (dark >= lit) continue;
        double rise = -1;
        for (double r = outer - 0.5; r > coarse.r - reach; r -= 0.5) {
            if (luma(r) >= lit) {
                rise = r;
                break;
            }
        }
        if (rise < 0) continue;
        const double half = 0.5 * (dark + luma(std::max(0.0, rise - 2)));
        double before = luma(rise + 1.5);
        for (double r = rise + 1.25; r >= rise - 2; r -= 0.25) {
            const double v = luma(r);
            if (v >= half) {
                const double at = v > before ? r + 0.25 * (v - half) / (v - before) : r;
                edges.push_back({coarse.x + at * dx, coarse.y + at * dy});
                break;
            }
            before = v;
        }
    }
    if (edges.size() < size_t(kFewestFineEdges)) return coarse;
    const Circle fine = TrimmedFit(edges, kFewestFineEdges, 1.0);
    if (!fine.ok || edges.size() < size_t(kFewestFineEdges) || std::hypot(fine.x - coarse.x, fine.y - coarse.y) > reach ||
        std::fabs(fine.r - coarse.r) > reach)
        return coarse;
    return fine;
}

}  // namespace

FoundDisc FindDisc(const PixelView& picture, uint32_t left, uint32_t top, uint32_t side, std::string* why,
                   bool* darkCorners) {
    if (darkCorners) *darkCorners = false;
    if (side < 16 || left + side > picture.width || top + side > picture.height) {
        *why = "its halves are too small to hold a lens's picture";
        return {};
    }
    const Grid grid = Reduced(picture, left, top, side);
    const double n = grid.n, middle = n / 2;

    // The corners, well outside the circle the square holds (a disc may run
    // a little past the square's sides), and the middle.
    std::vector<int> border;
    double borderSum = 0, innerSum = 0;
    size_t inner = 0;
    for (uint32_t y = 0; y < grid.n; ++y)
        for (uint32_t x = 0; x < grid.n; ++x) {
            const double d = std::hypot(x + 0.5 - middle, y + 0.5 - middle);
            const int v = grid.luma[size_t(y) * grid.n + x];
            if (d > 0.6 * n) {
                border.push_back(v);
                borderSum += v;
            } else if (d < 0.35 * n) {
                innerSum += v;
                ++inner;
            }
        }
    std::sort(border.begin(), border.end());
    const int borderHigh = border[border.size() * 9 / 10];
    const double borderMean = borderSum / double(border.size()), innerMean = innerSum / double(inner);
    if (borderHigh > kDarkBorder) {
        *why = "the corners of its halves are not dark";
        return {};
    }
    if (darkCorners) *darkCorners = true;
    if (innerMean < borderMean + kLitAboveBorder) {
        *why = "its halves are not lit inside a dark border";
        return {};
    }
    // Lit: clearly above the border's noise, and a quarter of the way up to
    // the inside, so that dark parts of the scene near the edge still count.
    const double lit = std::max(double(borderHigh) + 12, borderMean + (innerMean - borderMean) / 4);

    // Along each ray from the square's edge inwards, the first place that is
    // lit twice in a row; a ray lit at the square's edge finds none.
    std::vector<std::array<double, 2>> edges;
    for (int k = 0; k < kRays; ++k) {
        const double angle = 2 * M_PI * k / kRays, dx = std::cos(angle), dy = std::sin(angle);
        const double reach = std::min(std::fabs(dx) > 1e-9 ? (middle - 0.5) / std::fabs(dx) : 1e9,
                                      std::fabs(dy) > 1e-9 ? (middle - 0.5) / std::fabs(dy) : 1e9);
        int litInRow = 0;
        for (double r = reach; r > 0.2 * n; r -= 0.5) {
            const int v = grid.At(middle + r * dx, middle + r * dy);
            litInRow = v >= lit ? litInRow + 1 : 0;
            if (litInRow == 2) {
                if (r + 0.5 < reach - 0.5) edges.push_back({middle + (r + 0.5) * dx, middle + (r + 0.5) * dy});
                break;
            }
        }
    }
    if (int(edges.size()) < kFewestEdges) {
        *why = "the discs in its halves have too little of a round edge";
        return {};
    }
    const Circle circle = TrimmedFit(edges, kFewestEdges, 2.0);
    if (!circle.ok || Spread(edges, circle) > std::max(1.5, 0.015 * n) || circle.r < 0.3 * n ||
        std::hypot(circle.x - middle, circle.y - middle) > 0.15 * n) {
        *why = "the edges in its halves are not round";
        return {};
    }
    const double scale = double(side) / n;
    // In the square's pixels, centres at half pixels as the copy's.
    const Circle coarse{circle.x * scale - 0.5, circle.y * scale - 0.5, circle.r * scale, true};
    const Circle fine = Refined(picture, left, top, side, coarse, kFineReach * scale, lit);
    return {left + fine.x + 0.5, top + fine.y + 0.5, fine.r};  // back to pixel edges
}

DualFisheyeLook LookForDualFisheye(const PixelView& picture) {
    DualFisheyeLook look;
    const uint64_t w = picture.width, h = picture.height;
    const bool wide = w * 100 >= h * 198 && w * 100 <= h * 202;
    const bool tall = h * 100 >= w * 198 && h * 100 <= w * 202;
    if (!wide && !tall) {
        look.why = "it is not twice as wide as high, nor twice as high as wide";
        return look;
    }
    const uint32_t side = wide ? std::min(picture.width / 2, picture.height) : std::min(picture.height / 2, picture.width);
    bool found = true;
    int dark = 0;
    for (int lens = 0; lens < 2; ++lens) {
        const uint32_t left = wide ? uint32_t(lens) * (picture.width / 2) : 0;
        const uint32_t top = wide ? 0 : uint32_t(lens) * (picture.height / 2);
        bool darkCorners = false;
        std::string why;
        look.discs[size_t(lens)] = FindDisc(picture, left, top, side, &why, &darkCorners);
        dark += darkCorners;
        if (look.discs[size_t(lens)].radius == 0) {
            if (found) look.why = why;
            found = false;
            if (!darkCorners) break;  // the other half no longer matters
        }
    }
    look.darkCorners = dark == 2;
    if (!found) return look;
    const double r0 = look.discs[0].radius, r1 = look.discs[1].radius;
    if (std::fabs(r0 - r1) > kLensSizesApart * std::max(r0, r1)) {
        look.why = "the discs in its halves differ in size";
        return look;
    }
    look.layout = wide ? LensLayout::SideBySide : LensLayout::Stacked;
    return look;
}

}  // namespace orv::panorama
