// The part of a video's picture a view samples: every sample the shader
// takes (with its filter's neighbours) lies in it, in every projection, at
// the seam and the poles, for cut spheres and for either eye of a stereo
// pair; and it is much less than the picture where the view is narrow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "panorama/video/SeenRegion.h"

using namespace orv::panorama;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A view's projection, half field of view and turn, all in degrees; EyeToPicture and FrameMapping
// each read it.
struct View {
    const char* what;
    Projection projection;
    double halfFov, yaw, pitch, roll;  // degrees
};

// Column c: eye axis c in the picture's directions, the eye turned by yaw
// (about y), then pitch (about x), then roll (about z).
void EyeToPicture(const View& v, double (&m)[9]) {
    // Degrees to radians, so a yaw of 180 gives y = pi.
    const double y = v.yaw * kPi / 180, p = v.pitch * kPi / 180, r = v.roll * kPi / 180;
    // Each 3x3 matrix is stored by columns, element (row, column) at column * 3 + row: the yaw
    // matrix's first column is the eye's x axis turned about y.
    const double yaw[9] = {std::cos(y), 0, -std::sin(y), 0, 1, 0, std::sin(y), 0, std::cos(y)};
    const double pitch[9] = {1, 0, 0, 0, std::cos(p), std::sin(p), 0, -std::sin(p), std::cos(p)};
    const double roll[9] = {std::cos(r), std::sin(r), 0, -std::sin(r), std::cos(r), 0, 0, 0, 1};
    // Multiplies a by b in that column layout: column c of out is a applied to column c of b.
    auto times = [](const double (&a)[9], const double (&b)[9], double (&out)[9]) {
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                out[c * 3 + row] = a[row] * b[c * 3] + a[3 + row] * b[c * 3 + 1] + a[6 + row] * b[c * 3 + 2];
    };
    // m = yaw * pitch * roll, so an eye vector is rolled first, then pitched, then yawed into the
    // picture's directions.
    double yp[9];
    times(yaw, pitch, yp);
    times(yp, roll, m);
}

// Whether a pixel lies in the region: rows are half-open, top to bottom, and columns count from
// region.left round the eye's width, so a region across the seam holds columns on both sides. For
// example, with eyeX 0, eyeWidth 100, left 90 and width 20, column 5 gives fmod(5 - 90 + 200, 100)
// = 15 < 20, so it is held.
bool Holds(const PictureRegion& region, const VideoPlacement& place, double column, double row) {
    if (region.whole) return true;
    if (row < region.top || row >= region.bottom) return false;
    // Adding twice the eye's width keeps fmod's argument from going negative for any column in the
    // picture, so its result lies in 0 to eyeWidth.
    const double from = std::fmod(column - place.eyeX - region.left + 2.0 * place.eyeWidth, double(place.eyeWidth));
    return from < region.width;
}

// The samples the shader's bilinear filter reads at a point of the frame,
// by its own formulas; false where it draws nothing there.
bool SamplesAt(const FrameMapping& mapping, const double (&m)[9], const VideoPlacement& place, double x, double y,
               double* column, double* row) {
    double d[3];
    // A frame point with no direction, such as one outside a fisheye's circle, is drawn from no
    // sample.
    if (!mapping.DirectionAt(x, y, d)) return false;
    double p[3];
    // The eye's direction turned into the picture's by m.
    for (int r = 0; r < 3; ++r) p[r] = m[r] * d[0] + m[3 + r] * d[1] + m[6 + r] * d[2];
    // Longitude as a share from 0 to 1: straight ahead (0, 0, -1) gives atan2(0, 1) = 0, so 0.5,
    // the picture's middle column.
    const double shareX = std::atan2(p[0], -p[2]) / (2 * kPi) + 0.5;
    // Latitude as a share, 0 at the top: p[1] is clamped before asin, since rounding can take a
    // unit vector's component just past 1 and asin would give NaN.
    const double shareY = 0.5 - std::asin(std::fmax(-1.0, std::fmin(1.0, p[1]))) / kPi;
    // The longitude measured from the placement's left edge and wrapped into 0 to 1: with left
    // 0.25 and shareX 0.1, t = -0.15 - floor(-0.15) = 0.85.
    const double t = shareX - place.left - std::floor(shareX - place.left);
    // Shares within the placed part; for the cut sphere, width 0.5, t = 0.85 gives u = 1.7.
    const double u = t / place.width, v = (shareY - place.top) / place.height;
    // t is never negative, so u only needs its upper bound; past either end the placed picture is
    // not drawn.
    if (u > 1 || v < 0 || v > 1) return false;
    // The sample's centre is held half a texel inside the eye's edges.
    const double half = 0.5;
    *column = std::fmin(std::fmax(place.eyeX + u * place.eyeWidth, place.eyeX + half),
                        place.eyeX + place.eyeWidth - half);
    *row = std::fmin(std::fmax(place.eyeY + v * place.eyeHeight, place.eyeY + half),
                     place.eyeY + place.eyeHeight - half);
    return true;
}

