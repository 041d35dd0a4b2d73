// The module's video decoder: FFmpeg's demuxers and decoders.
#pragma once

#include <memory>
#include <string>

#include "platform/video/VideoDecoder.h"

namespace orv::video {

class Demuxer;

// As VideoDecoder::OpenTrack: through fd (taken over), or by path where it
// is negative; the video track numbered track, or the best where negative.
// keepSound: the sound's packets are kept from the start for the sound
// opened from this decoder (OpenPulseSound).
Result OpenFfmpegDecoder(int fd, const std::string& path, int track, unsigned threads, bool keepSound,
                         std::unique_ptr<VideoDecoder>* decoder);

// The file's open a decoder of this module reads, and its stream; false for
// a decoder of another kind.
bool SourceOf(VideoDecoder& decoder, std::shared_ptr<Demuxer>* demuxer, int* stream);

}  // namespace orv::video
