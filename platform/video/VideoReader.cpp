#include "platform/video/VideoReader.h"

#include <utility>

namespace orv::video {

VideoReader::VideoReader(std::unique_ptr<VideoDecoder> decoder, size_t ahead)
    : m_info(decoder->Info()),
      m_decoder(std::move(decoder)),
      m_ahead(ahead < 1 ? 1 : ahead),
      m_halfPeriod(m_info.framesPerSecond > 0 ? 0.5 / m_info.framesPerSecond : 1.0 / 60) {
    m_thread = std::thread([this] { Run(); });
}

VideoReader::~VideoReader() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void VideoReader::Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stop || m_seek || (!m_atEnd && m_ready.size() < m_ahead); });
        if (m_stop) return;
        const bool seek = std::exchange(m_seek, false);
        const double to = m_seekTo;
        const bool skip = std::exchange(m_skip, false);
        const unsigned generation = m_generation;
        hold.unlock();
        VideoFrame frame;
        if (skip) m_decoder->SkipToKeyframe();
        const Result r = seek ? m_decoder->FrameAt(to, &frame) : m_decoder->Next(&frame);
        const double nextKey = m_decoder->NextKeyframe();
        hold.lock();
        if (generation != m_generation) continue;  // a seek came meanwhile
        m_nextKey = nextKey;
        if (!r) {
            m_failure = r;
            m_atEnd = true;
            m_skipAsked = false;
        } else if (frame.Empty()) {
            m_atEnd = true;
            m_skipAsked = false;
        } else {
            NoteSkipDone(frame);
            m_ready.push_back(std::move(frame));
        }
    }
}

bool VideoReader::TakeDue(double seconds, VideoFrame* frame, std::vector<double>* dropped) {
    std::lock_guard<std::mutex> hold(m_lock);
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
    // By the steady clock: the player's clock stands still at the end of the
    // sound, and follows the sound server's reports back and forth by a few
    // milliseconds.
    if (decoderBehind && std::chrono::steady_clock::now() - m_takenAt < std::chrono::duration<double>(m_halfPeriod) &&
        seconds - m_ready.front().Seconds() <= kMaxLag) {
        m_wake.notify_all();  // room for the decoder, where pictures were dropped
        return false;
    }
    *frame = std::move(m_ready.front());
    m_ready.pop_front();
    m_takenAt = std::chrono::steady_clock::now();
    const double lag = seconds - frame->Seconds();
    // Behind, with a slow decoder, and the clock as near the next keyframe
    // as a skip takes: the pictures still to be decoded before it would
    // only make it late, and every one after it.
    if (lag > kSkipLag && decoderBehind && !m_atEnd && m_nextKey > frame->Seconds() &&
        seconds + m_skipTakes >= m_nextKey)
        AskSkip();
    // Near the lag allowed (the pictures the decoder holds still come
    // after this one), with nothing later ready because the decoder is
    // slow, and no nearer than last time: what is still to be decoded before
    // the next keyframe would be late too. A lag that shrinks (after a skip,
    // or a moment's hold-up) is the decoder catching up on its own.
    if (lag > kMaxLag - kHeldComeOut && lag >= m_lastLag && decoderBehind && !m_atEnd) AskSkip();
    m_lastLag = lag;
    m_wake.notify_all();
    return true;
}

void VideoReader::AskSkip() {
    if (m_skipAsked) return;  // the one under way goes there already
    m_skip = m_skipAsked = true;
    m_skipTarget = m_nextKey;
    m_skipAskedAt = std::chrono::steady_clock::now();
}

void VideoReader::NoteSkipDone(const VideoFrame& frame) {
    // Half a frame's leeway for the estimate of the keyframe's time.
    if (!m_skipAsked || frame.Seconds() < m_skipTarget - 0.02) return;
    m_skipAsked = false;
    if (m_skipTarget < 0) return;  // a skip to a keyframe the index did not know
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_skipAskedAt).count();
    // Smoothed, so that one slow moment does not move the next skip far.
    m_skipTakes = 0.5 * m_skipTakes + 0.5 * took;
}

bool VideoReader::TakeNext(VideoFrame* frame) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_ready.empty()) return false;
    *frame = std::move(m_ready.front());
    m_ready.pop_front();
    m_lastLag = 0;
    m_takenAt = std::chrono::steady_clock::now();
    m_lookedAt = -1e9;
    m_wake.notify_all();
    return true;
}

void VideoReader::SeekTo(double seconds) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ready.clear();
        m_seek = true;
        m_seekTo = seconds;
        m_skip = false;
        m_skipAsked = false;
        m_lastLag = 0;
        m_takenAt = {};
        m_lookedAt = -1e9;
        m_atEnd = false;
        m_failure = {};
        ++m_generation;
    }
    m_wake.notify_all();
}

bool VideoReader::Ended() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_atEnd && m_ready.empty();
}

Result VideoReader::Failure() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failure;
}

}  // namespace orv::video
