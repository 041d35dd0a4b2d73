// A video's sound, played through the desktop's sound server (PipeWire or
// PulseAudio, by PulseAudio's client library): decoded ahead on a thread of
// its own, from the same file as the pictures but read separately, so that
// neither waits for the other's packets. Its clock is the one the pictures
// follow: the time of the sound being heard, as the server reports it, which
// stands while the server waits for data. Like the decoder, it lives in the
// video module, loaded on the first open of a video.
#pragma once

#include <memory>
#include <string>

#include "platform/result/Result.h"

namespace orv::video {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Opens the best sound stream of the file at path and connects to the
    // desktop's sound server, paused at the start. Fails, saying why, for a
    // file without sound, a sound that cannot be decoded, or no server.
    static Result Open(const std::string& path, std::unique_ptr<SoundPlayer>* sound);

    // Plays or pauses (idempotent).
    virtual void SetPlaying(bool playing) = 0;
    // Drops what was queued and goes on from seconds, playing or paused as
    // before; the sound of that time is heard once the server has enough.
    virtual void SeekTo(double seconds) = 0;
    // The time of the video whose sound is heard now, into *seconds. False
    // when the sound cannot tell the time: it has ended, or failed, or the
    // server has not answered yet.
    virtual bool Position(double* seconds) = 0;
    // Why the sound stopped (the server went away, the stream broke); Ok
    // while it plays.
    virtual Result Failure() = 0;
};

}  // namespace orv::video
