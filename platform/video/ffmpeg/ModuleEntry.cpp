// The module's only exported symbols (it is built with hidden visibility):
// the interface version, and one entry point each for pictures and sound.
#include "platform/video/VideoModule.h"
#include "platform/video/ffmpeg/FfmpegDecoder.h"
#include "platform/video/ffmpeg/PulseSound.h"

#define ORV_MODULE_EXPORT __attribute__((visibility("default")))

ORV_MODULE_EXPORT unsigned orvalen_video_interface() { return orv::video::kVideoModuleInterface; }

ORV_MODULE_EXPORT void orvalen_video_open(const char* path, unsigned threads, orv::video::VideoDecoder** decoder,
                                          orv::Result* result) {
    std::unique_ptr<orv::video::VideoDecoder> opened;
    *result = orv::video::OpenFfmpegDecoder(path, threads, &opened);
    *decoder = opened.release();
}

ORV_MODULE_EXPORT void orvalen_video_open_sound(const char* path, orv::video::SoundPlayer** sound,
                                                orv::Result* result) {
    std::unique_ptr<orv::video::SoundPlayer> opened;
    *result = orv::video::OpenPulseSound(path, &opened);
    *sound = opened.release();
}
