// Where a 360° video's pictures lie, from its metadata and size: the eye of
// a stereo pair, the equirectangular bounds, the cube map's padding, and
// the refusals of what cannot be shown or cannot be true.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "panorama/video/VideoPlacement.h"

using namespace orv::panorama;
using orv::video::SphericalFacts;
using orv::video::SphericalProjection;
using orv::video::StereoLayout;

namespace {

SphericalFacts Facts(SphericalProjection projection, StereoLayout stereo = StereoLayout::Mono, bool swapped = false) {
    SphericalFacts f;
    f.projection = projection;
    f.stereo = stereo;
    f.eyesSwapped = swapped;
    return f;
}

// The picture's direction that shows the world's direction w.
std::array<double, 3> InPicture(const VideoPlacement& p, const std::array<double, 3>& w) {
    double m[9];
    WorldToPicture(p, m);
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r) out[size_t(r)] = m[r * 3] * w[0] + m[r * 3 + 1] * w[1] + m[r * 3 + 2] * w[2];
    return out;
}

}  // namespace

TEST(VideoPlacement, TheEyeShown) {
    struct Case {
        const char* what;
        SphericalFacts facts;
        uint32_t width, height;
        uint32_t x, y, w, h;
    };
    const Case cases[] = {
        {"mono, no metadata, 2:1", Facts(SphericalProjection::None), 3840, 1920, 0, 0, 3840, 1920},
        {"a pixel off 2:1", Facts(SphericalProjection::None), 3841, 1920, 0, 0, 3841, 1920},
        {"top-bottom: the left eye above", Facts(SphericalProjection::Equirect, StereoLayout::TopBottom), 4096, 4096,
         0, 0, 4096, 2048},
        {"top-bottom, swapped: the left eye below",
         Facts(SphericalProjection::Equirect, StereoLayout::TopBottom, true), 4096, 4096, 0, 2048, 4096, 2048},
        {"left-right", Facts(SphericalProjection::Equirect, StereoLayout::LeftRight), 4096, 1024, 0, 0, 2048, 1024},
        {"right-left", Facts(SphericalProjection::Equirect, StereoLayout::LeftRight, true), 4096, 1024, 2048, 0, 2048,
         1024},
        {"top-bottom without metadata's projection, each eye 2:1",
         Facts(SphericalProjection::None, StereoLayout::TopBottom), 2048, 2048, 0, 0, 2048, 1024},
    };
    for (const Case& c : cases) {
        const VideoPlacement p = PlaceVideo(c.facts, c.width, c.height);
        ASSERT_TRUE(p.ok) << c.what << ": " << p.whyNot;
        EXPECT_EQ(p.eyeX, c.x) << c.what;
        EXPECT_EQ(p.eyeY, c.y) << c.what;
        EXPECT_EQ(p.eyeWidth, c.w) << c.what;
        EXPECT_EQ(p.eyeHeight, c.h) << c.what;
    }
}

TEST(VideoPlacement, BoundsAndPadding) {
    SphericalFacts cut = Facts(SphericalProjection::Equirect);
    cut.boundLeft = cut.boundRight = 0x40000000;  // a quarter each
    cut.boundTop = 0x20000000;                    // an eighth
    const VideoPlacement p = PlaceVideo(cut, 2048, 1536);
    ASSERT_TRUE(p.ok) << p.whyNot;
    EXPECT_EQ(p.mapping, VideoMapping::Equirect);
    EXPECT_DOUBLE_EQ(p.left, 0.25);
    EXPECT_DOUBLE_EQ(p.width, 0.5);
    EXPECT_DOUBLE_EQ(p.top, 0.125);
    EXPECT_DOUBLE_EQ(p.height, 0.875);

    SphericalFacts cube = Facts(SphericalProjection::Cube);
    cube.cubePadding = 8;
    const VideoPlacement c = PlaceVideo(cube, 3072, 2048);
    ASSERT_TRUE(c.ok) << c.whyNot;
    EXPECT_EQ(c.mapping, VideoMapping::EquiAngularCube);
    EXPECT_EQ(c.padding, 8u);
}

