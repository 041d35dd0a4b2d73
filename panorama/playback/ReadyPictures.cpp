#include "panorama/playback/ReadyPictures.h"

#include <utility>

namespace orv::playback {

ReadyPictures::ReadyPictures(double framesPerSecond, size_t ahead)
    : m_ahead(ahead < 1 ? 1 : ahead), m_halfPeriod(framesPerSecond > 0 ? 0.5 / framesPerSecond : 1.0 / 60) {}

bool ReadyPictures::TakeSkip(bool* soonAfterAnother) {
    *soonAfterAnother = m_skipSoonAfter;
    return std::exchange(m_skip, false);
}

void ReadyPictures::Add(VideoFrame frame, double nextKeyframe, double now) {
    m_nextKey = nextKeyframe;
    NoteSkipDone(frame, now);
    m_ready.push_back(std::move(frame));
}

void ReadyPictures::End(Result failure, double nextKeyframe) {
    m_nextKey = nextKeyframe;
    m_failure = std::move(failure);
    m_atEnd = true;
    m_skipAsked = false;
}

void ReadyPictures::Restart() {
    m_ready.clear();
    m_skip = false;
    m_skipAsked = false;
    m_lastSkipAt = kLongAgo;
    m_lastLag = 0;
    m_takenAt = kLongAgo;
    m_lookedAt = kLongAgo;
    m_atEnd = false;
    m_failure = {};
}

bool ReadyPictures::TakeDue(double seconds, double now, VideoFrame* frame, std::vector<double>* dropped) {
    // A player that has not looked for a while: a window held up for a
    // moment.
    const bool playerHeldUp = seconds - std::exchange(m_lookedAt, seconds) > 2 * m_halfPeriod;
    if (m_ready.empty() || m_ready.front().Seconds() > seconds) {
        return false;
    }
    // The decoder keeps up while it has a picture ready that is not due yet,
    // or while it fills the queue as the player is held up: the player then
    // goes straight to the latest picture due. A queue full of late
    // pictures that the player is working through is a slow decoder's.
    const bool decoderBehind = m_ready.back().Seconds() <= seconds && (m_ready.size() < m_ahead || !playerHeldUp);
    // A slow decoder's late pictures are shown rather than dropped, each for
    // at least half a period (the video catches up at twice its speed), as
    // long as they keep within the lag allowed: they come in bursts (the
    // frame threads', and those the decoder holds at a skip), and dropping
    // all but the last of a burst threw away work the decoder could not
    // spare.
    while (m_ready.size() > 1 && m_ready[1].Seconds() <= seconds &&
           (!decoderBehind || seconds - m_ready.front().Seconds() > kMaxLag)) {
        dropped->push_back(m_ready.front().Seconds());
        m_ready.pop_front();
    }
    // The half period by the steady clock: the player's clock stands still
    // at the end of the sound, and follows the sound server's reports back
    // and forth by a few milliseconds.
    if (decoderBehind && now - m_takenAt < m_halfPeriod && seconds - m_ready.front().Seconds() <= kMaxLag) {
        return false;
    }
    *frame = std::move(m_ready.front());
    m_ready.pop_front();
    m_takenAt = now;
    const double lag = seconds - frame->Seconds();
    // Behind, with a slow decoder, and the clock as near the next keyframe
    // as a skip takes: the pictures still to be decoded before it would
    // only make it late, and every one after it.
    if (lag > kSkipLag && decoderBehind && !m_atEnd && m_nextKey > frame->Seconds() &&
        seconds + m_skipTakes >= m_nextKey)
        AskSkip(frame->Seconds(), now);
    // Near the lag allowed (the pictures the decoder holds still come
    // after this one), with nothing later ready because the decoder is
    // slow, and no nearer than last time: what is still to be decoded before
    // the next keyframe would be late too. A lag that shrinks (after a skip,
    // or a moment's hold-up) is the decoder catching up on its own.
    if (lag > kMaxLag - kHeldComeOut && lag >= m_lastLag && decoderBehind && !m_atEnd) AskSkip(frame->Seconds(), now);
    m_lastLag = lag;
    return true;
}

bool ReadyPictures::TakeNext(double now, VideoFrame* frame) {
    if (m_ready.empty()) return false;
    *frame = std::move(m_ready.front());
    m_ready.pop_front();
    m_lastLag = 0;
    m_takenAt = now;
    m_lookedAt = kLongAgo;
    return true;
}

void ReadyPictures::AskSkip(double seconds, double now) {
    if (m_skipAsked) return;  // the one under way goes there already
    m_skip = m_skipAsked = true;
    m_skipSoonAfter = seconds - m_lastSkipAt < kCloseSkips;
    m_lastSkipAt = seconds;
    m_skipTarget = m_nextKey;
    m_skipAskedAt = now;
}

void ReadyPictures::NoteSkipDone(const VideoFrame& frame, double now) {
    // Half a frame's leeway for the estimate of the keyframe's time.
    if (!m_skipAsked || frame.Seconds() < m_skipTarget - 0.02) return;
    m_skipAsked = false;
    if (m_skipTarget < 0) return;  // a skip to a keyframe the index did not know
    // Smoothed, so that one slow moment does not move the next skip far.
    m_skipTakes = 0.5 * m_skipTakes + 0.5 * (now - m_skipAskedAt);
}

}  // namespace orv::playback