// An eye's rectangle in pixels and the shares of the sphere it covers, by default the whole of it.
VideoPlacement Place(uint32_t x, uint32_t y, uint32_t w, uint32_t h, double left = 0, double top = 0, double width = 1,
                     double height = 1) {
    VideoPlacement p;
    p.ok = true;
    p.eyeX = x, p.eyeY = y, p.eyeWidth = w, p.eyeHeight = h;
    p.left = left, p.top = top, p.width = width, p.height = height;
    return p;
}

// Two fisheye lenses of 200 degrees side by side, the one behind turned a
// little.
VideoPlacement Lenses(uint32_t w, uint32_t h) {
    // One eye over the whole picture, mapped by two lenses rather than by longitude and latitude.
    VideoPlacement p = Place(0, 0, w, h);
    p.mapping = VideoMapping::DualFisheye;
    // The first lens centred in the right half, the second in the left, each with a radius of half
    // the height; the -0.5 puts centres in coordinates where a texel's centre is a whole number.
    p.lenses[0] = {w * 0.75 - 0.5, h * 0.5 - 0.5, h * 0.5, 200};
    p.lenses[1] = {w * 0.25 - 0.5, h * 0.5 - 0.5, h * 0.5, 200, 2, -1, 3};
    return p;
}

// The points the fisheye shader samples there (each lens it takes), in the
// same units as SamplesAt's.
std::vector<std::pair<double, double>> LensSamplesAt(const FrameMapping& mapping, const double (&m)[9],
                                                     const VideoPlacement& place, double x, double y) {
    double d[3];
    if (!mapping.DirectionAt(x, y, d)) return {};
    float p[3];
    // The turned direction in float, the type DualFisheye's Place takes.
    for (int r = 0; r < 3; ++r) p[r] = float(m[r] * d[0] + m[3 + r] * d[1] + m[6 + r] * d[2]);
    std::vector<std::pair<double, double>> samples;
    for (const LensPosition& at : DualFisheye(place.lenses[0], place.lenses[1]).Place(p)) {
        // A lens given no weight at this direction is not read.
        if (at.weight <= 0) continue;
        const double W = place.eyeWidth, H = place.eyeHeight;
        // Adding 0.5 brings lens coordinates to SamplesAt's units, where texel i spans i to i + 1;
        // each point is then clamped half a texel inside the picture.
        samples.push_back({std::fmin(std::fmax(at.x + 0.5, 0.5), W - 0.5), std::fmin(std::fmax(at.y + 0.5, 0.5), H - 0.5)});
    }
    return samples;
}

}  // namespace

