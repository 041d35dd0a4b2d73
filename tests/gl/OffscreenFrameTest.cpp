// A frame drawn off screen, as the window saves and copies its view: the very
// picture orvalen-render writes of the same view at the same size, whether
// smaller or larger than the window, flat or wide; the window's framebuffer
// and viewport as they were; a size the GL cannot draw refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "DocumentFrameTest.h"
#include "platform/image/Image.h"
#include "support/TempDir.h"
#include "view/OffscreenFrame.h"

namespace {

using orv::panorama::Projection;
using orv::view::FrameCamera;

// The window is 320 x 240. The cases draw off screen both smaller (256 x 256) and larger (1000 x
// 600) than that.
constexpr int kW = 320, kH = 240;
class OffscreenFrame : public orv::test::DocumentFrameTest<kW, kH> {};

// std::to_string prints six decimals, so 35 becomes "35.000000" on the renderer's command line.
std::string Number(double v) { return std::to_string(v); }

TEST_F(OffscreenFrame, IsTheRenderersPictureOfTheSameView) {
    const std::string sample = std::string(ORV_SOURCE_DIR) + "/sample/sample.orvp";
    // Loaded as the window loads it.
    doc.LoadPanorama(sample);
    // LoadPanorama followed by FinishLoad is how the window loads, so the faces are in place
    // before the scene is drawn.
    doc.FinishLoad();
    ASSERT_NE(doc.GetScene().CubeList(), 0u);
    orv::test::TempDir dir;
    struct Case {
        FrameCamera camera;
        int width, height;
    };
    const Case cases[] = {
        {{20, 10, 35, Projection::Rectilinear}, 300, 200},
        {{200, -30, 50, Projection::Automatic}, 1000, 600},
        {{75, 20, 100, Projection::Stereographic}, 400, 300},
        {{10, 90, 120, Projection::LittlePlanet}, 256, 256},
    };
    // One WideViewProgram is shared by all cases and released at the end while the context is
    // still current.
    orv::view::WideViewProgram wide;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(orv::panorama::ProjectionName(c.camera.projection)) + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        orv::memory::PixelBuffer rgb;
        // rgb receives width x height tightly packed RGB pixels. They are compared row for row
        // with the PNG, top row first.
        ASSERT_TRUE(orv::view::DrawOffscreenFrame(doc.GetScene(), c.camera, c.width, c.height, &wide, &rgb));
        // The renderer's pitch looks up when positive; the camera's down.
        const std::string out = dir / "rendered.png";
        // XDG_CONFIG_HOME points into the temporary directory, so the renderer reads its
        // configuration from there. The pitch is negated because the two sign conventions differ.
        const std::string command = ORV_RENDER_ENV " XDG_CONFIG_HOME='" + dir.Path().string() + "/config' '" ORV_RENDER "' --size " +
                                    std::to_string(c.width) + "x" + std::to_string(c.height) + " --yaw " +
                                    Number(c.camera.yaw) + " --pitch " + Number(-c.camera.pitch) + " --half-fov " +
                                    Number(c.camera.halfFov) + " --projection " +
                                    std::string(orv::panorama::ProjectionName(c.camera.projection)) + " '" + sample +
                                    "' -o '" + out + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, so success means the renderer exited normally with
        // code 0.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        auto rendered = orv::image::Image::FromFile(out);
        ASSERT_EQ(rendered->LastStatus(), orv::image::Status::Ok);
        ASSERT_EQ(rendered->Width(), uint32_t(c.width));
        ASSERT_EQ(rendered->Height(), uint32_t(c.height));
        orv::image::LockedBits bits;
        ASSERT_EQ(rendered->LockBits({0, 0, c.width, c.height}, &bits), orv::image::Status::Ok);
        int differing = 0, largest = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The renderer's pixels are BGRA with the image's stride; ours are RGB with no
                // padding. mine[0] is therefore compared with theirs[2].
                const uint8_t* theirs = bits.scan0 + size_t(y) * size_t(bits.stride) + size_t(x) * 4;  // BGRA
                const uint8_t* mine = rgb.get() + (size_t(y) * size_t(c.width) + size_t(x)) * 3;
                differing += mine[0] != theirs[2] || mine[1] != theirs[1] || mine[2] != theirs[0];
                // largest only feeds the failure message; any differing pixel fails the test.
                largest = std::max({largest, std::abs(mine[0] - theirs[2]), std::abs(mine[1] - theirs[1]),
                                    std::abs(mine[2] - theirs[0])});
            }
        }
        EXPECT_EQ(differing, 0) << "pixels unlike the renderer's, by up to " << largest;
        rendered->UnlockBits(bits);
    }
    wide.Release();
}

TEST_F(OffscreenFrame, LeavesTheWindowsFramebufferAndRefusesWhatTheGlCannotDraw) {
    doc.LoadPanorama(std::string(ORV_SOURCE_DIR) + "/sample/sample.orvp");
    doc.FinishLoad();
    // An odd viewport is set first so the test can see that drawing off screen restores it.
    glViewport(3, 4, 100, 50);
    orv::memory::PixelBuffer rgb;
    // Passing nullptr for the wide-view program is accepted for this rectilinear 64 x 48 frame.
    ASSERT_TRUE(orv::view::DrawOffscreenFrame(doc.GetScene(), {0, 0, 40}, 64, 48, nullptr, &rgb));
    GLint viewport[4] = {}, bound = -1;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[2], 100);
    // Binding 0 is the window's default framebuffer, bound again after the off-screen draw.
    EXPECT_EQ(bound, 0);
    const int largest = orv::view::LargestOffscreenSide();
    EXPECT_GE(largest, 8192);
    // Zero, negative, and one past the largest side in either dimension must each be refused with
    // false.
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{largest + 1, 10}, std::pair{10, largest + 1}}) {
        EXPECT_FALSE(orv::view::DrawOffscreenFrame(doc.GetScene(), {0, 0, 40}, w, h, nullptr, &rgb)) << w << "x" << h;
    }
}

}  // namespace
