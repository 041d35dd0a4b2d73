// A video's picture on the GL side, of which only the part a frame samples
// goes up: each frame drawn is the very frame drawn from the whole picture,
// for a picture just shown over an earlier one, for a view that turns while
// the same picture stays (a paused video dragged), and for a view that
// takes the whole picture. And a view that stands still draws from the
// positions its previous frame wrote out exactly what it would have worked
// out, a camera's two lenses blended across their seam too. A camera's
// lenses recorded in two tracks and in two files draw as one picture of both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>
#include <string>

#include "panorama/video/OpenVideo.h"
#include "scene/Scene.h"
#include "support/GlContext.h"
#include "view/FrameDrawing.h"
#include "view/OffscreenFrame.h"

using orv::panorama::Projection;
using orv::view::FrameCamera;

namespace {

constexpr int kW = 200, kH = 150;

// The frame of the camera, its picture's part sent up first as a window
// does.
std::string Drawn(orv::scene::Scene& scene, const FrameCamera& camera, orv::view::WideViewProgram* kept = nullptr) {
    orv::memory::PixelBuffer rgb;
    orv::view::UploadVideoForFrame(scene, camera, kW, kH);
    if (!orv::view::DrawOffscreenFrame(scene, camera, kW, kH, kept, &rgb)) return {};
    return std::string(reinterpret_cast<const char*>(rgb.get()), size_t(kW) * kH * 3);
}

}  // namespace

TEST(VideoSurface, DrawsWhatTheWholePictureWouldDraw) {
    ASSERT_TRUE(orv::test::EnsureGlContext());
    bool picturesDiffer = false;  // so that a part left out would show
    for (const char* name : {"videos/equirect_h264.mp4", "videos/cropped.mp4", "videos/stereo_top_bottom.mp4",
                             "cameras/dual_fisheye.mp4", "cameras/dual_fisheye_tracks.mp4"}) {
        SCOPED_TRACE(name);
        orv::panorama::OpenedVideo video;
        ASSERT_TRUE(orv::panorama::OpenVideo(std::string(ORV_FIXTURE_DIR) + "/" + name, 2, &video));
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

TEST(VideoSurface, AStillViewDrawsFromItsPositionsWhatItWouldWorkOut) {
    ASSERT_TRUE(orv::test::EnsureGlContext());
    for (const char* name : {"videos/equirect_h264.mp4", "videos/cropped.mp4", "videos/cube.mp4",
                             "videos/stereo_left_right.mp4", "cameras/dual_fisheye.mp4"}) {
        SCOPED_TRACE(name);
        orv::panorama::OpenedVideo video;
        ASSERT_TRUE(orv::panorama::OpenVideo(std::string(ORV_FIXTURE_DIR) + "/" + name, 2, &video));
        auto show = [&](orv::scene::Scene& scene, double seconds) {
            orv::video::VideoFrame frame;
            ASSERT_TRUE(video.decoder->FrameAt(seconds, &frame));
            scene.Video().Show(std::move(frame));
        };
        orv::scene::Scene scene;
        scene.Video().SetPlacement(video.placement);
        show(scene, 0.5);
        orv::view::WideViewProgram kept;
        const FrameCamera views[] = {
            {30, 10, 30, Projection::Rectilinear},
            {170, -20, 60, Projection::Pannini},
            {-60, -50, 100, Projection::EquidistantFisheye},  // with a disc left black
            {0, 0, 120, Projection::LittlePlanet},
        };
        for (const FrameCamera& camera : views) {
            SCOPED_TRACE(std::to_string(camera.yaw) + " " + std::to_string(camera.pitch));
            const std::string expected = Drawn(scene, camera);
            ASSERT_FALSE(expected.empty());
            // A view is worked out until two frames running had it and its
            // positions were written out between frames; from then on they
            // are read.
            for (int time = 0; time < 4; ++time) {
                SCOPED_TRACE(time);
                EXPECT_EQ(Drawn(scene, camera, &kept), expected);
                EXPECT_EQ(kept.LastVideoFromPositions(), time > 1);
                kept.PrepareStillView(scene.Video());
            }
        }
        // A new picture under the same view still comes from the positions,
        // and a turned view does not use those of the last.
        show(scene, 1.5);
        EXPECT_EQ(Drawn(scene, views[3], &kept), Drawn(scene, views[3]));
        EXPECT_TRUE(kept.LastVideoFromPositions());
        kept.PrepareStillView(scene.Video());
        EXPECT_EQ(Drawn(scene, views[0], &kept), Drawn(scene, views[0]));
        EXPECT_FALSE(kept.LastVideoFromPositions());
        kept.PrepareStillView(scene.Video());  // one frame of the view: nothing written
        EXPECT_EQ(Drawn(scene, views[0], &kept), Drawn(scene, views[0]));
        EXPECT_FALSE(kept.LastVideoFromPositions());
        kept.Release();
        scene.ReleaseGl();
    }
}

TEST(VideoSurface, LensesRecordedApartDrawAsOnePictureOfBoth) {
    ASSERT_TRUE(orv::test::EnsureGlContext());
    const FrameCamera views[] = {
        {30, 0, 40, Projection::Rectilinear},
        {90, 10, 40, Projection::Rectilinear},  // across the seam
        {0, 0, 120, Projection::LittlePlanet},
    };
    // The frames of a video at 1.2 s, every view.
    auto frames = [&](const char* name) {
        orv::panorama::OpenedVideo video;
        const orv::Result opened = orv::panorama::OpenVideo(std::string(ORV_FIXTURE_DIR) + "/cameras/" + name, 2, &video);
        EXPECT_TRUE(opened) << name << ": " << opened.reason;
        std::vector<std::string> drawn;
        if (!opened) return drawn;
        orv::video::VideoFrame frame;
        EXPECT_TRUE(video.decoder->FrameAt(1.2, &frame));
        EXPECT_NEAR(frame.Seconds(), 1.2, 0.01) << name;
        orv::scene::Scene scene;
        scene.Video().SetPlacement(video.placement);
        scene.Video().Show(std::move(frame));
        for (const FrameCamera& camera : views) drawn.push_back(Drawn(scene, camera));
        scene.ReleaseGl();
        return drawn;
    };
    const std::vector<std::string> tracks = frames("dual_fisheye_tracks.mp4");
    const std::vector<std::string> files = frames("VID_lenses_10_001.mp4");
    const std::vector<std::string> one = frames("dual_fisheye.mp4");
    ASSERT_EQ(tracks.size(), std::size(views));
    ASSERT_EQ(files.size(), tracks.size());
    ASSERT_EQ(one.size(), tracks.size());
    for (size_t v = 0; v < tracks.size(); ++v) {
        SCOPED_TRACE(v);
        // The same lenses' pictures, encoded alike: the same frames.
        EXPECT_EQ(files[v], tracks[v]);
        // One picture of both, encoded as a whole: within its coding's noise.
        ASSERT_EQ(one[v].size(), tracks[v].size());
        double sum = 0;
        for (size_t i = 0; i < one[v].size(); ++i)
            sum += std::abs(int(uint8_t(one[v][i])) - int(uint8_t(tracks[v][i])));
        EXPECT_LE(sum / double(one[v].size()), 3.0);
    }
}
