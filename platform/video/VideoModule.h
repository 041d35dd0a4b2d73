// The entry point the video module exports, and the version of the interface
// between the programs and the module: a module built from other sources
// than the program is refused rather than called.
#pragma once

#include "platform/result/Result.h"
#include "platform/video/SoundPlayer.h"
#include "platform/video/VideoDecoder.h"

namespace orv::video {

// Raised whenever VideoDecoder, SoundPlayer, VideoFrame, HeldPicture,
// VideoInfo or the entry points' signatures change.
constexpr unsigned kVideoModuleInterface = 8;

// The module's file name; it lies in lib/orvalen/modules beside the
// programs' bin.
constexpr const char* kVideoModuleFile = "orvalen-video.so";

}  // namespace orv::video

extern "C" {
// The interface version the module was built with.
unsigned orvalen_video_interface();
// Opens path as VideoDecoder::Open does; *decoder is the caller's to delete.
void orvalen_video_open(const char* path, unsigned threads, orv::video::VideoDecoder** decoder, orv::Result* result);
// Opens path's sound as SoundPlayer::Open does; *sound is the caller's to
// delete.
void orvalen_video_open_sound(const char* path, orv::video::SoundPlayer** sound, orv::Result* result);
}
