// A video decoded ahead of its playing, on a thread of its own: a few
// pictures kept ready in order, which the player takes as their times come
// on its clock. The player never waits for the decoder: a picture whose time
// has passed while a later one is due too is dropped; when the picture is
// more than kHurryLag behind, the decoder hurries (leaves out the pictures
// no other one needs) until it has caught up; and when the picture is more
// than kMaxLag behind the clock and not catching up, the decoder leaves out
// everything up to the next keyframe, so that the picture catches up with
// the sound. Seeking drops what is ready and decodes on from the time asked
// for.
#pragma once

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
// How far behind the decoder starts hurrying, and how near it must come
// again before it stops.
constexpr double kHurryLag = 0.1;
constexpr double kCaughtUpLag = 0.02;

class VideoReader {
public:
    // ahead: the pictures kept ready (each holds a decoded frame's memory).
    explicit VideoReader(std::unique_ptr<VideoDecoder> decoder, size_t ahead = 4);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    const VideoInfo& Info() const { return m_info; }

    // The picture due at seconds on the player's clock: the latest ready
    // one whose time has come, into frame; the ready ones before it are
    // dropped, their times added to *dropped. False when none is due yet
    // (frame untouched).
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

    VideoInfo m_info;
    std::unique_ptr<VideoDecoder> m_decoder;  // the thread's alone
    const size_t m_ahead;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<VideoFrame> m_ready;
    bool m_stop = false;
    bool m_atEnd = false;
    bool m_seek = false;
    double m_seekTo = 0;
    unsigned m_generation = 0;  // counts seeks: a picture decoded before one is dropped
    bool m_skip = false;        // the player has fallen behind
    bool m_hurry = false;       // the decoder is to hurry
    bool m_hurrying = false;    // as the decoder was last told (the thread's alone)
    double m_lastLag = 0;       // how far the last picture taken was behind the clock
    Result m_failure;
    std::thread m_thread;
};

}  // namespace orv::video
