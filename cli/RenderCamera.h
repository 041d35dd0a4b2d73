// The camera of orvalen-render's one frame: what the command line gives,
// the rest from the panorama's opening view.
#pragma once

#include <string>

#include "cli/RenderOptions.h"
#include "panorama/geometry/OpeningView.h"
#include "view/FrameProjection.h"

namespace orv::cli {

orv::view::FrameCamera CameraFromOptions(const RenderOptions& options, const orv::panorama::OpeningView& opening);

// For an equirectangular picture, the photo-sphere metadata it carries: the
// whole sphere, its view opening where the panorama's does; empty for any
// other projection.
std::string EquirectMetadata(const RenderOptions& options, const orv::panorama::OpeningView& opening);

}  // namespace orv::cli