// For every view, picture and aspect, a 241 by 241 grid over the frame is traced to the texels the
// filter reads, and every one must lie in the region SeenRegion gives.
TEST(SeenRegion, HoldsEverySampleTheViewTakes) {
    const View views[] = {
        {"flat, level", Projection::Rectilinear, 45, 0, 0, 0},
        {"flat, at the seam", Projection::Rectilinear, 45, 180, 0, 0},
        {"flat, just off the seam", Projection::Rectilinear, 30, 165, 10, 0},
        {"flat, up near the pole", Projection::Rectilinear, 45, 20, 35, 0},
        {"flat, the pole in view", Projection::Rectilinear, 45, 70, 60, 0},
        {"flat, straight down", Projection::Rectilinear, 40, 0, -90, 0},
        {"flat, narrow and rolled", Projection::Rectilinear, 10, 100, -20, 30},
        {"stereographic", Projection::Stereographic, 75, -40, 15, 0},
        {"Pannini", Projection::Pannini, 80, 120, -10, 5},
        {"equisolid fisheye", Projection::EquisolidFisheye, 90, 10, 0, 0},
        {"equidistant fisheye", Projection::EquidistantFisheye, 180, 0, 0, 0},
        {"little planet", Projection::LittlePlanet, kLittlePlanetHalfFov, 30, -kLittlePlanetPitchDown, 0},
    };
    struct Picture {
        const char* what;
        uint32_t width, height;
        VideoPlacement place;
    };
    // The cut sphere covers longitude shares 0.25 to 0.75 and latitude 0.1 to 0.9; the two stereo
    // eyes sit in the lower half and the right half of their pictures.
    const Picture pictures[] = {
        {"a whole sphere", 5760, 2880, Place(0, 0, 5760, 2880)},
        {"a cut sphere", 2880, 2304, Place(0, 0, 2880, 2304, 0.25, 0.1, 0.5, 0.8)},
        {"the lower eye", 3840, 3840, Place(0, 1920, 3840, 1920)},
        {"the right eye", 3840, 960, Place(1920, 0, 1920, 960)},
        {"two fisheye lenses", 5760, 2880, Lenses(5760, 2880)},
    };
    constexpr int kSteps = 240;
    for (const View& view : views) {
        for (const Picture& picture : pictures) {
            for (const double aspect : {1.0, 1.6}) {
                SCOPED_TRACE(std::string(view.what) + ", " + picture.what + ", aspect " + std::to_string(aspect));
                const FrameMapping mapping(view.projection, view.halfFov);
                double m[9];
                EyeToPicture(view, m);
                const PictureRegion region =
                    SeenRegion(mapping, m, aspect, picture.place, picture.width, picture.height);
                // The frame spans plus or minus top vertically and that times the aspect
                // horizontally.
                const double top = mapping.TopEdge(), right = top * aspect;
                int missed = 0;
                for (int j = 0; j <= kSteps; ++j) {
                    for (int i = 0; i <= kSteps; ++i) {
                        // Both edges are included: i = 0 gives x = -right and i = kSteps gives x =
                        // right.
                        const double x = -right + 2 * right * i / kSteps, y = -top + 2 * top * j / kSteps;
                        std::vector<std::pair<double, double>> samples;
                        double column = 0, row = 0;
                        if (picture.place.mapping == VideoMapping::DualFisheye)
                            samples = LensSamplesAt(mapping, m, picture.place, x, y);
                        else if (SamplesAt(mapping, m, picture.place, x, y, &column, &row))
                            samples.push_back({column, row});
                        for (const auto& [sampleColumn, sampleRow] : samples) {
                        // The filter's four samples, clamped to the
                        // texture's edges.
                        const double c0 = std::floor(sampleColumn - 0.5), r0 = std::floor(sampleRow - 0.5);
                        for (const double c : {c0, c0 + 1}) {
                            for (const double r : {r0, r0 + 1}) {
                                // Clamped to the texture as an edge-clamping sampler reads it.
                                const double at = std::fmin(std::fmax(c, 0.0), picture.width - 1.0),
                                             in = std::fmin(std::fmax(r, 0.0), picture.height - 1.0);
                                // missed counts every texel outside the region, but only the first
                                // three are reported.
                                if (!Holds(region, picture.place, at, in) && missed++ < 3)
                                    ADD_FAILURE() << "sample (" << at << ", " << in << ") outside rows "
                                                  << region.top << "-" << region.bottom << ", columns "
                                                  << region.left << " + " << region.width;
                            }
                        }
                        }
                    }
                }
                EXPECT_EQ(missed, 0);
            }
        }
    }
}

