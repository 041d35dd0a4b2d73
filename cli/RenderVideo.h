// orvalen-render's frame of a 360° video: the picture shown at the time the
// command line gives, placed on the sphere as the viewer places it, drawn
// by the viewer's frame drawing off screen and written as a PNG.
#pragma once

#include "cli/RenderOptions.h"
#include "panorama/formats/PanoramaKind.h"

namespace orv::cli {

// The tool's exit status (see RenderMain.cpp), after its one line on
// standard error for a failure.
int RenderVideoFrame(RenderOptions options, orv::panorama::KnownFile input);

}  // namespace orv::cli
