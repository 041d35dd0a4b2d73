// The module's video decoder: FFmpeg's demuxers and decoders.
#pragma once

#include <memory>
#include <string>

#include "platform/video/VideoDecoder.h"

namespace orv::video {

// As VideoDecoder::Open.
Result OpenFfmpegDecoder(const std::string& path, unsigned threads, std::unique_ptr<VideoDecoder>* decoder);

}  // namespace orv::video
