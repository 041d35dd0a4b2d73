#include "panorama/video/SeenRegion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::panorama {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Directions across the view's width and height.
constexpr int kGrid = 48;
// The filter's neighbours, and a chroma sample's half-size rounding.
constexpr double kFilterPixels = 2;

// An arc of the circle of longitudes, as shares of a turn from 0 on.
struct Arc {
    double start, length;
};

// The least arc that holds all the arcs: the circle less its largest gap;
// a length of 1 or more holds the whole circle.
Arc CoveringArc(std::vector<Arc>& arcs) {
    if (arcs.empty()) return {0, 0};
    for (Arc& a : arcs) a.start -= std::floor(a.start);
    std::sort(arcs.begin(), arcs.end(), [](const Arc& a, const Arc& b) { return a.start < b.start; });
    // Walk round from the first arc; a gap is where the next arc starts
    // beyond the end reached so far.
    double reach = arcs[0].start + arcs[0].length, gap = 0, gapEnd = arcs[0].start;
    for (size_t i = 1; i < arcs.size(); ++i) {
        if (arcs[i].start > reach && arcs[i].start - reach > gap) {
            gap = arcs[i].start - reach;
            gapEnd = arcs[i].start;
        }
        reach = std::max(reach, arcs[i].start + arcs[i].length);
    }
    const double wrapGap = arcs[0].start + 1 - reach;  // from the last end round to the first start
    if (wrapGap > gap) {
        gap = wrapGap;
        gapEnd = arcs[0].start;
    }
    if (gap <= 0) return {0, 1};
    return {gapEnd, 1 - gap};
}

}  // namespace

namespace {

// Two fisheye lenses' picture: the box of the places the view's grid falls
// on in each lens that sees it, or nearly does (within the margin of the
// grid's step), widened by what a step spans there; or, where that is
// narrower, the same box taken round from the picture's right edge to its
// left (a view that sees the right edge of one disc and the left edge of
// the other).
PictureRegion FisheyeRegion(const std::vector<double>& dirs, const std::vector<bool>& reached, double step,
                            const VideoPlacement& place, uint32_t pictureWidth, uint32_t pictureHeight) {
    const DualFisheye lenses(place.lenses[0], place.lenses[1]);
    const double margin = 1.5 * step;
    const double spans = margin * std::max(PixelsPerRadian(place.lenses[0]), PixelsPerRadian(place.lenses[1]));
    const double pad = spans + kFilterPixels + 1;
    const double W = pictureWidth;
    double top = 1e30, bottom = -1e30, left = 1e30, right = -1e30, leftRound = 1e30, rightRound = -1e30;
    for (size_t at = 0; at < reached.size(); ++at) {
        if (!reached[at]) continue;
        const float d[3] = {float(dirs[at * 3]), float(dirs[at * 3 + 1]), float(dirs[at * 3 + 2])};
        for (const LensPosition& p : lenses.Place(d)) {
            if (p.weight <= 0 && p.inside < -margin) continue;
            top = std::min(top, double(p.y));
            bottom = std::max(bottom, double(p.y));
            left = std::min(left, double(p.x));
            right = std::max(right, double(p.x));
            const double round = p.x < W / 2 ? p.x + W : p.x;
            leftRound = std::min(leftRound, round);
            rightRound = std::max(rightRound, round);
        }
    }
    if (top > bottom) return PictureRegion{};
    if (rightRound - leftRound < right - left) left = leftRound, right = rightRound;
    PictureRegion region;
    region.top = uint32_t(std::clamp(std::floor(top - pad), 0.0, double(pictureHeight)));
    region.bottom = uint32_t(std::clamp(std::ceil(bottom + pad), 0.0, double(pictureHeight)));
    double from = std::floor(left - pad), width = std::ceil(right + pad) - from;
    if (width >= W) from = 0, width = W;
    from -= std::floor(from / W) * W;
    region.left = uint32_t(std::min(from, W - 1));
    region.width = uint32_t(std::max(1.0, width));
    if (region.top == 0 && region.bottom == pictureHeight && region.width == pictureWidth)
        return PictureRegion::Whole();
    return region;
}

}  // namespace

