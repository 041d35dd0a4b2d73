// Frame drawing on real Mesa, read back: faces upright and unmirrored, the
// top and bottom faces, the seam between the fourth and the first face, yaw
// wrapping and pitch limits, the overlay's place, size and blending, and a
// cleared frame when there is no cube.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "document/CMOrvalenDoc.h"
#include "platform/process/MachineLimits.h"
#include "scene/SceneLists.h"
#include "support/GlContext.h"
#include "support/RecordingMessages.h"
#include "support/TestPictures.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"

using namespace orv::view;

using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

namespace {

constexpr int kW = 800, kH = 600;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }

// The face colours of the orientation fixture.
constexpr Rgb kFace[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};

class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orv::test::EnsureGlContext(kW, kH));
        doc.SetUserMessages(&messages);
        registry.SetDwordSetting("EnableMipmaps", 0);  // crisp quadrant edges at grazing angles
    }
    void TearDown() override {
        // A failed look at the frame leaves the frame to look at.
        if (HasFailure() && !pixels.empty()) {
            std::printf("the last frame drawn: %s\n", orv::test::SaveGlFrame(pixels, kW, kH).c_str());
        }
        doc.ReleaseScene();
        ASSERT_TRUE(messages.shown.empty());
    }
    void Draw(const FrameCamera& camera) {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawFrame(doc.GetScene(), camera, kW, kH);
        glFinish();
        pixels.resize(kW * kH * 4);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // x right, y down from the top edge, as on screen.
    Rgb At(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(kH - 1 - y) * kW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    void LoadOrientation() { doc.LoadStripFile(std::string(ORV_FIXTURE_DIR) + "/containers/orientation.orvp"); }

    orv::test::TestRegistry registry;
    orv::test::RecordingMessages messages;
    CMOrvalenDoc doc{registry.Settings(), orv::process::ReadMachineLimits()};
    std::vector<uint8_t> pixels;
};

}  // namespace

TEST_F(Frame, EachFaceIsSeenUprightAndUnmirrored) {
    LoadOrientation();
    // Yaw 0 looks at the fourth face (-z); each further 90 degrees of yaw
    // turns to the face on the right: the first, second and third.
    const int faceAtYaw[] = {3, 0, 1, 2};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k * 90);
        Draw({k * 90.0, 0, 30});
        const Rgb colour = kFace[faceAtYaw[k]];
        EXPECT_EQ(At(10, 10), kWhite) << "top-left quadrant at the top left";
        EXPECT_EQ(At(kW - 10, kH - 10), kBlack) << "bottom-right quadrant at the bottom right";
        EXPECT_EQ(At(kW - 10, 10), colour) << "not mirrored";
        EXPECT_EQ(At(10, kH - 10), colour) << "not upside down";
    }
}

TEST_F(Frame, TopAndBottomFacesAtThePitchLimits) {
    LoadOrientation();
    // Looking up, the top edge of the window sees the zenith: right of it
    // and a little below lies the top face's bottom-left quadrant (its
    // colour), left of it the top-left one (white).
    Draw({0, -60, 30});
    EXPECT_EQ(At(kW / 2 + 200, 80), kFace[4]);
    EXPECT_EQ(At(kW / 2 - 200, 80), kWhite);
    // Looking down, the bottom edge sees the nadir, and the bottom face is
    // seen from above with its top edge toward the first face (+x, right).
    Draw({0, 60, 30});
    EXPECT_EQ(At(kW / 2 - 200, kH - 80), kFace[5]);
    EXPECT_EQ(At(kW / 2 + 200, kH - 80), kWhite);
}

TEST_F(Frame, SeamBetweenTheFourthAndTheFirstFace) {
    LoadOrientation();
    Draw({45, 0, 30});
    // Above the horizon the fourth face shows its right quadrant (its
    // colour) and the first face its left one (white). The faces are one
    // cube map, filtered across its edges: from one to the other the colour
    // ramps over a texel's width (about eight pixels here), as between any
    // two texels, with no step and no other colour between.
    const int y = kH / 2 - 40;
    EXPECT_EQ(At(kW / 2 - 40, y), kFace[3]);
    EXPECT_EQ(At(kW / 2 + 40, y), kWhite);
    int blue = 0;
    for (int x = 0; x < kW; ++x) {
        const Rgb c = At(x, y);
        ASSERT_TRUE(c.r == 255 && c.g == 255) << x << ": " << c;
        ASSERT_GE(c.b, blue) << x << ": the ramp turns back";
        ASSERT_LE(c.b - blue, 64) << x << ": a step";
        blue = c.b;
        if (x < kW / 2 - 40) {
            ASSERT_EQ(c, kFace[3]) << x;
        }
        if (x > kW / 2 + 40) {
            ASSERT_EQ(c, kWhite) << x;
        }
    }
}

