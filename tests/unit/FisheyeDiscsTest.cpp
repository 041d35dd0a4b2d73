// Two fisheye pictures told from the picture alone: drawn here with known
// centres and radii, a textured inside and a noisy black surround, and
// found again, as are the discs of ffmpeg's fisheye views in a JPEG; and the
// pictures that are not two discs, the equirectangular photos among them,
// refused with why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "panorama/camera/FisheyeDiscs.h"
#include "platform/image/Image.h"

using namespace orv::panorama;

namespace {

struct Disc {
    double x, y, r;
};

struct Picture {
    uint32_t width, height;
    std::vector<uint8_t> bgra;
    PixelView View() const { return {bgra.data(), width, height, size_t(width) * 4}; }
};

// A scene inside each disc (stripes and a gradient, never darker than 50),
// noise up to `noise` outside; `litOutside` lights everything (a picture of
// the sky and the ground, not of lenses). `darkEdge` darkens the outer fifth
// of each disc over a sixth of its rim, as a dark part of a scene does.
Picture Draw(uint32_t width, uint32_t height, const std::vector<Disc>& discs, int noise = 20, bool litOutside = false,
             bool darkEdge = false) {
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    std::mt19937 random(7);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            bool inside = litOutside;
            bool dark = false;
            for (const Disc& d : discs) {
                const double r = std::hypot(x + 0.5 - d.x, y + 0.5 - d.y);
                inside |= r <= d.r;
                const double angle = std::atan2(y + 0.5 - d.y, x + 0.5 - d.x);
                dark |= darkEdge && r <= d.r && r > 0.8 * d.r && angle > 0.5 && angle < 0.5 + M_PI / 3;
            }
            uint8_t* px = &p.bgra[(size_t(y) * width + x) * 4];
            const int scene = dark ? 16 : 50 + int(100 + 60 * std::sin(x * 0.05) + 40 * std::cos(y * 0.031)) % 170;
            const int v = inside ? scene : int(random() % uint32_t(noise + 1));
            px[0] = uint8_t(v), px[1] = uint8_t(std::min(255, v + 10)), px[2] = uint8_t(v), px[3] = 255;
        }
    return p;
}

void ExpectFound(const FoundDisc& found, const Disc& drawn, const char* what) {
    // Within a third of a pixel: the edge found on a reduced copy is made
    // exact on the picture itself.
    const double allowed = 0.33;
    EXPECT_NEAR(found.centreX, drawn.x, allowed) << what;
    EXPECT_NEAR(found.centreY, drawn.y, allowed) << what;
    EXPECT_NEAR(found.radius, drawn.r, allowed) << what;
}

TEST(FisheyeDiscs, TwoDiscsSideBySideOrStackedAreFoundWhereTheyWereDrawn) {
    {
        const Disc left{497, 503, 480}, right{1504, 498, 474};
        const DualFisheyeLook look = LookForDualFisheye(Draw(2000, 1000, {left, right}).View());
        ASSERT_EQ(look.layout, LensLayout::SideBySide) << look.why;
        ExpectFound(look.discs[0], left, "left");
        ExpectFound(look.discs[1], right, "right");
    }
    {
        // Small, and one above the other.
        const Disc upper{160, 161, 150}, lower{159.5, 480, 151};
        const DualFisheyeLook look = LookForDualFisheye(Draw(320, 640, {upper, lower}).View());
        ASSERT_EQ(look.layout, LensLayout::Stacked) << look.why;
        ExpectFound(look.discs[0], upper, "upper");
        ExpectFound(look.discs[1], lower, "lower");
    }
    {
        // Discs larger than their squares, cut at the sides: the diagonals
        // still find their edges.
        const Disc left{300, 300, 340}, right{900, 300, 338};
        const DualFisheyeLook look = LookForDualFisheye(Draw(1200, 600, {left, right}).View());
        ASSERT_EQ(look.layout, LensLayout::SideBySide) << look.why;
        ExpectFound(look.discs[0], left, "left, cut");
        ExpectFound(look.discs[1], right, "right, cut");
    }
    {
        // A dark part of the scene at the rim: the rays through it find the
        // edge further in, and the fit leaves them out.
        const Disc left{512, 512, 500}, right{1536, 512, 500};
        const DualFisheyeLook look = LookForDualFisheye(Draw(2048, 1024, {left, right}, 8, false, true).View());
        ASSERT_EQ(look.layout, LensLayout::SideBySide) << look.why;
        ExpectFound(look.discs[0], left, "left, dark at its rim");
        ExpectFound(look.discs[1], right, "right, dark at its rim");
    }
    {
        // Discs that touch the picture's edges, in a small picture: the
        // edge is looked for right up to the picture's border (a reduced
        // decode for a thumbnail read beyond it).
        const Disc left{128, 128, 128}, right{384, 128, 128};
        const DualFisheyeLook look = LookForDualFisheye(Draw(512, 256, {left, right}).View());
        ASSERT_EQ(look.layout, LensLayout::SideBySide) << look.why;
        EXPECT_NEAR(look.discs[0].radius, 128, 1.0);
        EXPECT_NEAR(look.discs[1].centreX, 384, 1.0);
    }
}

