// Where directions fall on two fisheye lenses back to back: the axes on the
// discs' centres, the field's edge on their rims, the sides mirrored between
// the lenses, a lens turned off its axis, and weights that add up to one and
// change gradually across the overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "panorama/camera/CubeFromFisheyes.h"
#include "panorama/camera/DualFisheye.h"
#include "panorama/geometry/FaceFrame.h"
#include "panorama/pixels/Bilinear.h"

using namespace orv::panorama;

namespace {

const FisheyeLens kFront{500, 500, 480, 190, 0, 0, 0};
const FisheyeLens kBack{1500, 500, 480, 190, 0, 0, 0};

std::array<LensPosition, 2> At(const DualFisheye& lenses, double x, double y, double z) {
    const float d[3] = {float(x), float(y), float(z)};
    return lenses.Place(d);
}

// A direction `degrees` from straight ahead, turned towards the right.
std::array<LensPosition, 2> Right(const DualFisheye& lenses, double degrees) {
    const double a = degrees * M_PI / 180;
    return At(lenses, std::sin(a), 0, -std::cos(a));
}

TEST(DualFisheye, AxesFallOnTheCentresAndTheFieldsEdgeOnTheRims) {
    const DualFisheye lenses(kFront, kBack);
    const auto ahead = At(lenses, 0, 0, -1);
    EXPECT_NEAR(ahead[0].x, 500, 1e-3);
    EXPECT_NEAR(ahead[0].y, 500, 1e-3);
    EXPECT_EQ(ahead[0].weight, 1);
    const auto behind = At(lenses, 0, 0, 3);  // any length
    EXPECT_NEAR(behind[1].x, 1500, 1e-3);
    EXPECT_EQ(behind[1].weight, 1);

    // 95 degrees off the axis is the rim; beyond it the rim still.
    EXPECT_NEAR(Right(lenses, 95)[0].x, 500 + 480, 1e-2);
    EXPECT_NEAR(Right(lenses, 120)[0].x, 500 + 480, 1e-2);
    EXPECT_NEAR(Right(lenses, 45)[0].x, 500 + 480 * 45.0 / 95, 1e-2);
    // Up is up in both discs; the viewer's right is the back lens's left.
    const auto up = At(lenses, 0, 1, 0);
    EXPECT_NEAR(up[0].y, 500 - 480 * 90.0 / 95, 1e-2);
    EXPECT_NEAR(up[1].y, 500 - 480 * 90.0 / 95, 1e-2);
    const auto right = At(lenses, 1, 0, 0);
    EXPECT_NEAR(right[0].x, 500 + 480 * 90.0 / 95, 1e-2);
    EXPECT_NEAR(right[1].x, 1500 - 480 * 90.0 / 95, 1e-2);
    EXPECT_NEAR(right[0].weight, 0.5, 1e-4);
}

TEST(DualFisheye, ALensTurnedOffItsAxisSeesItsNewAxisInItsCentre) {
    struct Case {
        double yaw, pitch;
        double x, y, z;  // the direction it then looks in
    };
    for (const Case c : {Case{10, 0, std::sin(0.1745329), 0, -std::cos(0.1745329)},
                         Case{0, 7, 0, std::sin(0.122173), -std::cos(0.122173)}}) {
        FisheyeLens front = kFront;
        front.yaw = c.yaw;
        front.pitch = c.pitch;
        const auto placed = At(DualFisheye(front, kBack), c.x, c.y, c.z);
        EXPECT_NEAR(placed[0].x, 500, 0.05) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(placed[0].y, 500, 0.05) << c.yaw << " " << c.pitch;
    }
    // The lens rolled a quarter turn clockwise: what is up in the world lies
    // to the picture's left.
    FisheyeLens rolled = kFront;
    rolled.roll = 90;
    const auto up = At(DualFisheye(rolled, kBack), 0, 1, -1);
    EXPECT_NEAR(up[0].x, 500 - 480 * 45.0 / 95, 0.05);
    EXPECT_NEAR(up[0].y, 500, 0.05);
}

TEST(DualFisheye, WeightsAddUpAndChangeGraduallyAcrossTheOverlap) {
    const DualFisheye lenses(kFront, kBack);
    double previous = 1, steepest = 0;
    for (double degrees = 0; degrees <= 180; degrees += 0.5) {
        const auto placed = Right(lenses, degrees);
        EXPECT_NEAR(placed[0].weight + placed[1].weight, 1, 1e-6);
        steepest = std::max(steepest, std::fabs(placed[0].weight - previous));
        previous = placed[0].weight;
        if (degrees < 85) {
            EXPECT_EQ(placed[0].weight, 1) << degrees;
        } else if (degrees > 95) {
            EXPECT_EQ(placed[0].weight, 0) << degrees;
        }
    }
    // Ten degrees of overlap in steps of half a degree: no step of more
    // than a tenth, where a seam would jump from one lens to the other.
    EXPECT_LT(steepest, 0.1);

    // Fields narrower than half the sphere leave a gap: there the nearer rim.
    FisheyeLens narrow = kFront;
    narrow.fieldDegrees = 170;
    const auto gap = Right(DualFisheye(narrow, kBack), 88);
    EXPECT_EQ(gap[1].weight, 1);  // the back lens's rim is at 85 from its axis, 95 from the front's
    EXPECT_NEAR(gap[1].x, 1500 - 480 * 92.0 / 95, 0.05);
}

}  // namespace