TEST_F(Frame, YawWrapsAndPitchIsLimited) {
    LoadOrientation();
    struct Case {
        FrameCamera drawn, same;
    };
    const Case cases[] = {
        {{725, 0, 30}, {5, 0, 30}},   {{-30, 0, 30}, {330, 0, 30}}, {{360, 0, 30}, {0, 0, 30}},
        {{10, 95, 30}, {10, 90, 30}}, {{10, -120, 30}, {10, -90, 30}},
    };
    for (const Case& c : cases) {
        Draw(c.drawn);
        const auto first = pixels;
        Draw(c.same);
        EXPECT_TRUE(first == pixels) << c.drawn.yaw << " / " << c.drawn.pitch;
    }
    EXPECT_EQ(DrawnYaw(725), 5);
    EXPECT_EQ(DrawnYaw(-30), 330);
    EXPECT_EQ(DrawnYaw(360), 360);
    EXPECT_EQ(DrawnYaw(720), 360);
    EXPECT_EQ(DrawnYaw(1e300), DrawnYaw(1e300)) << "a huge yaw takes one step, not forever";
    EXPECT_EQ(DrawnYaw(NAN), 0);
    EXPECT_EQ(DrawnPitch(75), 75);
    EXPECT_EQ(DrawnPitch(-90), -90);
    EXPECT_EQ(DrawnPitch(95), 90);
    EXPECT_EQ(DrawnPitch(NAN), 0);
}

// Straight up, the zenith is the frame's centre, where the top face's four
// quadrants meet; a turn of the yaw there turns the picture about the
// centre, a quarter turn by one quadrant, never mirrored. The same holds in
// a wide projection and looking straight down.
TEST_F(Frame, LooksStraightUpAndDownAndTurnsThere) {
    LoadOrientation();
    struct Case {
        double pitch, halfFov;
        Projection projection;
        Rgb face;
    } cases[] = {
        {-90, 30, Projection::Automatic, kFace[4]},
        {90, 30, Projection::Rectilinear, kFace[5]},
        {-90, 120, Projection::Stereographic, kFace[4]},
        {90, 130, Projection::LittlePlanet, kFace[5]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + " " + std::string(ProjectionName(c.projection)));
        // Points around the centre, clockwise from the top left.
        const int d = c.halfFov > 90 ? 12 : 60;
        const int around[4][2] = {{-d, -d}, {d, -d}, {d, d}, {-d, d}};
        std::vector<Rgb> quadrants[2];
        for (int turn = 0; turn < 2; ++turn) {
            Draw({turn * 90.0 + 10, c.pitch, c.halfFov, c.projection});
            for (const auto& a : around) quadrants[turn].push_back(At(kW / 2 + a[0], kH / 2 + a[1]));
        }
        std::vector<Rgb> sorted = quadrants[0];
        const auto byValue = [](const Rgb& a, const Rgb& b) {
            return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
        };
        std::sort(sorted.begin(), sorted.end(), byValue);
        std::vector<Rgb> expected = {kWhite, kBlack, c.face, c.face};
        std::sort(expected.begin(), expected.end(), byValue);
        EXPECT_EQ(sorted, expected) << "the four quadrants meet at the centre";
        // White and black lie opposite; a quarter turn moves each by one place.
        const auto at = [&](int turn, Rgb colour) {
            return int(std::find(quadrants[turn].begin(), quadrants[turn].end(), colour) - quadrants[turn].begin());
        };
        EXPECT_EQ((at(0, kWhite) + 2) % 4, at(0, kBlack));
        const int moved = (at(1, kWhite) - at(0, kWhite) + 4) % 4;
        EXPECT_TRUE(moved == 1 || moved == 3) << "moved by " << moved;
        EXPECT_EQ((at(1, kWhite) + 2) % 4, at(1, kBlack)) << "not mirrored";
    }
}

// Beyond a fisheye's disc lies the background, whatever the buffer held.
TEST_F(Frame, BeyondTheFisheyeDiscIsTheBackground) {
    LoadOrientation();
    for (Projection projection : {Projection::EquisolidFisheye, Projection::EquidistantFisheye}) {
        glViewport(0, 0, kW, kH);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawFrame(doc.GetScene(), {0, 0, 180, projection}, kW, kH);
        glFinish();
        pixels.resize(kW * kH * 4);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (const auto& corner : {std::pair{2, 2}, {kW - 3, 2}, {2, kH - 3}, {kW - 3, kH - 3}, {kW / 2 - kH / 2 - 5, kH / 2}}) {
            EXPECT_EQ(At(corner.first, corner.second), kBlack) << corner.first << "," << corner.second;
        }
        // Inside the disc the whole sphere, whose faces are black a quarter.
        int inside = 0, coloured = 0;
        for (int y = 0; y < kH; y += 4) {
            for (int x = 0; x < kW; x += 4) {
                if (std::hypot(x + 0.5 - kW / 2.0, y + 0.5 - kH / 2.0) > kH / 2.0 - 2) continue;
                ++inside;
                coloured += !(At(x, y) == kBlack);
            }
        }
        EXPECT_GT(coloured, inside * 6 / 10) << "of " << inside;
    }
}

