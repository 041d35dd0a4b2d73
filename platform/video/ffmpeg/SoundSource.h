// A video file's sound, decoded by FFmpeg and resampled by libswresample to
// what the sound server is given: interleaved 32-bit float stereo at the
// stream's own rate, one sample frame after the other from any time on. The
// file is opened on its own, apart from the pictures' decoder, so that the
// two read at their own pace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/result/Result.h"

namespace orv::video {

class SoundSource {
public:
    static constexpr int kChannels = 2;

    SoundSource();
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    // Opens the best sound stream of path (the one that goes with its best
    // video stream).
    Result Open(const std::string& path);
    int Rate() const;

    // The next Read starts with the sound of seconds: what comes before is
    // cut away, and a stream that starts later is led in by silence.
    void SeekTo(double seconds);

    // Appends the next samples (up to about maxFrames sample frames, at least
    // one decoded frame's) to *samples. *ended once the stream has given its
    // last. Damaged data is skipped; a failure is only a decoder that cannot
    // go on.
    Result Read(size_t maxFrames, std::vector<float>* samples, bool* ended);

private:
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace orv::video