namespace {

// Faces from two lenses against the same placing done exactly at every
// pixel: within two levels, for small faces (placed at every pixel) and a
// large one (placed linearly along runs), whose sides are no multiple of
// the runs, and nothing written past a row's end.
TEST(FisheyeFaceMapper, RowsAreThoseOfAnExactPlacingAndEndWhereTheFaceDoes) {
    const uint32_t w = 400, h = 200;
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &bgra[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(128 + 100 * std::sin(x * 0.05));
            p[1] = uint8_t(128 + 100 * std::cos(y * 0.07));
            p[2] = uint8_t(128 + 100 * std::sin((x + 2 * y) * 0.03));
            p[3] = 255;
        }
    const PixelView picture{bgra.data(), w, h, size_t(w) * 4};
    const FisheyeLens ahead{299.5, 99.5, 100, 200}, behind{99.5, 99.5, 100, 200, 1, -2, 3};
    const DualFisheye lenses(ahead, behind);
    for (const uint32_t side : {37u, 64u, 1030u}) {
        SCOPED_TRACE(side);
        const FisheyeFaceMapper mapper(picture, ahead, behind, side);
        std::vector<uint8_t> row(size_t(side + 4) * 4, 0xAB);
        int worst = 0;
        for (int face = 0; face < 6; ++face) {
            const FaceFrame frame = FrameOf(face);
            for (uint32_t y = 0; y < side; ++y) {
                mapper.Row(face, y, row.data());
                for (size_t i = size_t(side) * 4; i < row.size(); ++i) ASSERT_EQ(row[i], 0xAB) << "past the row's end";
                for (uint32_t x = 0; x < side; ++x) {
                    const float s = (x + 0.5f) / side, t = (y + 0.5f) / side;
                    float d[3];
                    for (int i = 0; i < 3; ++i) d[i] = frame.origin[i] + s * frame.alongS[i] + t * frame.alongT[i];
                    const std::array<LensPosition, 2> at = lenses.Place(d);
                    float expected[3] = {0, 0, 0};
                    for (const LensPosition& p : at) {
                        if (p.weight <= 0) continue;
                        uint8_t sample[4];
                        SampleBilinear<false>(picture, std::clamp(p.x, 0.0f, float(w - 1)),
                                              std::clamp(p.y, 0.0f, float(h - 1)), sample);
                        for (int c = 0; c < 3; ++c) expected[c] += p.weight * sample[c];
                    }
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(int(row[size_t(x) * 4 + c]) - int(std::lround(expected[c]))));
                }
            }
        }
        EXPECT_LE(worst, 2);
    }
}

}  // namespace
