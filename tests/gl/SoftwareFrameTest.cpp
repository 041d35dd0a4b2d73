// The frame drawn on the CPU (thumbnails) against the GL frame on real Mesa,
// from the same decoded panorama at the same size and camera: the pictures
// agree within two levels per channel on average, and an opaque overlay
// covers exactly the same pixels. A failing case saves both pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/PngWriter.h"
#include "cli/Thumbnail.h"
#include "document/CMOrvalenDoc.h"
#include "platform/process/MachineLimits.h"
#include "panorama/decode/PanoramaDecode.h"
#include "platform/image/Decoded.h"
#include "support/GlContext.h"
#include "support/RecordingMessages.h"
#include "support/TestPictures.h"
#include "support/TestRegistry.h"
#include "view/FrameDrawing.h"
#include "view/SoftwareFrame.h"

using namespace orv::cli;

using namespace orv::view;

using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;

namespace {

constexpr int kW = 256, kH = 192;  // a thumbnail's view

struct Picture {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kW) * kH * 3);
};

// Both pictures of a failing case, for looking at; where they went.
std::string SaveForInspection(const std::string& name, const Picture& cpu, const Picture& gl) {
    orv::test::SaveTestPicture(cpu.rgb.data(), kW, kH, name + "-cpu");
    return orv::test::SaveTestPicture(gl.rgb.data(), kW, kH, name + "-gl");
}

// An image of the given BGRA pixels, as a decoder would make it.
std::unique_ptr<orv::image::Image> MakeBgraImage(const std::vector<uint8_t>& bgra, int width, int height) {
    orv::image::Decoded decoded;
    if (!decoded.AllocatePixels(uint64_t(width), uint64_t(height))) return nullptr;
    std::copy(bgra.begin(), bgra.end(), decoded.pixels.get());
    return std::make_unique<orv::image::Image>(std::move(decoded));
}

// Mean absolute difference of each channel.
std::vector<double> MeanDifference(const Picture& a, const Picture& b) {
    std::vector<double> sum(3);
    for (size_t i = 0; i < a.rgb.size(); ++i) sum[i % 3] += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    for (double& s : sum) s /= double(kW) * kH;
    return sum;
}

class SoftwareFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orv::test::EnsureGlContext(kW, kH));
        doc.SetUserMessages(&messages);
    }
    void TearDown() override { doc.ReleaseScene(); }

    static DecodedPanorama Decode(const std::string& path) {
        orv::image::DecodeOptions options;
        options.minHeight = kH;  // as the thumbnailer decodes
        return DecodePanorama(path, DecodeRequest::Whole(options));
    }

    Picture DrawOnCpu(DecodedPanorama& panorama, const FrameCamera& camera) {
        Picture p;
        const SoftwareFrame frame(*panorama.Strip(), panorama.overlay.get(), panorama.placement, true);
        frame.Draw(camera, kW, kH, p.rgb.data());
        return p;
    }

    Picture DrawWithGl(DecodedPanorama& panorama, const std::string& path, const FrameCamera& camera) {
        doc.BuildScene(panorama, path);
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawFrame(doc.GetScene(), camera, kW, kH);
        glFinish();
        Picture p;
        std::vector<uint8_t> rows(p.rgb.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < kH; ++y) {
            std::copy_n(&rows[size_t(kH - 1 - y) * kW * 3], size_t(kW) * 3, &p.rgb[size_t(y) * kW * 3]);
        }
        doc.ReleaseScene();
        return p;
    }

    orv::test::TestRegistry registry;  // mipmaps on: the preference's default
    orv::test::RecordingMessages messages;
    CMOrvalenDoc doc{registry.Settings(), orv::process::ReadMachineLimits()};
};

