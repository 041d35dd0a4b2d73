/*
 * Renders one frame of a 360° video to a PNG. The video is opened, and the frame at the requested
 * time is decoded and checked against the stream's size; only then is a headless GL context made,
 * so a bad file fails before any GL is needed. The frame goes into a fresh Scene with the video's
 * placement, and the camera comes from the options over a default opening view. The offscreen
 * drawing's RGB rows then go to WriteRgbPng, with photo-sphere metadata when the projection is
 * equirect.
 */
#include "cli/RenderVideo.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>

#include "cli/PngWriter.h"
#include "cli/RenderCamera.h"
#include "cli/ToolExit.h"
#include "panorama/camera/CubeFromFisheyes.h"
#include "panorama/video/OpenVideo.h"
#include "platform/gl/HeadlessContext.h"
#include "platform/memory/PixelBuffer.h"
#include "platform/process/MachineLimits.h"
#include "platform/process/StartupTrace.h"
#include "platform/video/VideoDecoder.h"
#include "scene/Scene.h"
#include "view/FrameDrawing.h"
#include "view/OffscreenFrame.h"

namespace orv::cli {

namespace {

constexpr const char* kProgram = "orvalen-render";

int Fail(const std::string& file, const Result& result) { return ExitWith(kProgram, result.About(file)); }

}  // namespace

namespace {

// How many pixels round the video's sphere is, as sharp as its pictures.
double SphereWidth(const orv::panorama::VideoPlacement& p) {
    switch (p.mapping) {
        case orv::panorama::VideoMapping::Equirect: return p.eyeWidth / p.width;
        case orv::panorama::VideoMapping::EquiAngularCube: return 4.0 * p.eyeWidth / 3;
        case orv::panorama::VideoMapping::DualFisheye:
            return orv::panorama::FisheyeSphereWidth(p.lenses[0], p.lenses[1]);
    }
    return p.eyeWidth;
}

}  // namespace

int RenderVideoFrame(RenderOptions options, orv::panorama::KnownFile input) {
    orv::panorama::OpenedVideo video;
    if (Result opened = orv::panorama::OpenVideo(std::move(input), orv::process::ReadMachineLimits().threads, &video);
        !opened)
        return Fail(options.input, opened);
    orv::video::VideoDecoder* decoder = video.decoder.get();
    const orv::video::VideoInfo& info = decoder->Info();
    const orv::panorama::VideoPlacement& placement = video.placement;
    orv::video::VideoFrame frame;
    if (Result decoded = decoder->FrameAt(options.seconds, &frame); !decoded) return Fail(options.input, decoded);
    // The decoder can succeed yet hand back no picture; that is reported as a bad file, not as a
    // drawing failure.
    if (frame.Empty())
        return Fail(options.input, Result::Fail(ResultStatus::BadInput, "no picture of its video can be decoded"));
    if (frame.Width() != info.width || frame.Height() != info.height) {
        // The stream's size is what the placement was made for.
        return Fail(options.input, Result::Fail(ResultStatus::BadInput, "its pictures change size"));
    }
    orv::process::TracePhase("decoded");

    orv::gl::HeadlessContext context;
    std::string error;
    if (!context.Create(1, 1, &error)) {
        std::fprintf(stderr, "%s: no OpenGL context: %s\n", kProgram, error.c_str());
        return 2;
    }
    glDisable(GL_DEPTH_TEST);
    orv::scene::Scene scene;
    scene.Video().SetPlacement(placement);
    scene.Video().Show(std::move(frame));
    // options is this function's own copy, so choosing the equirect size here changes nothing for
    // the caller.
    if (options.projection == orv::panorama::Projection::Equirectangular)
        ChooseEquirectSize(SphereWidth(placement), &options);
    // A video carries no opening view, so a default-constructed OpeningView supplies what the
    // command line leaves out; the metadata below uses the same one, keeping the two consistent.
    const orv::view::FrameCamera camera = CameraFromOptions(options, orv::panorama::OpeningView{});
    orv::memory::PixelBuffer rgb;
    orv::view::UploadVideoForFrame(scene, camera, options.width, options.height);
    const bool drawn = orv::view::DrawOffscreenFrame(scene, camera, options.width, options.height, nullptr, &rgb);
    // The scene's GL objects are released whether or not drawing succeeded, while the context
    // created above is still alive.
    scene.ReleaseGl();
    if (!drawn) {
        return Fail(options.output,
                    Result::Fail(ResultStatus::WriteFailed, "the frame could not be drawn at " +
                                                                std::to_string(options.width) + "x" +
                                                                std::to_string(options.height)));
    }
    orv::process::TracePhase("drawn");
    if (Result written = WriteRgbPng(options.output, rgb.get(), options.width, options.height,
                                     EquirectMetadata(options, orv::panorama::OpeningView{}));
        !written)
        return Fail(options.output, written);
    return 0;
}

}  // namespace orv::cli