PictureRegion SeenRegion(const FrameMapping& mapping, const double (&m)[9], double aspect,
                         const VideoPlacement& place, uint32_t pictureWidth, uint32_t pictureHeight) {
    const bool fisheye = place.mapping == VideoMapping::DualFisheye;
    if (fisheye && (pictureWidth == 0 || pictureHeight == 0 || !(aspect > 0))) return PictureRegion::Whole();
    if ((!fisheye && place.mapping != VideoMapping::Equirect) || place.eyeWidth == 0 || place.eyeHeight == 0 || !(aspect > 0) ||
        place.width <= 0 || place.height <= 0)
        return PictureRegion::Whole();
    const double top = mapping.TopEdge(), right = top * aspect;
    // The directions of the picture's own at a grid over the view, and the
    // largest angle between neighbours.
    std::vector<double> dirs(size_t(kGrid + 1) * (kGrid + 1) * 3);
    std::vector<bool> reached(size_t(kGrid + 1) * (kGrid + 1));
    double step = 0;
    for (int j = 0; j <= kGrid; ++j) {
        for (int i = 0; i <= kGrid; ++i) {
            const size_t at = size_t(j) * (kGrid + 1) + size_t(i);
            double d[3];
            if (!mapping.DirectionAt(-right + 2 * right * i / kGrid, -top + 2 * top * j / kGrid, d)) continue;
            double* p = &dirs[at * 3];
            for (int r = 0; r < 3; ++r) p[r] = m[r] * d[0] + m[3 + r] * d[1] + m[6 + r] * d[2];
            reached[at] = true;
            for (const size_t other : {i > 0 ? at - 1 : at, j > 0 ? at - size_t(kGrid + 1) : at}) {
                if (other == at || !reached[other]) continue;
                const double* q = &dirs[other * 3];
                const double chord = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                               (p[2] - q[2]) * (p[2] - q[2]));
                step = std::max(step, 2 * std::asin(std::min(1.0, chord / 2)));
            }
        }
    }
    if (fisheye) return FisheyeRegion(dirs, reached, step, place, pictureWidth, pictureHeight);
    // Any point of the view lies within a grid cell's diagonal of a
    // direction of the grid (beyond a fisheye's disc, of one inside it).
    const double margin = 1.5 * step;
    double northmost = -kPi, southmost = kPi;
    bool pole = false;
    std::vector<Arc> arcs;
    for (size_t at = 0; at < reached.size(); ++at) {
        if (!reached[at]) continue;
        const double* p = &dirs[at * 3];
        const double latitude = std::asin(std::clamp(p[1], -1.0, 1.0));
        northmost = std::max(northmost, latitude);
        southmost = std::min(southmost, latitude);
        if (std::abs(latitude) + margin >= kPi / 2) {
            pole = true;
            continue;
        }
        // Longitudes as the shader's share of the turn from the left edge.
        const double share = std::atan2(p[0], -p[2]) / (2 * kPi) + 0.5;
        const double wide = margin / std::cos(std::abs(latitude) + margin) / (2 * kPi);
        arcs.push_back({share - wide, 2 * wide});
    }
    if (northmost < southmost) return PictureRegion{};  // nothing of the sphere in view
    // Rows: shares of the sphere from its top, then of the eye's picture.
    const double fromTop = std::max(0.0, 0.5 - (northmost + margin) / kPi);
    const double toBottom = std::min(1.0, 0.5 - (southmost - margin) / kPi);
    const double eyeRows = place.eyeHeight;
    const double rowTop = std::floor((fromTop - place.top) / place.height * eyeRows - kFilterPixels);
    const double rowBottom = std::ceil((toBottom - place.top) / place.height * eyeRows + kFilterPixels);
    PictureRegion region;
    region.top = uint32_t(std::clamp(rowTop, 0.0, eyeRows)) + place.eyeY;
    region.bottom = uint32_t(std::clamp(rowBottom, 0.0, eyeRows)) + place.eyeY;
    // Columns: the arc of longitudes as shares of the turn from where the
    // eye's part of the sphere starts, cut to the part it spans: the arc's
    // own part there, and where it runs on round the turn, the part again
    // from the eye's left edge; two parts are columns that run on past the
    // eye's right edge from its left.
    const Arc arc = pole ? Arc{0, 1} : CoveringArc(arcs);
    if (arc.length <= 0) return PictureRegion{};
    const double eyeColumns = place.eyeWidth, spans = std::min(1.0, place.width);
    if (arc.length >= 1) {
        region.left = 0;
        region.width = place.eyeWidth;
    } else {
        double start = arc.start - place.left;
        start -= std::floor(start);
        const double end = start + arc.length, scale = eyeColumns / spans;
        struct Part {
            double from, to;
        };
        Part parts[2];
        int count = 0;
        if (start < spans) parts[count++] = {start * scale - kFilterPixels, std::min(end, spans) * scale + kFilterPixels};
        if (end > 1) parts[count++] = {-kFilterPixels, std::min(end - 1, spans) * scale + kFilterPixels};
        if (count == 0) return PictureRegion{};  // the view sees none of a cut sphere
        // A cut sphere's edges are not its neighbours; a whole one's seam is.
        if (spans < 1)
            for (int i = 0; i < count; ++i) parts[i] = {std::max(parts[i].from, 0.0), std::min(parts[i].to, eyeColumns)};
        double left = std::floor(parts[0].from), width = std::ceil(parts[0].to) - left;
        if (count == 2) width = parts[0].from <= parts[1].to ? eyeColumns : std::ceil(parts[1].to) + eyeColumns - left;
        if (width >= eyeColumns) {
            left = 0;
            width = eyeColumns;
        }
        left -= std::floor(left / eyeColumns) * eyeColumns;
        region.left = uint32_t(std::min(left, eyeColumns - 1));
        region.width = uint32_t(std::max(1.0, width));
    }
    if (region.top == place.eyeY && region.bottom == place.eyeY + place.eyeHeight && region.width == place.eyeWidth &&
        place.eyeWidth == pictureWidth && place.eyeHeight == pictureHeight)
        return PictureRegion::Whole();
    return region;
}