TEST(FisheyeDiscs, PicturesThatAreNotTwoDiscsAreRefusedWithWhy) {
    struct Case {
        const char* name;
        Picture picture;
        const char* says;
    };
    const Case cases[] = {
        {"an equirectangular picture", Draw(1000, 500, {}, 20, true), "corners of its halves are not dark"},
        {"a night without discs", Draw(1000, 500, {}, 20), "not lit inside a dark border"},
        {"a 3:2 picture", Draw(900, 600, {{225, 300, 200}, {675, 300, 200}}), "not twice as wide"},
        {"discs of different sizes", Draw(1000, 500, {{250, 250, 240}, {750, 250, 190}}), "differ in size"},
        {"one disc", Draw(1000, 500, {{250, 250, 240}}), "not lit inside a dark border"},
        {"squares, not discs", Draw(1000, 500, {}, 20), ""},
        {"too small", Draw(20, 10, {{5, 5, 4}, {15, 5, 4}}), "too small"},
    };
    for (const Case& c : cases) {
        Picture picture = c.picture;
        if (std::string(c.name) == "squares, not discs") {
            // Two lit squares inside a dark frame: dark corners, no round edge.
            for (uint32_t y = 60; y < 440; ++y)
                for (uint32_t x = 0; x < 1000; ++x)
                    if ((x % 500) >= 60 && (x % 500) < 440) picture.bgra[(size_t(y) * 1000 + x) * 4 + 1] = 200;
        }
        const DualFisheyeLook look = LookForDualFisheye(picture.View());
        EXPECT_EQ(look.layout, LensLayout::None) << c.name;
        EXPECT_FALSE(look.why.empty()) << c.name;
        EXPECT_NE(look.why.find(c.says), std::string::npos) << c.name << ": " << look.why;
    }
}

TEST(FisheyeDiscs, FfmpegsFisheyeViewsAreFoundAndEquirectangularPhotosAreNot) {
    auto decoded = orv::image::Image::FromFile(std::string(ORV_FIXTURE_DIR) + "/cameras/dual_fisheye.jpg");
    ASSERT_EQ(decoded->LastStatus(), orv::image::Status::Ok) << decoded->LastMessage();
    const uint32_t width = decoded->Width(), height = decoded->Height();
    orv::memory::PixelBuffer pixels = decoded->TakePixels();
    const PixelView view{pixels.get(), width, height, size_t(width) * 4};
    const DualFisheyeLook look = LookForDualFisheye(view);
    ASSERT_EQ(look.layout, LensLayout::SideBySide) << look.why;
    // make_camera_fixtures.py lights a disc of radius 190 in each 400-pixel square.
    ExpectFound(look.discs[0], {200, 200, 190}, "left");
    ExpectFound(look.discs[1], {600, 200, 190}, "right");

    for (const char* name : {"levelled.jpg", "plain.jpg", "wide_equirectangular.jpg"}) {
        auto photo = orv::image::Image::FromFile(std::string(ORV_FIXTURE_DIR) + "/photos/" + name);
        ASSERT_EQ(photo->LastStatus(), orv::image::Status::Ok) << name;
        const uint32_t w = photo->Width(), h = photo->Height();
        orv::memory::PixelBuffer bgra = photo->TakePixels();
        const PixelView v{bgra.get(), w, h, size_t(w) * 4};
        EXPECT_EQ(LookForDualFisheye(v).layout, LensLayout::None) << name;
    }
}

}  // namespace
