// The pictures a video's decoder has made ready, in order, and the rules by
// which a player takes them as their times come on its clock. The player
// never waits for the decoder. While the decoder keeps up, a picture whose
// time has passed while a later one is due too is dropped; a slow decoder's
// late pictures are shown one after the other at up to twice the speed, as
// long as they keep within kMaxLag. A decoder that cannot keep up leaves out
// the end of each run between keyframes: once the clock nears the next
// keyframe's time by as much as a skip to it takes, it skips there, so that
// the keyframe comes about on time instead of after the late pictures
// before it. Where the file has no index of its keyframes, it skips only
// when the picture comes near kMaxLag behind the clock and is not catching
// up. Either way the picture never lags the sound by much more than kMaxLag.
// Leaving out the end of a run is cheaper per picture shown than leaving out
// the pictures no other one needs (most B pictures) all along: those are the
// cheapest to decode, and without them frame threads wait on each other's
// reference pictures: at 5.7K that showed 15-25 % fewer pictures. One
// decoder with its frame threads also did better than two decoders at once,
// each on its own run between keyframes: on two cores those showed 4-6 %
// fewer pictures at 5.7K, held 290 MiB more, and at 4K dropped pictures
// where one decoder dropped none.
//
// Nothing here reads a clock or waits: every time comes from the caller,
// `seconds` on the player's clock (the video's time) and `now` on a steady
// clock (the reader's), so that the rules can be played through on a clock
// a test steps. Not safe for two threads at once: the reader calls it with
// its lock held.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "panorama/playback/PlaybackTimes.h"
#include "platform/result/Result.h"
#include "platform/video/VideoFrame.h"

namespace orv::playback {

using orv::video::VideoFrame;

class ReadyPictures {
public:
    // ahead: the pictures kept ready (each holds a decoded frame's memory).
    ReadyPictures(double framesPerSecond, size_t ahead);

    // The decoder's side.
    // Whether the decoder is to make another picture: there is room for
    // one, and it has not given its last.
    bool WantsMore() const { return !m_atEnd && m_ready.size() < m_ahead; }
    // Whether the decoder is to skip to its next keyframe before its next
    // picture: true once for each skip asked for; *soonAfterAnother: the
    // skip comes within kCloseSkips of the one before (since the last
    // start or seek), from a decoder that keeps falling behind.
    bool TakeSkip(bool* soonAfterAnother);
    // A picture the decoder gave at now; nextKeyframe: when the keyframe
    // after what it has read shows (negative: unknown).
    void Add(VideoFrame frame, double nextKeyframe, double now);
    // The decoder has given its last picture; failure: why it stopped
    // early, when it did.
    void End(Result failure, double nextKeyframe);
    // Drops every picture ready and what was noted of the playing so far:
    // the decoder goes on from a time sought.
    void Restart();

    // The player's side.
    // The picture due at seconds on the player's clock, into frame: the
    // latest ready one whose time has come, the ready ones before it
    // dropped, or, where the decoder is slow, the earliest one not more
    // than kMaxLag late, half a period after the last at the soonest (by
    // now). The times of the dropped ones are added to *dropped. False when
    // none is due yet (frame untouched).
    bool TakeDue(double seconds, double now, VideoFrame* frame, std::vector<double>* dropped);
    // The next ready picture, whatever its time (the first one of a start
    // or a seek). False when none is ready yet.
    bool TakeNext(double now, VideoFrame* frame);

    bool HasPicture() const { return !m_ready.empty(); }
    // Whether the decoder has made all it may for now: every place is
    // taken, or it has given its last.
    bool Filled() const { return m_atEnd || m_ready.size() >= m_ahead; }
    // Whether the decoder has given its last picture and none is ready.
    bool Ended() const { return m_atEnd && m_ready.empty(); }
    // Why decoding stopped early, when it did.
    const Result& Failure() const { return m_failure; }

private:
    // Asks the decoder to skip to its next keyframe, at the picture of
    // seconds.
    void AskSkip(double seconds, double now);
    // Whether a picture the decoder gave ends a skip asked for, and how long
    // that skip took.
    void NoteSkipDone(const VideoFrame& frame, double now);

    static constexpr double kLongAgo = -1e18;

    const size_t m_ahead;
    const double m_halfPeriod;  // half the time between pictures
    std::deque<VideoFrame> m_ready;
    bool m_atEnd = false;
    Result m_failure;
    bool m_skip = false;          // the decoder is to skip before its next picture
    bool m_skipSoonAfter = false;  // that skip comes soon after the one before
    double m_lastSkipAt = kLongAgo;  // the picture's time at the last skip asked for
    double m_lastLag = 0;         // how far the last picture taken was behind the clock
    double m_lookedAt = kLongAgo;  // the player's clock when it last looked for a picture
    double m_takenAt = kLongAgo;   // when the last picture was taken, by the steady clock
    double m_nextKey = -1;        // when the keyframe a skip goes to shows (negative: unknown)
    bool m_skipAsked = false;     // a skip is under way
    double m_skipTarget = -1;     // the keyframe it goes to
    double m_skipAskedAt = 0;     // by the steady clock
    double m_skipTakes = kFirstSkipTakes;  // from asking for a skip to the keyframe's picture, as lately measured
};

}  // namespace orv::playback