bool RegionHolds(const PictureRegion& outer, const PictureRegion& inner, uint32_t eyeWidth) {
    if (outer.whole || inner.Empty()) return true;
    if (inner.whole || outer.Empty()) return false;
    if (inner.top < outer.top || inner.bottom > outer.bottom) return false;
    if (outer.width >= eyeWidth) return true;
    const uint32_t from = (inner.left + eyeWidth - outer.left) % eyeWidth;
    return from + inner.width <= outer.width;
}

PictureRegion RegionUnion(const PictureRegion& a, const PictureRegion& b, uint32_t eyeWidth) {
    if (a.whole || b.whole) return PictureRegion::Whole();
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    PictureRegion u;
    u.top = std::min(a.top, b.top);
    u.bottom = std::max(a.bottom, b.bottom);
    // The least arc of columns holding both starts where one of them does.
    const uint32_t fromA = std::max(a.width, (b.left + eyeWidth - a.left) % eyeWidth + b.width);
    const uint32_t fromB = std::max(b.width, (a.left + eyeWidth - b.left) % eyeWidth + a.width);
    u.left = fromA <= fromB ? a.left : b.left;
    u.width = std::min(std::min(fromA, fromB), eyeWidth);
    if (u.width >= eyeWidth) u.left = 0;
    return u;
}

}  // namespace orv::panorama
