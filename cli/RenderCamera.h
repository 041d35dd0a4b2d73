// The camera of orvalen-render's one frame: what the command line gives,
// the rest from the panorama's opening view.
#pragma once

#include "cli/RenderOptions.h"
#include "panorama/geometry/OpeningView.h"
#include "view/FrameProjection.h"

namespace orv::cli {

orv::view::FrameCamera CameraFromOptions(const RenderOptions& options, const orv::panorama::OpeningView& opening);

}  // namespace orv::cli
