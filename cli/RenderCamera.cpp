#include "cli/RenderCamera.h"

#include <cmath>
#include <optional>

#include "panorama/photo/PhotoSphereXmp.h"

namespace orv::cli {

using namespace orv::view;

FrameCamera CameraFromOptions(const RenderOptions& options, const orv::panorama::OpeningView& view) {
    // The whole sphere, level, its centre where --yaw says (the panorama's
    // centre by default).
    if (options.projection == orv::panorama::Projection::Equirectangular)
        return FrameCamera{options.yaw.value_or(0), 0, 90, options.projection};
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

std::string EquirectMetadata(const RenderOptions& options, const orv::panorama::OpeningView& view) {
    if (options.projection != orv::panorama::Projection::Equirectangular) return {};
    const OpeningCamera opening = OpeningCameraFor(view, options.width, options.height);
    const double heading = std::fmod(std::fmod(opening.yaw - options.yaw.value_or(0), 360.0) + 360.0, 360.0);
    // The camera's pitch looks down when positive, the metadata's up.
    const std::optional<double> pitch = opening.pitch ? std::optional<double>(-*opening.pitch) : std::nullopt;
    return orv::panorama::PhotoSphereXmpPacket(uint32_t(options.width), uint32_t(options.height), heading, pitch);
}

}  // namespace orv::cli