TEST(VideoPlacement, Refusals) {
    SphericalFacts wholeCut = Facts(SphericalProjection::Equirect);
    wholeCut.boundLeft = 0x80000000;
    wholeCut.boundRight = 0x80000000;
    SphericalFacts tallCut = Facts(SphericalProjection::Equirect);
    tallCut.boundTop = 0xFFFFFFFF;
    tallCut.boundBottom = 1;
    SphericalFacts fatPadding = Facts(SphericalProjection::Cube);
    fatPadding.cubePadding = 256;  // half a 512-pixel face
    SphericalFacts noPose = Facts(SphericalProjection::Equirect);
    noPose.yaw = NAN;
    struct Case {
        const char* what;
        SphericalFacts facts;
        uint32_t width, height;
        const char* reason;
    };
    const Case cases[] = {
        {"no picture", Facts(SphericalProjection::None), 0, 0, "no picture"},
        {"16:9 without metadata", Facts(SphericalProjection::None), 1920, 1080, "not twice as wide as high"},
        {"a mesh", Facts(SphericalProjection::Other), 2048, 1024, "not one the program can show"},
        {"an unknown stereo layout", Facts(SphericalProjection::Equirect, StereoLayout::Other), 2048, 1024,
         "stereo layout"},
        {"top-bottom of an odd height", Facts(SphericalProjection::Equirect, StereoLayout::TopBottom), 2048, 1025,
         "does not split into two eyes"},
        {"left-right of an odd width", Facts(SphericalProjection::Equirect, StereoLayout::LeftRight), 2049, 1024,
         "does not split into two eyes"},
        {"bounds that cut away the whole width", wholeCut, 2048, 1024, "cut away the whole sphere"},
        {"bounds that cut away the whole height", tallCut, 2048, 1024, "cut away the whole sphere"},
        {"padding that leaves no face", fatPadding, 1536, 1024, "cannot hold faces"},
        {"a pose that is no number", noPose, 2048, 1024, "not a number"},
    };
    for (const Case& c : cases) {
        const VideoPlacement p = PlaceVideo(c.facts, c.width, c.height);
        EXPECT_FALSE(p.ok) << c.what;
        EXPECT_NE(p.whyNot.find(c.reason), std::string::npos) << c.what << ": " << p.whyNot;
    }
}

TEST(VideoPlacement, ThePoseUndone) {
    // A pose turns the picture into the world; WorldToPicture turns back.
    // Yaw 90 (counter-clockwise seen from above): the picture's forward
    // (0, 0, -1) lies to the world's left (-1, 0, 0), so the world's left is
    // what the picture shows ahead.
    // Pitch 30: the picture's forward lies 30 degrees up in the world.
    // Roll 90, clockwise about the forward axis (counter-clockwise about
    // the backward one, as the eye looking forward sees it turn): the
    // picture's up lies to the world's left.
    struct Case {
        double yaw, pitch, roll;
        std::array<double, 3> world, picture;
    };
    const Case cases[] = {
        {90, 0, 0, {-1, 0, 0}, {0, 0, -1}},
        {0, 30, 0, {0, std::sin(M_PI / 6), -std::cos(M_PI / 6)}, {0, 0, -1}},
        {0, 0, 90, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        VideoPlacement p;
        p.yaw = c.yaw;
        p.pitch = c.pitch;
        p.roll = c.roll;
        const std::array<double, 3> got = InPicture(p, c.world);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.picture[i], 1e-12) << c.yaw << " " << c.pitch << " " << c.roll;
    }

    // Any pose is a rotation: its matrix's rows are orthonormal.
    VideoPlacement p;
    double m[9];
    p.yaw = 37;
    p.pitch = -61;
    p.roll = 123;
    WorldToPicture(p, m);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const double dot = m[a * 3] * m[b * 3] + m[a * 3 + 1] * m[b * 3 + 1] + m[a * 3 + 2] * m[b * 3 + 2];
            EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-12);
        }
}
