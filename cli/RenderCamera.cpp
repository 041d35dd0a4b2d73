#include "cli/RenderCamera.h"

namespace orv::cli {

using namespace orv::view;

FrameCamera CameraFromOptions(const RenderOptions& options, const orv::panorama::OpeningView& view) {
    // The camera's pitch looks down when positive; the command line's, as
    // ffmpeg's v360 and the web's viewers take it, looks up.
    // A little planet looks straight down, wide, unless told otherwise.
    const OpeningCamera opening = OpeningCameraFor(view, options.width, options.height);
    const bool planet = options.projection == orv::panorama::Projection::LittlePlanet;
    const double openingPitch =
        planet ? orv::panorama::kLittlePlanetPitchDown : opening.pitch.value_or(kOpeningView.pitch);
    const double openingHalfFov = planet ? orv::panorama::kLittlePlanetHalfFov : opening.halfFov;
    return FrameCamera{options.yaw.value_or(opening.yaw), options.pitch ? -*options.pitch : openingPitch,
                       options.halfFov.value_or(openingHalfFov), options.projection};
}

}  // namespace orv::cli