TEST_F(SoftwareFrameTest, AgreesWithTheGlFrameForEveryKindOfFile) {
    const std::string sample = std::string(ORV_SOURCE_DIR) + "/sample/";
    const std::string containers = std::string(ORV_FIXTURE_DIR) + "/containers/";
    struct Case {
        std::string name, path;
    } cases[] = {
        {"sample-png", sample + "sample.orvp"},
        {"sample-jpeg", sample + "sample-jpeg.orvp"},
        {"sample-container", sample + "sample.orvp2"},
        {"uneven-jpeg", containers + "uneven_faces.orvp"},
        {"uneven-png", containers + "uneven_faces_png.orvp"},
    };
    // The opening view, and others that show the seams, the top and the
    // bottom face, and a narrow view (magnified, where the filters show).
    const FrameCamera cameras[] = {kOpeningView, {45, 30, 30}, {200, -55, 30}, {-30, 10, 8}};
    for (const Case& c : cases) {
        for (const FrameCamera& camera : cameras) {
            SCOPED_TRACE(c.name + " yaw " + std::to_string(camera.yaw) + " pitch " + std::to_string(camera.pitch));
            DecodedPanorama panorama = Decode(c.path);
            ASSERT_EQ(panorama.outcome.status, orv::ResultStatus::Ok) << panorama.outcome.reason;
            ASSERT_TRUE(panorama.overlay) << "every case carries an overlay";
            const Picture cpu = DrawOnCpu(panorama, camera);
            const Picture gl = DrawWithGl(panorama, c.path, camera);
            const std::vector<double> mad = MeanDifference(cpu, gl);
            std::printf("%-16s yaw %4.0f: mean differences %.2f %.2f %.2f\n", c.name.c_str(), camera.yaw, mad[0],
                        mad[1], mad[2]);
            const bool close = mad[0] <= 2 && mad[1] <= 2 && mad[2] <= 2;
            EXPECT_TRUE(close) << "mean differences " << mad[0] << ", " << mad[1] << ", " << mad[2]
                               << "; pictures in "
                               << SaveForInspection(c.name + "-" + std::to_string(int(camera.yaw)), cpu, gl);
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Every projection, looking ahead, up and down, as wide as each goes: the
// same picture on the CPU and with GL (the GL frame samples one cube map
// across the faces' edges, the CPU frame each face on its own; beyond a
// fisheye's disc both leave the background).
TEST_F(SoftwareFrameTest, AgreesWithTheGlFrameInEveryProjection) {
    // The JPEG sample is like a photograph; the PNG sample's grid lines one
    // texel wide make every difference in the level of detail show (its
    // flat frames differ by up to 1.9 already), and the GL's cube-map level
    // of detail, from each 2 x 2 block of pixels, is the coarser estimate.
    const struct {
        std::string path;
        double within;
    } samples[] = {
        {std::string(ORV_SOURCE_DIR) + "/sample/sample-jpeg.orvp", 1.0},
        {std::string(ORV_SOURCE_DIR) + "/sample/sample.orvp", 2.5},
    };
    const FrameCamera cameras[] = {
        {20, 10, 90, Projection::Stereographic},       {200, -70, 150, Projection::Stereographic},
        {30, 0, 60, Projection::Pannini},              {-60, 40, 75, Projection::Pannini},
        {0, 20, 120, Projection::EquisolidFisheye},    {90, -90, 180, Projection::EquisolidFisheye},
        {90, -30, 180, Projection::EquidistantFisheye}, {10, 0, 75, Projection::Automatic},
        {45, 90, 130, Projection::LittlePlanet},       {45, -90, 110, Projection::LittlePlanet},
    };
    for (const auto& sample : samples) {
        for (const FrameCamera& camera : cameras) {
            const std::string name = std::filesystem::path(sample.path).stem().string() + "-" +
                                     std::string(ProjectionName(camera.projection)) + "-" +
                                     std::to_string(int(camera.yaw)) + "-" + std::to_string(int(camera.pitch));
            SCOPED_TRACE(name);
            DecodedPanorama panorama = Decode(sample.path);
            ASSERT_EQ(panorama.outcome.status, orv::ResultStatus::Ok) << panorama.outcome.reason;
            const Picture cpu = DrawOnCpu(panorama, camera);
            const Picture gl = DrawWithGl(panorama, sample.path, camera);
            const std::vector<double> mad = MeanDifference(cpu, gl);
            std::printf("%-36s mean differences %.2f %.2f %.2f\n", name.c_str(), mad[0], mad[1], mad[2]);
            const bool close = mad[0] <= sample.within && mad[1] <= sample.within && mad[2] <= sample.within;
            EXPECT_TRUE(close) << "mean differences " << mad[0] << ", " << mad[1] << ", " << mad[2]
                               << "; pictures in " << SaveForInspection(name, cpu, gl);
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

// An opaque overlay of one colour over a black strip, placed in every way
// the file can ask for: the covered pixels are the same, to the pixel. The
// overlays' sides are powers of two, which GLU uploads as they are.
TEST_F(SoftwareFrameTest, TheOverlayCoversTheSamePixels) {
    const std::string path = std::string(ORV_FIXTURE_DIR) + "/containers/uneven_faces_png.orvp";
    struct Placement {
        double posX, posY, size;
        int anchor;
        int overlayWidth, overlayHeight;
    } placements[] = {
        {0, 0, 100, 0, 128, 64},     {100, 100, 100, 0, 128, 64}, {37.5, 61.25, 33, 0, 64, 64},
        {50, 50, 100, 0, 2, 256},    {20, 0, 80, 1, 128, 64},     {20, 0, 80, 2, 64, 128},
        {50, 0, 45, 3, 128, 32},     {0, 0, 12.5, 4, 32, 16},     {10, 90, 500, 0, 256, 2},
        {99.9, 0.1, 7, 0, 8, 4},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE("placement " + std::to_string(p.posX) + ";" + std::to_string(p.posY) + ";" +
                     std::to_string(p.size) + ";" + std::to_string(p.anchor));
        DecodedPanorama panorama = Decode(path);
        ASSERT_EQ(panorama.outcome.status, orv::ResultStatus::Ok);
        // A black strip and a magenta overlay of the asked size.
        orv::image::LockedBits bits;
        auto& strip = *panorama.Strip();
        ASSERT_EQ(strip.LockBits({0, 0, int32_t(strip.Width()), int32_t(strip.Height())}, &bits),
                  orv::image::Status::Ok);
        for (uint32_t y = 0; y < bits.height; ++y) {
            uint8_t* row = const_cast<uint8_t*>(bits.scan0) + size_t(y) * bits.stride;
            for (uint32_t x = 0; x < bits.width; ++x) row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
        }
        strip.UnlockBits(bits);
        std::vector<uint8_t> magenta;
        for (int i = 0; i < p.overlayWidth * p.overlayHeight; ++i) magenta.insert(magenta.end(), {255, 0, 255, 255});
        panorama.overlay = MakeBgraImage(magenta, p.overlayWidth, p.overlayHeight);
        ASSERT_TRUE(panorama.overlay);
        panorama.placement = {p.posX, p.posY, p.size, p.anchor, 100};

        const Picture cpu = DrawOnCpu(panorama, kOpeningView);
        const Picture gl = DrawWithGl(panorama, path, kOpeningView);
        int covered = 0, differing = 0;
        for (size_t i = 0; i < cpu.rgb.size(); i += 3) {
            const bool inCpu = cpu.rgb[i] > 128, inGl = gl.rgb[i] > 128;
            covered += inGl;
            differing += inCpu != inGl;
        }
        EXPECT_GT(covered, 0);
        EXPECT_EQ(differing, 0) << "of " << covered << " covered pixels; pictures in "
                                << SaveForInspection("overlay-" + std::to_string(&p - placements), cpu, gl);
    }
}

}  // namespace

// How far down the faces a view reaches: level at the opening view, the
// faces' middle plus tan(30 degrees) / 2; turned to a cube edge, further (the
// face is nearer there); looking down, the bottom face's far edge.
TEST(SoftwareFrameRows, TheLowestRowSeenFollowsTheView) {
    const double level = 0.5 + std::tan(M_PI / 6) / 2;
    EXPECT_NEAR(SoftwareFrame::LowestRowSeen(kOpeningView, kW, kH), level, 1.0 / kH);
    EXPECT_NEAR(SoftwareFrame::LowestRowSeen({90, 0, 30}, kW, kH), level, 1.0 / kH) << "facing another face";
    EXPECT_GT(SoftwareFrame::LowestRowSeen({45, 0, 30}, kW, kH), level + 0.1) << "facing a cube edge";
    EXPECT_GT(SoftwareFrame::LowestRowSeen({0, -60, 30}, kW, kH), 0.99) << "looking down";
    EXPECT_EQ(SoftwareFrame::LowestRowSeen(kOpeningView, 0, kH), 0);
}

// The thumbnail decodes only the rows its view shows; its picture is the one
// the whole faces give, to the byte.
TEST(SoftwareFrameRows, ThumbnailDecodeShowsWhatTheWholeFacesShow) {
    orv::test::TestRegistry registry;
    const std::string sample = std::string(ORV_SOURCE_DIR) + "/sample/";
    const std::string containers = std::string(ORV_FIXTURE_DIR) + "/containers/";
    const std::string files[] = {sample + "sample.orvp", sample + "sample-jpeg.orvp", sample + "sample.orvp2",
                                 containers + "uneven_faces.orvp", containers + "uneven_faces_png.orvp"};
    const orv::image::DecodeOptions thumbnail = ThumbnailDecodeOptions(kW, kH);
    ASSERT_LT(thumbnail.rowsNeeded, 0.9);
    orv::image::DecodeOptions whole;
    whole.minHeight = thumbnail.minHeight;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Picture pictures[2];
        int i = 0;
        for (const orv::image::DecodeOptions& options : {thumbnail, whole}) {
            DecodedPanorama panorama = DecodePanorama(file, DecodeRequest::Whole(options));
            ASSERT_EQ(panorama.outcome.status, orv::ResultStatus::Ok) << panorama.outcome.reason;
            const SoftwareFrame frame(*panorama.Strip(), panorama.overlay.get(), panorama.placement, true);
            frame.Draw(kOpeningView, kW, kH, pictures[i++].rgb.data());
        }
        EXPECT_TRUE(pictures[0].rgb == pictures[1].rgb)
            << "pictures in " << SaveForInspection("rows-" + std::filesystem::path(file).stem().string(), pictures[0],
                                                   pictures[1]);
    }
}
