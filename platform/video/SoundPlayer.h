// A video's sound, played through the desktop's sound server (PipeWire or
// PulseAudio, by PulseAudio's client library): decoded ahead on a thread of
// its own, from the one open of the file the pictures' decoder reads (each
// takes its own stream's packets, and the other's wait for it). The
// pictures' seeks are the sound's too: after SeekTo the sound goes on once
// the pictures have sought there. Its clock is the one the pictures follow:
// the time of the sound being heard, as the server reports it, which stands
// while the server waits for data. Like the decoder, it lives in the video
// module, loaded on the first open of a video.
#pragma once

#include <memory>
#include <string>

#include "platform/result/Result.h"
#include "platform/video/VideoDecoder.h"

namespace orv::video {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Opens the sound stream that goes with the pictures of a decoder
    // (opened with keepSound) and connects to the desktop's sound server,
    // paused at the start. Fails, saying why, for a file without sound, a
    // sound that cannot be decoded, or no server. Only what the decoder's
    // open fixed is read of it: the decoder may be decoding meanwhile.
    static Result Open(VideoDecoder& pictures, std::unique_ptr<SoundPlayer>* sound);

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
