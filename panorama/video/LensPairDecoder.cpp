#include "panorama/video/LensPairDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace orv::panorama {

namespace {

using orv::video::HeldPicture;
using orv::video::VideoDecoder;
using orv::video::VideoFrame;
using orv::video::VideoInfo;
using orv::video::VideoPlane;

// At most this many pictures a side steps on to come in step with the other;
// past that they are taken as they come (two seconds at 30 a second).
constexpr int kMostSteps = 64;

// The thread the right side works on: one task at a time, started and then
// awaited by the caller.
class Companion {
public:
    Companion() : m_thread([this] { Run(); }) {}
    ~Companion() {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    void Start(std::function<void()> task) {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_task = std::move(task);
        }
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return !m_task; });
    }

private:
    void Run() {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_changed.wait(hold, [this] { return m_stop || m_task; });
            if (m_stop) return;
            hold.unlock();
            m_task();
            hold.lock();
            m_task = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::function<void()> m_task;  // set while one is to run or running
    bool m_stop = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

// A joined picture: both sides' own pictures, whose memory its planes point
// into, and from which the tools' conversion of a part is taken.
class JoinedPicture final : public HeldPicture {
public:
    JoinedPicture(VideoFrame left, VideoFrame right) : m_left(std::move(left)), m_right(std::move(right)) {}

    bool ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t stride) const override {
        const uint32_t seam = m_left.Width();
        const uint32_t end = x + width;
        if (x < seam && !m_left.ToBgra(x, y, std::min(end, seam) - x, height, out, stride)) return false;
        if (end > seam) {
            const uint32_t from = std::max(x, seam);
            if (!m_right.ToBgra(from - seam, y, end - from, height, out + size_t(from - x) * 4, stride)) return false;
        }
        return true;
    }

private:
    VideoFrame m_left, m_right;
};

// The refusal of two lenses' pictures of two sizes, at the open or later.
Result DifferInSize(uint32_t width, uint32_t height, uint32_t otherWidth, uint32_t otherHeight) {
    return Result::Fail(ResultStatus::BadInput, "its two lenses' pictures differ in size (" + std::to_string(width) +
                                                    "x" + std::to_string(height) + " and " +
                                                    std::to_string(otherWidth) + "x" + std::to_string(otherHeight) +
                                                    ")");
}

class LensPairDecoder final : public VideoDecoder {
public:
    LensPairDecoder(std::unique_ptr<VideoDecoder> left, std::unique_ptr<VideoDecoder> right, bool rightReadsSound)
        : m_left(std::move(left)), m_right(std::move(right)) {
        const VideoInfo& a = m_left->Info();
        const VideoInfo& b = m_right->Info();
        m_info = a;
        m_info.width = a.width + b.width;
        m_info.seconds = a.seconds > 0 && b.seconds > 0 ? std::min(a.seconds, b.seconds) : 0;
        m_info.hasAudio = a.hasAudio || b.hasAudio;
        const double rate = a.framesPerSecond > 0 ? a.framesPerSecond : b.framesPerSecond;
        m_halfPeriod = rate > 0 ? 0.5 / rate : 0.5 / 30;
        m_soundRight = b.hasAudio && (rightReadsSound || !a.hasAudio);
    }

    const VideoInfo& Info() const override { return m_info; }

    VideoDecoder* SoundSource() override { return (m_soundRight ? m_right : m_left)->SoundSource(); }

    Result Next(VideoFrame* frame) override {
        if (m_peeked) {
            *frame = std::move(*m_peeked);
            m_peeked.reset();
            return {};
        }
        frame->Reset();
        if (m_ended) return {};
        VideoFrame left, right;
        Result leftResult, rightResult;
        m_companion.Start([&] { rightResult = m_right->Next(&right); });
        leftResult = m_left->Next(&left);
        m_companion.Wait();
        return Paired(leftResult, rightResult, std::move(left), std::move(right), frame);
    }

    const VideoFrame* Peek() override {
        if (m_peeked) return &*m_peeked;
        VideoFrame frame;
        if (!Next(&frame) || frame.Empty()) return nullptr;
        m_peeked = std::move(frame);
        return &*m_peeked;
    }

