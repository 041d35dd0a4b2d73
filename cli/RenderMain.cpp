// orvalen-render: one frame of a panorama, or of a 360° video at a time,
// into a PNG, with no window system.
// The file goes through the program's own dispatch and loaders and the frame
// through its GL frame drawing; the camera is the one given (no opening
// animation). --thumbnail draws the opening view on the CPU instead, as
// orvalen-thumbnailer does, and needs no GL. Exit 0 on success, 1 when the
// panorama cannot be loaded or the PNG written (one English line on standard
// error: "orvalen-render: FILE: reason"), 2 for bad arguments or when no GL
// context can be had.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include "appbase/UserMessages.h"
#include "cli/HugePageChoice.h"
#include "cli/PngWriter.h"
#include "cli/RenderCamera.h"
#include "cli/RenderOptions.h"
#include "cli/RenderVideo.h"
#include "cli/Thumbnail.h"
#include "cli/ToolExit.h"
#include "document/CMOrvalenDoc.h"
#include "panorama/decode/PanoramaDecode.h"
#include "panorama/formats/PanoramaKind.h"
#include "platform/gl/HeadlessContext.h"
#include "platform/memory/PixelBuffer.h"
#include "platform/process/HugePages.h"
#include "platform/process/MachineLimits.h"
#include "platform/process/StartupTrace.h"
#include "platform/registry/FileRegistry.h"
#include "resources/ProgramFolder.h"
#include "resources/Strings.h"
#include "settings/CMSettingsStore.h"
#include "view/FrameDrawing.h"
#include "view/OffscreenFrame.h"

using namespace orv::cli;
using namespace orv::view;
using namespace orv::document;
using namespace orv::panorama;
using namespace orv::scene;
using orv::Result;
using orv::panorama::DecodedPanorama;
using orv::panorama::DecodePanorama;
using orv::panorama::DecodeRequest;
using orv::panorama::StreamSettings;

namespace {

// The viewer's messages are for a window: here they are dropped, and the
// one English line says what went wrong.
class NoMessages : public orv::appbase::UserMessages {
public:
    void ShowWarning(const std::string&) override {}
};

constexpr const char* kProgram = "orvalen-render";

int Fail(const std::string& file, const Result& result) { return ExitWith(kProgram, result.About(file)); }

}  // namespace

int main(int argc, char** argv) {
    orv::process::HugePages hugePages(argv);
    orv::process::ReturnLargeBlocksWhenFreed();
    RenderOptions options;
    if (Result parsed = ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), &options); !parsed) {
        return ExitWith(kProgram, parsed);
    }
    if (options.request == RenderOptions::Request::Help) {
        std::fputs(kRenderUsage, stdout);
        return 0;
    }
    if (options.request == RenderOptions::Request::Version) {
        std::printf("orvalen-render %s\n", ORVALEN_VERSION);
        return 0;
    }
    // What the input is, looked at once: a video is read through the same
    // descriptor. Thumbnails are decoded reduced and gain nothing from huge
    // pages.
    orv::panorama::KnownFile input =
        options.thumbnail ? orv::panorama::KnownFile() : orv::panorama::KnownFile::Open(options.input);
    if (!options.thumbnail && !hugePages.Settled() && GainsFromHugePages(input)) hugePages.Restart();
    const std::unique_ptr<orv::reg::FileRegistry> registry =
        orv::reg::FileRegistry::InProgramFolder(orv::strings::kProgramFolder);
    if (options.thumbnail) {
        return ExitWith(kProgram, WriteThumbnail(options.input, options.output, options.thumbnail, *registry));
    }
    if (input.Kind() == orv::panorama::PanoramaKind::Video) return RenderVideoFrame(options, std::move(input));
    input = {};  // a panorama's decoders read it by its path
    orv::settings::SettingsSource settings(*registry);
    NoMessages messages;
    CMOrvalenDoc doc(settings, orv::process::ReadMachineLimits());
    doc.SetUserMessages(&messages);
    // The file decodes while the GL context comes up: with a second core,
    // most of the decoding then costs no time at all.
    StreamSettings streaming = doc.CurrentStreamSettings();
    streaming.firstLookPixels = UINT64_MAX;  // no one looks before the one frame
    std::future<DecodedPanorama> decoded = std::async(
        std::launch::async,
        [path = options.input, streaming] { return DecodePanorama(path, DecodeRequest::Streamed(streaming)); });

    orv::gl::HeadlessContext context;
    std::string error;
    // The frame is drawn off screen, as the viewer draws a view it saves:
    // the context's own surface is only a pixel.
    if (!context.Create(1, 1, &error)) {
        std::fprintf(stderr, "orvalen-render: no OpenGL context: %s\n", error.c_str());
        return 2;
    }
    glDisable(GL_DEPTH_TEST);
    orv::process::TracePhase("context");

    DecodedPanorama panorama = decoded.get();
    if (panorama.outcome.status == orv::ResultStatus::Unsupported) {
        return Fail(options.input, Result::Fail(orv::ResultStatus::Unsupported,
                                                "not a panorama file (.orvp, .orvp2) or a 360-degree photo"));
    }
    if (!panorama.outcome.Ok()) return Fail(options.input, panorama.outcome);
    if (panorama.reducedBy > 1) {
        std::fprintf(stderr, "orvalen-render: %s: reduced to 1/%u to fit the memory budget\n", options.input.c_str(),
                     panorama.reducedBy);
    }
    doc.BuildScene(panorama, options.input);
    panorama = {};  // the decoded pixels are on the GPU side now
    doc.FinishLoad();
    if (doc.GetScene().CubeList() == 0) return Fail(options.input, Result::Fail(orv::ResultStatus::BadInput, doc.LoadFailure()));
    orv::process::TracePhase("loaded");

    // An equirectangular picture as sharp as the faces: four of them round.
    if (options.projection == orv::panorama::Projection::Equirectangular)
        ChooseEquirectSize(4.0 * doc.GetScene().Faces().Tiling().side, &options);
    const FrameCamera camera = CameraFromOptions(options, doc.Opening());
    orv::memory::PixelBuffer rgb;
    if (!DrawOffscreenFrame(doc.GetScene(), camera, options.width, options.height, nullptr, &rgb)) {
        return Fail(options.output, Result::Fail(orv::ResultStatus::WriteFailed, "the frame could not be drawn at " +
                                                                                  std::to_string(options.width) + "x" +
                                                                                  std::to_string(options.height)));
    }
    orv::process::TracePhase("drawn");
    doc.ReleaseScene();
    if (Result written = WriteRgbPng(options.output, rgb.get(), options.width, options.height,
                                     EquirectMetadata(options, doc.Opening()));
        !written) {
        return Fail(options.output, written);
    }
    orv::process::TracePhase("written");
    return 0;
}
