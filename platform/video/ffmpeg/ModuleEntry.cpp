// The module's only exported symbols (it is built with hidden visibility):
// the interface version, and one entry point each for pictures and sound.
#include "platform/video/VideoModule.h"
#include "platform/video/ffmpeg/FfmpegDecoder.h"
#include "platform/video/ffmpeg/PulseSound.h"

// Makes these functions visible although the module hides its other symbols.
#define ORV_MODULE_EXPORT __attribute__((visibility("default")))

ORV_MODULE_EXPORT unsigned orvalen_video_interface() { return orv::video::kVideoModuleInterface; }

// The decoder is handed out as a raw pointer, and the caller owns it from then on.
ORV_MODULE_EXPORT void orvalen_video_open(int fd, const char* path, int track, unsigned threads, bool keepSound,
                                          orv::video::VideoDecoder** decoder, orv::Result* result) {
    std::unique_ptr<orv::video::VideoDecoder> opened;
    *result = orv::video::OpenFfmpegDecoder(fd, path, track, threads, keepSound, &opened);
    *decoder = opened.release();
}

ORV_MODULE_EXPORT void orvalen_video_open_sound(orv::video::VideoDecoder* pictures, orv::video::SoundPlayer** sound,
                                                orv::Result* result) {
    *sound = nullptr;
    std::shared_ptr<orv::video::Demuxer> demuxer;
    int stream = -1;
    // Only a decoder from this module can give the demuxer and stream that the sound reads, so a
    // null or foreign decoder is refused with BadRequest and a null sound.
    if (!pictures || !orv::video::SourceOf(*pictures, &demuxer, &stream)) {
        *result = orv::Result::Fail(orv::ResultStatus::BadRequest, "the pictures' decoder is not the video module's");
        return;
    }
    // The pictures' stream number is passed on so that the sound source can follow the pictures'
    // seeks.
    std::unique_ptr<orv::video::SoundPlayer> opened;
    *result = orv::video::OpenPulseSound(std::move(demuxer), stream, &opened);
    *sound = opened.release();
}