    Result FrameAt(double seconds, VideoFrame* frame) override {
        m_peeked.reset();
        m_ended = false;
        frame->Reset();
        // Past the shorter side's end, both sides' last pictures.
        if (m_info.seconds > 0) seconds = std::min(seconds, m_info.seconds);
        VideoFrame left, right;
        Result leftResult, rightResult;
        m_companion.Start([&] { rightResult = m_right->FrameAt(seconds, &right); });
        leftResult = m_left->FrameAt(seconds, &left);
        m_companion.Wait();
        if (!leftResult) return leftResult;
        if (!rightResult) return rightResult.About("the other lens");
        // A side that ended before the time (a shorter one whose length the
        // container overstates) is at its last picture: the other comes to it.
        if (!left.Empty() && !right.Empty()) {
            const double apart = left.Seconds() - right.Seconds();
            if (apart > m_halfPeriod) {
                leftResult = m_left->FrameAt(right.Seconds(), &left);
            } else if (apart < -m_halfPeriod) {
                rightResult = m_right->FrameAt(left.Seconds(), &right);
            }
        }
        return Paired(leftResult, rightResult, std::move(left), std::move(right), frame);
    }

    void SkipToKeyframe(bool soonAfterAnother) override {
        // Never widened (a thread more than there are cores, for one decoder
        // whose frame threads wait on each other's pictures): two decoders
        // side by side fill each other's waits. At 5.7K in two tracks, two
        // alternating pairs of runs showed 16.6 and 15.6 pictures a second
        // against 16.5 and 15.0 widened, and held 85 MiB less.
        (void)soonAfterAnother;
        m_left->SkipToKeyframe(false);
        m_right->SkipToKeyframe(false);
    }

    double NextKeyframe() override {
        // The pair shows again from the later of the two keyframes.
        const double a = m_left->NextKeyframe(), b = m_right->NextKeyframe();
        return a < 0 || b < 0 ? -1 : std::max(a, b);
    }

private:
    // The two sides' pictures brought in step and joined into frame; empty
    // (the end) where either side has ended.
    Result Paired(Result leftResult, Result rightResult, VideoFrame left, VideoFrame right, VideoFrame* frame) {
        for (int step = 0;; ++step) {
            if (!leftResult) return leftResult;
            if (!rightResult) return rightResult.About("the other lens");
            if (left.Empty() || right.Empty()) {
                m_ended = true;
                return {};
            }
            const double apart = left.Seconds() - right.Seconds();
            if (std::fabs(apart) <= m_halfPeriod || step == kMostSteps) break;
            if (apart > 0)
                rightResult = m_right->Next(&right);
            else
                leftResult = m_left->Next(&left);
        }
        return Join(std::move(left), std::move(right), frame);
    }

    Result Join(VideoFrame left, VideoFrame right, VideoFrame* frame) {
        if (left.BitsPerSample() != right.BitsPerSample())
            return Result::Fail(ResultStatus::BadInput, "its two lenses' pictures differ in depth (" +
                                                            std::to_string(left.BitsPerSample()) + " and " +
                                                            std::to_string(right.BitsPerSample()) + " bits)");
        for (int i = 0; i < 3; ++i) {
            const VideoPlane &a = left.Plane(i), &b = right.Plane(i);
            if (a.width != b.width || a.height != b.height)
                return DifferInSize(left.Width(), left.Height(), right.Width(), right.Height());
        }
        // The right side's samples stay where its decoder made them: the
        // planes are joined, not copied.
        std::array<VideoPlane, 3> planes{};
        for (int i = 0; i < 3; ++i) {
            const VideoPlane &a = left.Plane(i), &b = right.Plane(i);
            planes[size_t(i)] = {a.data, a.bytesPerRow, 2 * a.width, a.height, a.width, b.data, b.bytesPerRow};
        }
        const orv::video::PictureFormat format{left.BitsPerSample(), left.Matrix(), left.FullRange()};
        const double seconds = left.Seconds();
        frame->Adopt(std::make_unique<JoinedPicture>(std::move(left), std::move(right)), planes, format, seconds);
        return {};
    }

    // Destroyed last of what decodes: the companion's thread ends first.
    std::unique_ptr<VideoDecoder> m_left, m_right;
    VideoInfo m_info;
    double m_halfPeriod = 0;
    bool m_soundRight = false;  // the right side reads the sound
    bool m_ended = false;
    std::optional<VideoFrame> m_peeked;
    Companion m_companion;
};

}  // namespace

Result PairLenses(std::unique_ptr<VideoDecoder> left, std::unique_ptr<VideoDecoder> right,
                  std::unique_ptr<VideoDecoder>* pair, bool rightReadsSound) {
    pair->reset();
    const VideoInfo& a = left->Info();
    const VideoInfo& b = right->Info();
    if (a.width != b.width || a.height != b.height)
        return DifferInSize(a.width, a.height, b.width, b.height);
    pair->reset(new LensPairDecoder(std::move(left), std::move(right), rightReadsSound));
    return {};
}

}  // namespace orv::panorama
