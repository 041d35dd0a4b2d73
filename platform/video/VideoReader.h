// A video decoded ahead of its playing, on a thread of its own: a few
// pictures kept ready in order, which the player takes as their times come
// on its clock. The player never waits for the decoder. While the decoder
// keeps up, a picture whose time has passed while a later one is due too is
// dropped; a slow decoder's late pictures are shown one after the other at
// up to twice the speed, as long as they keep within kMaxLag. A decoder that
// cannot keep up leaves out the end of each run between keyframes: once the
// clock nears the next keyframe's time by as much as a skip to it takes, it
// skips there, so that the keyframe comes about on time instead of after the
// late pictures before it. Where the file has no index of its keyframes, it
// skips only when the picture comes near kMaxLag behind the clock and is
// not catching up. Either way the picture never lags the sound by much more
// than kMaxLag. Leaving out the end of a run is cheaper per picture shown
// than leaving out the pictures no other one needs (most B pictures) all
// along: those are the cheapest to decode, and without them frame threads
// wait on each other's reference pictures: at 5.7K that showed 15-25 %
// fewer pictures. One decoder with its frame threads also did better than
// two decoders at once, each on its own run between keyframes: on two cores
// those showed 4-6 % fewer pictures at 5.7K, held 290 MiB more, and at 4K
// dropped pictures where one decoder dropped none. Seeking drops what is
// ready and decodes on from the time asked for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/result/Result.h"
#include "platform/video/VideoDecoder.h"

namespace orv::video {

// How far the picture may lag the clock before the decoder skips ahead.
constexpr double kMaxLag = 0.5;
// How far the picture must lag the clock before a skip to the next keyframe
// is thought of: less is a moment's hold-up, which a decoder that keeps up
// makes good by itself.
constexpr double kSkipLag = 0.1;
// How long the pictures a decoder holds take to come out once it is told to
// skip: a skip asked for only at kMaxLag behind would show them later than
// that. At 5.7K on two cores a decoder that keeps falling behind has three
// frame threads, which hold three pictures, and gives 12 to 15 a second
// when the machine is slow. With 0.15 s (two pictures at that rate), six
// rounds of 40 s showed pictures up to 0.59 s behind the sound in two; with
// 0.25 s, at most 0.46 s in three rounds, at the same rate.
constexpr double kHeldComeOut = 0.25;

class VideoReader {
public:
    // ahead: the pictures kept ready (each holds a decoded frame's memory).
    explicit VideoReader(std::unique_ptr<VideoDecoder> decoder, size_t ahead = 4);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    const VideoInfo& Info() const { return m_info; }

    // The picture due at seconds on the player's clock, into frame: the
    // latest ready one whose time has come, the ready ones before it
    // dropped, or, where the decoder is slow, the earliest one not more
    // than kMaxLag late, half a period after the last at the soonest. The
    // times of the dropped ones are added to *dropped. False when none is
    // due yet (frame untouched).
    bool TakeDue(double seconds, VideoFrame* frame, std::vector<double>* dropped);
    // The next ready picture, whatever its time (the first one of a start
    // or a seek). False when none is ready yet.
    bool TakeNext(VideoFrame* frame);

    // Drops what is ready and decodes from the picture shown at seconds.
    void SeekTo(double seconds);

    // Whether the decoder has given its last picture and none is ready.
    bool Ended();
    // Why decoding stopped early, when it did.
    Result Failure();

private:
    void Run();
    // Tells the decoder to skip to its next keyframe (the lock held).
    void AskSkip();
    // Notes a picture the decoder gave (the lock held): whether it ends a
    // skip asked for, and how long that skip took.
    void NoteSkipDone(const VideoFrame& frame);

    VideoInfo m_info;
    std::unique_ptr<VideoDecoder> m_decoder;  // the thread's alone
    const size_t m_ahead;
    const double m_halfPeriod;  // half the time between pictures
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<VideoFrame> m_ready;
    bool m_stop = false;
    bool m_atEnd = false;
    bool m_seek = false;
    double m_seekTo = 0;
    unsigned m_generation = 0;  // counts seeks: a picture decoded before one is dropped
    bool m_skip = false;        // the player has fallen behind
    double m_lastLag = 0;       // how far the last picture taken was behind the clock
    double m_lookedAt = -1e9;   // the clock when the player last looked for a picture
    double m_nextKey = -1;      // when the keyframe a skip goes to is shown (negative: unknown)
    bool m_skipAsked = false;   // a skip is under way
    double m_skipTarget = -1;   // the keyframe it goes to
    std::chrono::steady_clock::time_point m_skipAskedAt;
    double m_skipTakes = 0.3;   // seconds from asking for a skip to the keyframe's picture, as lately measured
    // When the last picture was taken, by the steady clock.
    std::chrono::steady_clock::time_point m_takenAt;
    Result m_failure;
    std::thread m_thread;
};

}  // namespace orv::video
