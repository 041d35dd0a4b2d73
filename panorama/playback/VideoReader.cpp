/*
 * Decodes a video on a thread of its own into ReadyPictures, ahead of the player. One mutex guards
 * the queue and the seek state. m_wake wakes the decoder's thread to stop, to seek or to refill,
 * and m_gave wakes those waiting for a picture or the end. The decoder runs with the lock
 * released, and a generation count, read before each decode, throws away a picture that a SeekTo
 * made stale.
 */
#include "panorama/playback/VideoReader.h"

#include <utility>

namespace orv::playback {

VideoReader::VideoReader(std::unique_ptr<VideoDecoder> decoder, const orv::clock::Clock& clock, size_t ahead)
    : m_info(decoder->Info()),
      m_decoder(std::move(decoder)),
      m_clock(clock),
      m_pictures(m_info.framesPerSecond, ahead) {
    // Started in the body, so every member the thread reads is already built.
    m_thread = std::thread([this] { Run(); });
}

VideoReader::~VideoReader() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Set under the lock so the thread cannot test its wait predicate between this store and
        // the notify and then sleep through the wake.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void VideoReader::Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stop || m_seek || m_pictures.WantsMore(); });
        if (m_stop) return;
        const bool seek = std::exchange(m_seek, false);
        const double to = m_seekTo;
        bool soonAfterAnother = false;
        const bool skip = m_pictures.TakeSkip(&soonAfterAnother);
        const unsigned generation = m_generation;
        // Released while decoding, so TakeDue, TakeNext and SeekTo never wait on a slow decode.
        hold.unlock();
        VideoFrame frame;
        if (skip) m_decoder->SkipToKeyframe(soonAfterAnother);
        const Result r = seek ? m_decoder->FrameAt(to, &frame) : m_decoder->Next(&frame);
        const double nextKey = m_decoder->NextKeyframe();
        const double now = m_clock.Now();
        hold.lock();
        // For example, generation 3 read here while a SeekTo raised it to 4: the frame is dropped
        // and, m_seek being set, the next turn decodes at the new time.
        if (generation != m_generation) continue;  // a seek came meanwhile
        // A failing result and an empty frame both end the queue; End keeps the result for
        // Failure.
        if (!r || frame.Empty())
            m_pictures.End(r, nextKey);
        else
            m_pictures.Add(std::move(frame), nextKey, now);
        m_gave.notify_all();
    }
}

bool VideoReader::TakeDue(double seconds, VideoFrame* frame, std::vector<double>* dropped) {
    bool taken;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        taken = m_pictures.TakeDue(seconds, m_clock.Now(), frame, dropped);
    }
    m_wake.notify_all();  // room for the decoder, where pictures were taken or dropped
    return taken;
}

bool VideoReader::TakeNext(VideoFrame* frame) {
    bool taken;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        taken = m_pictures.TakeNext(m_clock.Now(), frame);
    }
    if (taken) m_wake.notify_all();
    return taken;
}

void VideoReader::SeekTo(double seconds) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pictures.Restart();
        m_seek = true;
        m_seekTo = seconds;
        ++m_generation;
    }
    m_wake.notify_all();
}

bool VideoReader::WaitForPicture(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(m_lock);
    // A seek the thread has not yet taken up counts as not ready, so no wait returns on pictures
    // from before it.
    return m_gave.wait_for(hold, timeout, [this] { return !m_seek && (m_pictures.HasPicture() || m_pictures.Ended()); });
}

bool VideoReader::WaitFilled(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_gave.wait_for(hold, timeout, [this] { return !m_seek && m_pictures.Filled(); });
}

bool VideoReader::Ended() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pictures.Ended();
}

Result VideoReader::Failure() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pictures.Failure();
}

}  // namespace orv::playback
