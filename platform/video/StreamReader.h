// One decoder going through a video's stream, for files without an index
// of their keyframes or a machine of one core (see VideoReader): a few
// pictures kept ready in order. While the decoder keeps up, a picture whose
// time has passed while a later one is due too is dropped; a slow decoder's
// late pictures are shown one after the other at up to twice the speed, as
// long as they keep within kMaxLag. A decoder that cannot keep up leaves out
// the end of each run between keyframes: once the clock nears the next
// keyframe's time by as much as a skip to it takes, it skips there, so that
// the keyframe comes about on time instead of after the late pictures
// before it. Where the file has no index of its keyframes, it skips only
// when the picture comes near kMaxLag behind the clock and is not catching
// up. Leaving out the end of a run is cheaper per picture shown than leaving
// out the pictures no other one needs (most B pictures) all along: those are
// the cheapest to decode, and without them frame threads wait on each
// other's reference pictures: at 5.7K that showed 15-25 % fewer pictures.
// Seeking drops what is ready and decodes on from the time asked for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/video/LatePictures.h"
#include "platform/video/VideoReader.h"

namespace orv::video {

// How far the picture must lag the clock before a skip to the next keyframe
// is thought of: less is a moment's hold-up, which a decoder that keeps up
// makes good by itself.
constexpr double kSkipLag = 0.1;

class StreamReader final : public VideoReader {
public:
    explicit StreamReader(std::unique_ptr<VideoDecoder> decoder, size_t ahead = 4);
    ~StreamReader() override;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    const VideoInfo& Info() const override { return m_info; }
    bool TakeDue(double seconds, VideoFrame* frame, std::vector<double>* dropped) override;
    bool TakeNext(VideoFrame* frame) override;
    void SeekTo(double seconds) override;
    void SetLooping(bool) override {}  // it decodes nothing ahead of a seek
    bool Ended() override;
    Result Failure() override;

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
    std::deque<ReadyPicture> m_ready;  // all of run 0: the stream is one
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
