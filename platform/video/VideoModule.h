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
constexpr unsigned kVideoModuleInterface = 10;

// The module's file name; it lies in lib/orvalen/modules beside the
// programs' bin.
constexpr const char* kVideoModuleFile = "orvalen-video.so";

}  // namespace orv::video

extern "C" {
// The interface version the module was built with.
unsigned orvalen_video_interface();
// Opens a file's video track as VideoDecoder::OpenTrack does (fd taken
// over); *decoder is the caller's to delete.
void orvalen_video_open(int fd, const char* path, int track, unsigned threads, bool keepSound,
                        orv::video::VideoDecoder** decoder, orv::Result* result);
// Opens the sound of a decoder's file as SoundPlayer::Open does; *sound is
// the caller's to delete.
void orvalen_video_open_sound(orv::video::VideoDecoder* pictures, orv::video::SoundPlayer** sound,
                              orv::Result* result);
}