TEST(SeenRegion, ANarrowViewSendsUpLittle) {
    const VideoPlacement place = Place(0, 0, 5760, 2880);
    struct Case {
        View view;
        // Upper bounds on the region's width and height, as shares of the picture's.
        double mostColumns, mostRows;  // shares of the picture
    };
    const Case cases[] = {
        {{"level, 90 degrees", Projection::Rectilinear, 45, 0, 0, 0}, 0.40, 0.75},
        {{"at the seam", Projection::Rectilinear, 45, 180, 0, 0}, 0.40, 0.75},
        {{"narrow", Projection::Rectilinear, 10, 60, 20, 0}, 0.10, 0.20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.what);
        double m[9];
        EyeToPicture(c.view, m);
        const PictureRegion region = SeenRegion(FrameMapping(c.view.projection, c.view.halfFov), m, 1.0, place, 5760, 2880);
        ASSERT_FALSE(region.whole);
        EXPECT_LT(region.width, c.mostColumns * 5760);
        EXPECT_LT(region.bottom - region.top, c.mostRows * 2880);
    }
    // With a pole in view, every column; the cube map, whole.
    double m[9];
    // Pitched up 70 degrees with a half field of view of 45, the view reaches past the pole, so
    // every longitude is seen, up to the top row.
    EyeToPicture({"up", Projection::Rectilinear, 45, 0, 70, 0}, m);
    const PictureRegion up = SeenRegion(FrameMapping(Projection::Rectilinear, 45), m, 1.0, place, 5760, 2880);
    EXPECT_EQ(up.width, 5760u);
    EXPECT_EQ(up.top, 0u);
    // Two lenses: a view ahead takes part of the lens ahead only.
    double ahead[9];
    // Looking straight ahead reads only the first lens, whose centre lies in the right half, from
    // column 2880 on.
    EyeToPicture({"ahead", Projection::Rectilinear, 45, 0, 0, 0}, ahead);
    const PictureRegion lens = SeenRegion(FrameMapping(Projection::Rectilinear, 45), ahead, 1.0, Lenses(5760, 2880),
                                          5760, 2880);
    ASSERT_FALSE(lens.whole);
    EXPECT_GE(lens.left, 2880u);
    EXPECT_LT(lens.width, 0.3 * 5760);
    EXPECT_LT(lens.bottom - lens.top, 0.6 * 2880);
    VideoPlacement cube = place;
    cube.mapping = VideoMapping::EquiAngularCube;
    // A cube map's region is always asked for whole here, whatever the view.
    EXPECT_TRUE(SeenRegion(FrameMapping(Projection::Rectilinear, 45), m, 1.0, cube, 5760, 2880).whole);
}

TEST(SeenRegion, HoldingAndJoining) {
    const uint32_t w = 100;
    auto region = [](uint32_t top, uint32_t bottom, uint32_t left, uint32_t width) {
        PictureRegion r;
        r.top = top, r.bottom = bottom, r.left = left, r.width = width;
        return r;
    };
    // Columns 90 to 109 wrap to 90-99 and 0-9, so 95 to 104 lies inside.
    EXPECT_TRUE(RegionHolds(region(0, 10, 90, 20), region(2, 8, 95, 10), w));   // across the seam
    // Columns 5 to 14 run past column 9, where the outer region ends.
    EXPECT_FALSE(RegionHolds(region(0, 10, 90, 20), region(2, 8, 5, 10), w));   // past its end
    // Row 10 lies beyond the outer region's bottom.
    EXPECT_FALSE(RegionHolds(region(0, 10, 90, 20), region(2, 11, 92, 5), w));  // below it
    EXPECT_TRUE(RegionHolds(region(0, 10, 0, 100), region(0, 10, 50, 60), w));
    // A default-built region holds another one, but not a region of one pixel, and only a whole
    // region holds a whole one.
    EXPECT_TRUE(RegionHolds(PictureRegion{}, PictureRegion{}, w));
    EXPECT_FALSE(RegionHolds(PictureRegion{}, region(0, 1, 0, 1), w));
    EXPECT_FALSE(RegionHolds(region(0, 10, 0, 100), PictureRegion::Whole(), w));

    // Joined the short way round the seam, rows from both.
    const PictureRegion a = region(5, 10, 90, 5), b = region(0, 8, 2, 6);
    const PictureRegion u = RegionUnion(a, b, w);
    EXPECT_EQ(u.top, 0u);
    EXPECT_EQ(u.bottom, 10u);
    EXPECT_EQ(u.left, 90u);
    EXPECT_EQ(u.width, 18u);
    EXPECT_TRUE(RegionHolds(u, a, w) && RegionHolds(u, b, w));
    // Columns 0 to 59 joined with 50 to 109 cover the whole width, held to 100.
    EXPECT_EQ(RegionUnion(region(0, 1, 0, 60), region(0, 1, 50, 60), w).width, 100u);
    EXPECT_TRUE(RegionUnion(a, PictureRegion::Whole(), w).whole);
    // Joining a default-built region keeps b's columns, from column 2.
    EXPECT_EQ(RegionUnion(PictureRegion{}, b, w).left, 2u);
}
