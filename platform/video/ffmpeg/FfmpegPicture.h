// A picture FFmpeg decoded, handed to a VideoFrame without a copy: the
// frame's planes as they are, its format read from the frame.
#pragma once

#include "platform/video/VideoFrame.h"

struct AVFrame;

namespace orv::video {

// Takes decoded (planar 4:2:0 or 4:4:4, 8 or 10 bits) into frame; seconds:
// when it shows.
void AdoptFrame(AVFrame* decoded, double seconds, VideoFrame* frame);

}  // namespace orv::video