TEST_F(Frame, OverlayPlacementNumbers) {
    doc.GetScene().Overlay().placement.size = 100;
    doc.GetScene().Overlay().imageWidth = 400;
    doc.GetScene().Overlay().imageHeight = 200;
    doc.GetScene().Overlay().placement.posX = 10;
    doc.GetScene().Overlay().placement.anchor = 1;
    OverlayPlacement p = PlaceOverlay(doc.GetScene().Overlay(), kW, kH);
    EXPECT_NEAR(p.width, 438.178, 0.001);
    EXPECT_NEAR(p.height, 219.089, 0.001);
    EXPECT_NEAR(p.centerX, 240.998, 0.001);
    EXPECT_NEAR(p.centerY, 131.453, 0.001);
    EXPECT_NEAR(p.translateX, -0.39751, 0.00001);
    EXPECT_NEAR(p.translateY, 0.56182, 0.00001);
    EXPECT_NEAR(p.scaleX, 0.547723, 0.000001);
    EXPECT_NEAR(p.scaleY, 0.365148, 0.000001);
    doc.GetScene().Overlay().placement.anchor = 4;
    p = PlaceOverlay(doc.GetScene().Overlay(), kW, kH);
    EXPECT_NEAR(p.centerX, 559.002, 0.001);
    EXPECT_NEAR(p.centerY, 468.547, 0.001);
    EXPECT_NEAR(p.translateX, 0.39751, 0.00001);
    EXPECT_NEAR(p.translateY, -0.56182, 0.00001);
    doc.GetScene().Overlay().placement.anchor = 0;
    doc.GetScene().Overlay().placement.posY = 50;
    p = PlaceOverlay(doc.GetScene().Overlay(), kW, kH);
    EXPECT_NEAR(p.centerX, 255.271, 0.001);
    EXPECT_NEAR(p.centerY, 300.0, 0.001);
    EXPECT_NEAR(p.translateX, -0.361822, 0.000001);
    EXPECT_NEAR(p.translateY, 0, 1e-12);
    doc.GetScene().Overlay().placement.anchor = 7;  // any other value is placed by percent
    EXPECT_NEAR(PlaceOverlay(doc.GetScene().Overlay(), kW, kH).centerX, 255.271, 0.001);
}

TEST_F(Frame, OverlayCoversItsPixelsAtEachAnchorAndBlends) {
    // An opaque white 400 x 200 overlay over a document without a cube.
    std::vector<uint8_t> white(400 * 200 * 4, 255);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    doc.GetScene().Overlay().texture = NewBoundTexture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 400, 200, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, white.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    doc.GetScene().SetHasOverlay(true);
    doc.GetScene().Overlay().placement.size = 100;
    doc.GetScene().Overlay().imageWidth = 400;
    doc.GetScene().Overlay().imageHeight = 200;
    doc.GetScene().Overlay().placement.posX = 10;
    doc.GetScene().Overlay().placement.posY = 50;

    for (int anchor = 0; anchor <= 4; ++anchor) {
        SCOPED_TRACE(anchor);
        doc.GetScene().Overlay().placement.anchor = anchor;
        doc.GetScene().Overlay().list = CompileOverlayList(doc.GetScene().Overlay().texture.Id(), 1.0);
        Draw({});
        int left = kW, right = -1, top = kH, bottom = -1;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (At(x, y).r > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        const OverlayPlacement p = PlaceOverlay(doc.GetScene().Overlay(), kW, kH);
        EXPECT_NEAR(right - left + 1, p.width, 1.5);
        EXPECT_NEAR(bottom - top + 1, p.height, 1.5);
        EXPECT_NEAR((left + right + 1) / 2.0, p.centerX, 1.0);
        EXPECT_NEAR((top + bottom + 1) / 2.0, p.centerY, 1.0);
    }
    // Half opacity: white over black gives half grey.
    doc.GetScene().Overlay().list = CompileOverlayList(doc.GetScene().Overlay().texture.Id(), 0.5);
    Draw({});
    const OverlayPlacement p = PlaceOverlay(doc.GetScene().Overlay(), kW, kH);
    EXPECT_NEAR(At(int(p.centerX), int(p.centerY)).r, 128, 1);
}

TEST_F(Frame, WithoutACubeTheOldFrameIsCleared) {
    // An earlier panorama in the buffer, then a failed open releases the scene.
    LoadOrientation();
    Draw({});
    ASSERT_EQ(At(kW - 10, 10), kFace[3]);
    doc.ReleaseScene();
    ASSERT_EQ(doc.GetScene().CubeList(), 0u);
    DrawFrame(doc.GetScene(), {}, kW, kH);
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (size_t i = 0; i < px.size(); i += 4) ASSERT_EQ(px[i] + px[i + 1] + px[i + 2], 0) << "pixel " << i / 4;
}

TEST_F(Frame, EmptyWindowDrawsNothing) {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    LoadOrientation();
    DrawFrame(doc.GetScene(), {}, 0, kH);
    DrawFrame(doc.GetScene(), {}, kW, 0);
    std::vector<uint8_t> px(4);
    glReadPixels(kW / 2, kH / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(px[2], 255) << "the cleared blue is untouched";
}
