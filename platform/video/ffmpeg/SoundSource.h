// A video file's sound, decoded by FFmpeg and resampled by libswresample to
// what the sound server is given: interleaved 32-bit float stereo at the
// stream's own rate, one sample frame after the other from any time on. It
// reads the file's one open (Demuxer) beside the pictures' decoder, each at
// its own pace: the pictures' seeks are the sound's too, and the sound goes
// on from the time each sought.
#pragma once

#include <memory>
#include <vector>

#include "platform/result/Result.h"

namespace orv::video {

class Demuxer;

class SoundSource {
public:
    static constexpr int kChannels = 2;

    SoundSource();
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    // Opens the best sound stream of the file (the one that goes with its
    // video stream pictures).
    Result Open(std::shared_ptr<Demuxer> demuxer, int pictures);
    int Rate() const;
    Demuxer& Source() { return *m_demuxer; }

    // The next Read starts with the sound of seconds: what comes before is
    // cut away, and a stream that starts later is led in by silence. The
    // pictures seek the file for both: where they have not yet sought to
    // seconds, the sound waits for their seek (Waiting).
    void SeekTo(double seconds);
    // Whether the sound waits for the pictures' seek: Read gives nothing
    // until it has come (the demuxer tells of seeks: TellOfSeeks).
    bool Waiting();

    // Appends the next samples (up to about maxFrames sample frames, at least
    // one decoded frame's) to *samples. *ended once the stream has given its
    // last. Damaged data is skipped; a failure is only a decoder that cannot
    // go on.
    Result Read(size_t maxFrames, std::vector<float>* samples, bool* ended);

private:
    // Starts afresh in the demuxer's generation current.
    void Restart(unsigned generation, double seconds);

    struct State;
    std::unique_ptr<State> m;
    std::shared_ptr<Demuxer> m_demuxer;
};

}  // namespace orv::video
