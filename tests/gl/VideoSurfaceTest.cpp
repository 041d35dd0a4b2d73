// A video's picture on the GL side, of which only the part a frame samples
// goes up: each frame drawn is the very frame drawn from the whole picture,
// for a picture just shown over an earlier one, for a view that turns while
// the same picture stays (a paused video dragged), and for a view that
// takes the whole picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "panorama/video/OpenVideo.h"
#include "scene/Scene.h"
#include "support/GlContext.h"
#include "view/OffscreenFrame.h"

using orv::panorama::Projection;
using orv::view::FrameCamera;

namespace {

constexpr int kW = 200, kH = 150;

std::string Drawn(const orv::scene::Scene& scene, const FrameCamera& camera) {
    orv::memory::PixelBuffer rgb;
    if (!orv::view::DrawOffscreenFrame(scene, camera, kW, kH, nullptr, &rgb)) return {};
    return std::string(reinterpret_cast<const char*>(rgb.get()), size_t(kW) * kH * 3);
}

}  // namespace

TEST(VideoSurface, DrawsWhatTheWholePictureWouldDraw) {
    ASSERT_TRUE(orv::test::EnsureGlContext());
    bool picturesDiffer = false;  // so that a part left out would show
    for (const char* name : {"equirect_h264.mp4", "cropped.mp4", "stereo_top_bottom.mp4"}) {
        SCOPED_TRACE(name);
        orv::panorama::OpenedVideo video;
        ASSERT_TRUE(orv::panorama::OpenVideo(std::string(ORV_FIXTURE_DIR) + "/videos/" + name, 2, &video));
        auto picture = [&](double seconds) {
            orv::video::VideoFrame frame;
            EXPECT_TRUE(video.decoder->FrameAt(seconds, &frame));
            EXPECT_FALSE(frame.Empty());
            return frame;
        };
        // The surface under test, which shows an earlier picture first; and
        // one that sends up every picture whole before it draws.
        orv::scene::Scene partial, whole;
        partial.Video().SetPlacement(video.placement);
        whole.Video().SetPlacement(video.placement);
        partial.Video().Show(picture(0.0));
        const FrameCamera views[] = {
            {30, 0, 30, Projection::Rectilinear},
            {170, -20, 40, Projection::Rectilinear},  // across the seam
            {60, -70, 45, Projection::Rectilinear},   // the pole
            {0, 0, 120, Projection::LittlePlanet},
        };
        ASSERT_FALSE(Drawn(partial, views[0]).empty());
        partial.Video().Show(picture(1.5));
        whole.Video().Show(picture(1.5));
        whole.Video().Cover(orv::panorama::PictureRegion::Whole());
        // The same picture at each view in turn, as a drag turns it.
        for (const FrameCamera& camera : views) {
            SCOPED_TRACE(std::to_string(camera.yaw) + " " + std::to_string(camera.pitch));
            const std::string expected = Drawn(whole, camera), got = Drawn(partial, camera);
            ASSERT_EQ(got.size(), expected.size());
            size_t differing = 0;
            for (size_t i = 0; i < got.size(); ++i) differing += got[i] != expected[i];
            EXPECT_EQ(differing, 0u);
        }
        // What an earlier picture left in the textures would show.
        orv::scene::Scene earlier;
        earlier.Video().SetPlacement(video.placement);
        earlier.Video().Show(picture(0.0));
        picturesDiffer = picturesDiffer || Drawn(earlier, views[0]) != Drawn(whole, views[0]);
        earlier.ReleaseGl();
        partial.ReleaseGl();
        whole.ReleaseGl();
    }
    EXPECT_TRUE(picturesDiffer);
}
