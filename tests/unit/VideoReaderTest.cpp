// A video decoded ahead on its own thread and taken by a player's clock:
// every picture in step, late ones dropped, a seek, the end and a file cut
// short. The clip has a picture every 0.1 s for 3 s, a keyframe each second.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/video/VideoReader.h"

using namespace orv::video;

namespace {

std::unique_ptr<VideoReader> Reader(const char* name) {
    std::unique_ptr<VideoDecoder> decoder;
    const orv::Result opened =
        VideoDecoder::Open(std::string(ORV_FIXTURE_DIR) + "/videos/" + name, 2, &decoder);
    EXPECT_TRUE(opened) << opened.reason;
    return opened ? std::make_unique<VideoReader>(std::move(decoder)) : nullptr;
}

// The picture due at seconds, waiting up to a second for the decoder; its
// time, or -1 when none came.
double Due(VideoReader& reader, double seconds, std::vector<double>* dropped) {
    VideoFrame frame;
    for (int i = 0; i < 1000; ++i) {
        if (reader.TakeDue(seconds, &frame, dropped)) return frame.Seconds();
        if (reader.Ended()) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// Whether two pictures hold the same samples.
bool SamePicture(const VideoFrame& a, const VideoFrame& b) {
    if (a.Empty() || b.Empty() || a.BitsPerSample() != b.BitsPerSample()) return false;
    const size_t bytes = a.BitsPerSample() > 8 ? 2 : 1;
    for (int p = 0; p < 3; ++p) {
        const VideoPlane &x = a.Plane(p), &y = b.Plane(p);
        if (x.width != y.width || x.height != y.height) return false;
        for (uint32_t row = 0; row < x.height; ++row)
            if (std::memcmp(x.data + size_t(row) * size_t(x.bytesPerRow), y.data + size_t(row) * size_t(y.bytesPerRow),
                            x.width * bytes) != 0)
                return false;
    }
    return true;
}

}  // namespace

TEST(VideoReader, EveryPictureInStep) {
    auto reader = Reader("plain_2to1.mp4");
    ASSERT_TRUE(reader);
    std::vector<double> dropped;
    for (int i = 0; i < 30; ++i) {
        const double t = i * 0.1;
        EXPECT_NEAR(Due(*reader, t + 1e-6, &dropped), t, 1e-6) << "picture " << i;
    }
    EXPECT_TRUE(dropped.empty());
    // Nothing is due before its time.
    VideoFrame frame;
    EXPECT_FALSE(reader->TakeDue(2.95, &frame, &dropped));
    EXPECT_EQ(Due(*reader, 10, &dropped), -1);
    EXPECT_TRUE(reader->Ended());
    EXPECT_TRUE(reader->Failure());
}

TEST(VideoReader, ASlowPlayerDropsAndCatchesUp) {
    auto reader = Reader("plain_2to1.mp4");
    ASSERT_TRUE(reader);
    std::vector<double> dropped;
    std::vector<double> shown;
    // A player that looks only every 0.35 s, and once not for 1.6 s.
    // Between its looks, as between a window's frames, the decoder works.
    for (double clock : {0.0, 0.35, 0.7, 2.3, 2.32, 2.34, 2.65, 3.0}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double t = Due(*reader, clock + 1e-6, &dropped);
        if (t < 0) continue;
        shown.push_back(t);
        EXPECT_LE(t, clock + 1e-9);
        // The decoder catches up after the stall.
        if (clock > 2.5) {
            EXPECT_GE(t, clock - kMaxLag) << "at " << clock;
        }
    }
    ASSERT_GE(shown.size(), 4u);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
    // The times of the dropped pictures: each one no picture shown, and
    // earlier than the last one shown.
    EXPECT_FALSE(dropped.empty());
    for (double t : dropped) {
        EXPECT_EQ(std::count(shown.begin(), shown.end(), t), 0) << t;
        EXPECT_LT(t, shown.back());
    }
}

TEST(VideoReader, SkippingToTheNextKeyframe) {
    // What a reader asks of its decoder when the picture falls behind, in
    // each container and with pictures reordered (H.264, and H.265 with
    // open GOPs, whose pictures just before a keyframe are decoded after
    // it) or not (VP9).
    for (const char* name : {"plain_2to1.mp4", "equirect_h264.mkv", "equirect_h265.mp4", "equirect_vp9.webm"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<VideoDecoder> decoder;
        ASSERT_TRUE(VideoDecoder::Open(std::string(ORV_FIXTURE_DIR) + "/videos/" + name, 2, &decoder));
        VideoFrame frame;
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(decoder->Next(&frame));
        EXPECT_NEAR(frame.Seconds(), 0.3, 1e-6);
        // The keyframe a skip goes to, from the file's index: the first one
        // after what the decoder has read (H.265's keyframe at 1 s is read
        // already, before the pictures just ahead of it).
        const double key = decoder->NextKeyframe();
        EXPECT_TRUE(std::abs(key - 1.0) < 1e-3 || std::abs(key - 2.0) < 1e-3) << key;
        decoder->SkipToKeyframe();
        decoder->SkipToKeyframe();  // a second call adds nothing
        // The pictures under way come first, in order, each whole (none
        // decoded from a picture left out); the rest of those before the
        // keyframe are left out.
        std::unique_ptr<VideoDecoder> plain;
        ASSERT_TRUE(VideoDecoder::Open(std::string(ORV_FIXTURE_DIR) + "/videos/" + name, 2, &plain));
        VideoFrame expected;
        std::vector<double> before;
        for (;;) {
            ASSERT_TRUE(decoder->Next(&frame));
            ASSERT_FALSE(frame.Empty());
            if (frame.Seconds() > key - 0.05) break;
            EXPECT_GT(frame.Seconds(), before.empty() ? 0.3 : before.back());
            before.push_back(frame.Seconds());
            ASSERT_TRUE(plain->FrameAt(frame.Seconds(), &expected));
            EXPECT_TRUE(SamePicture(frame, expected)) << "the picture at " << frame.Seconds();
            // They come at once, before the keyframe is read (and decoded,
            // which for a large picture takes long): the next keyframe is
            // still the one the skip goes to.
            EXPECT_NEAR(decoder->NextKeyframe(), key, 1e-3) << "after the picture at " << frame.Seconds();
        }
        EXPECT_LT(before.size(), size_t(std::lround((key - 0.3) / 0.1)) - 1);
        EXPECT_NEAR(frame.Seconds(), key, 1e-6);
        // The clip's keyframes are at 0, 1 and 2 s.
        if (key < 1.5) {
            EXPECT_NEAR(decoder->NextKeyframe(), 2.0, 1e-3);
        } else {
            EXPECT_LT(decoder->NextKeyframe(), 0);
        }
        // and on from there, every picture, each as a plain decoding from
        // that keyframe makes it: nothing left out was needed.
        ASSERT_TRUE(plain->FrameAt(key, &expected));
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                ASSERT_TRUE(decoder->Next(&frame));
                ASSERT_TRUE(plain->Next(&expected));
            }
            EXPECT_NEAR(frame.Seconds(), key + 0.1 * i, 1e-6);
            EXPECT_TRUE(SamePicture(frame, expected)) << "the picture at " << frame.Seconds();
        }
        // A second skip soon after (a decoder that keeps falling behind,
        // which goes on with a thread more): from the next keyframe on,
        // again every picture as a plain decoding makes it.
        if (key < 1.5) {
            decoder->SkipToKeyframe();
            do {
                ASSERT_TRUE(decoder->Next(&frame));
                ASSERT_FALSE(frame.Empty());
            } while (frame.Seconds() < 2.0 - 0.05);
            ASSERT_TRUE(plain->FrameAt(2.0, &expected));
            for (int i = 0; i < 4; ++i) {
                if (i > 0) {
                    ASSERT_TRUE(decoder->Next(&frame));
                    ASSERT_TRUE(plain->Next(&expected));
                }
                EXPECT_NEAR(frame.Seconds(), 2.0 + 0.1 * i, 1e-6);
                EXPECT_TRUE(SamePicture(frame, expected)) << "the picture at " << frame.Seconds();
            }
        }
        // Past the last keyframe, a skip leaves nothing but what is under
        // way: the stream ends.
        ASSERT_TRUE(decoder->FrameAt(2.5, &frame));
        EXPECT_LT(decoder->NextKeyframe(), 0);
        decoder->SkipToKeyframe();
        double last = frame.Seconds();
        while (decoder->Next(&frame) && !frame.Empty()) {
            EXPECT_GT(frame.Seconds(), last);
            last = frame.Seconds();
        }
        EXPECT_TRUE(frame.Empty());
        EXPECT_LE(last, 2.9 + 1e-6);
    }
}

namespace {

// A decoder that takes 0.15 s for each picture of a clip with ten a second
// and a keyframe each second: two thirds of the rate it must keep. Told to
// skip, it first gives the pictures it holds (held of them) at once, as a
// decoder with frame threads does; it notes the times of all it gives.
class SlowDecoder final : public VideoDecoder {
public:
    static constexpr double kCost = 0.15;
    explicit SlowDecoder(int held = 0) : m_held(held) {
        m_info.width = m_info.height = 1;
        m_info.seconds = 5;
        m_info.framesPerSecond = 10;
    }
    const VideoInfo& Info() const override { return m_info; }
    orv::Result Next(VideoFrame* frame) override {
        frame->Reset();
        if (m_holding > 0 && --m_holding == 0) m_next = m_skipTo;
        if (m_next >= 50) return {};
        if (m_holding == 0) std::this_thread::sleep_for(std::chrono::duration<double>(kCost));
        struct Held final : HeldPicture {
            bool ToBgra(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*, size_t) const override { return false; }
        };
        static const uint8_t sample = 0;
        std::array<VideoPlane, 3> planes;
        for (VideoPlane& plane : planes) plane = {&sample, 1, 1, 1};
        frame->Adopt(std::make_unique<Held>(), planes, {}, m_next * 0.1);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_given.push_back(frame->Seconds());
        }
        ++m_next;
        return {};
    }
    orv::Result FrameAt(double seconds, VideoFrame* frame) override {
        m_next = int(std::lround(seconds * 10));
        m_holding = 0;
        return Next(frame);
    }
    void SkipToKeyframe() override {
        ++skips;
        m_skipTo = std::min(50, (m_next + 9) / 10 * 10);
        m_holding = std::min(m_held, m_skipTo - m_next) + 1;
        if (m_holding == 1) {  // nothing held: on to the keyframe at once
            m_next = m_skipTo;
            m_holding = 0;
        }
    }
    double NextKeyframe() override {
        const int at = m_holding > 0 ? m_skipTo : m_next;
        return at < 40 ? (at + 9) / 10 * 1.0 : -1;
    }
    std::vector<double> Given() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_given;
    }
    std::atomic<int> skips{0};

private:
    VideoInfo m_info;
    const int m_held;
    int m_next = 0;
    int m_skipTo = 0;
    int m_holding = 0;  // 1 + the held pictures still to come at once, after a skip
    std::mutex m_lock;
    std::vector<double> m_given;
};

}  // namespace

TEST(VideoReader, ADecoderTooSlowLeavesOutTheEndOfEachSecond) {
    // Played by a clock that runs in real time, the decoder skips to each
    // keyframe shortly before its time: the keyframes show about on time,
    // the picture never lags by more than allowed, and what is shown is
    // near all the decoder can give. The pictures a decoder holds at a skip
    // come at once, late: they are shown one after the other, each for at
    // least half a period, rather than all but the last dropped.
    for (int held : {0, 3}) {
        SCOPED_TRACE(held);
        auto owned = std::make_unique<SlowDecoder>(held);
        SlowDecoder* decoder = owned.get();
        VideoReader reader(std::move(owned));
        VideoFrame frame;
        ASSERT_TRUE([&] {
            for (int i = 0; i < 1000 && !reader.TakeNext(&frame); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return !frame.Empty();
        }());
        const auto start = std::chrono::steady_clock::now();
        std::vector<double> dropped;
        struct Shown {
            double picture, clock;
            double after;  // the clock when TakeDue had given it
        };
        std::vector<Shown> shown;
        const auto since = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        for (;;) {
            const double clock = since();
            if (clock > 4.5 || reader.Ended()) break;
            if (reader.TakeDue(clock, &frame, &dropped)) shown.push_back({frame.Seconds(), clock, since()});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (const Shown& s : shown) EXPECT_LT(s.clock - s.picture, kMaxLag + 0.1) << s.picture;
        for (size_t i = 1; i < shown.size(); ++i) {
            EXPECT_GT(shown[i].picture, shown[i - 1].picture);
            // Half of the clip's 0.1 s period, less the clock's rounding.
            // The reader takes its own time within each call: from before
            // the call that gave one picture to after the call that gave the
            // next, however long either call waited for its lock.
            EXPECT_GE(shown[i].after - shown[i - 1].clock, 0.049) << shown[i].picture;
        }
        for (double key : {1.0, 2.0, 3.0, 4.0}) {
            const auto at = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.picture == key; });
            ASSERT_NE(at, shown.end()) << "keyframe " << key << " not shown";
            EXPECT_LT(at->clock - key, 0.3) << "keyframe " << key;
        }
        EXPECT_GE(decoder->skips.load(), 3);
        // The decoder gives 6.7 pictures a second; a skip that came late or
        // early, or pictures dropped that came together, would cost more
        // than a few of them.
        EXPECT_GE(shown.size(), size_t(0.8 * 4.5 / SlowDecoder::kCost)) << shown.size();
        // Nearly every picture decoded is shown.
        const std::vector<double> given = decoder->Given();
        const auto lost = std::count_if(given.begin(), given.end(), [&](double t) {
            return t < shown.back().picture && std::find(dropped.begin(), dropped.end(), t) != dropped.end();
        });
        EXPECT_LE(lost * 10, std::ptrdiff_t(given.size())) << lost << " of " << given.size() << " dropped";
    }
}

TEST(VideoReader, SeekAndTheEnd) {
    auto reader = Reader("plain_2to1.mp4");
    ASSERT_TRUE(reader);
    std::vector<double> dropped;
    EXPECT_NEAR(Due(*reader, 1e-6, &dropped), 0, 1e-6);
    reader->SeekTo(2.0);
    EXPECT_NEAR(Due(*reader, 2.0 + 1e-6, &dropped), 2.0, 1e-6);
    EXPECT_NEAR(Due(*reader, 2.1 + 1e-6, &dropped), 2.1, 1e-6);
    // On to the end, and past it: the last picture is shown last.
    double last = -1;
    for (double clock = 2.2; clock < 3.5; clock += 0.1) {
        const double t = Due(*reader, clock + 1e-6, &dropped);
        if (t >= 0) last = t;
    }
    EXPECT_NEAR(last, 2.9, 1e-6);
    EXPECT_TRUE(reader->Ended());
    dropped.clear();
    // From the end, a seek back plays again.
    reader->SeekTo(0.5);
    EXPECT_FALSE(reader->Ended());
    EXPECT_NEAR(Due(*reader, 0.5 + 1e-6, &dropped), 0.5, 1e-6);
    EXPECT_NEAR(Due(*reader, 0.6 + 1e-6, &dropped), 0.6, 1e-6);
    EXPECT_TRUE(dropped.empty());
}

TEST(VideoReader, AFileCutShortEndsWhereItEnds) {
    // Matroska's cues come at the end, and are lost with it; the MP4 has its
    // index at the front, which lists a keyframe past the cut.
    const struct {
        const char* name;
        double lastAtLeast;
    } kCut[] = {{"truncated.mkv", 0.5}, {"truncated_indexed.mp4", 1.0}};
    for (const auto& cut : kCut) {
        SCOPED_TRACE(cut.name);
        auto reader = Reader(cut.name);
        ASSERT_TRUE(reader);
        std::vector<double> dropped;
        double last = -1;
        VideoFrame frame;
        for (int i = 0; i < 40; ++i) {
            const double clock = i * 0.1 + 1e-6;
            // Only what is due: the pictures the cut lost leave gaps.
            if (reader->TakeDue(clock, &frame, &dropped)) last = frame.Seconds();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GE(last, cut.lastAtLeast);
        EXPECT_LT(last, 2.0);
        EXPECT_TRUE(reader->Ended());
        EXPECT_TRUE(reader->Failure()) << reader->Failure().reason;
    }
}

TEST(VideoDecoder, SeekingToAnyPicture) {
    // Every picture, as the decoding from the start makes it, in clips with
    // reordered pictures (H.264, and H.265 with open GOPs, whose last
    // pictures before a keyframe are decoded after it, from the pictures
    // before it: MP4's demuxer takes a seek to them to that keyframe) or not
    // (VP9), in MP4 (whose index holds decoding times) and Matroska (showing
    // times).
    for (const char* name : {"plain_2to1.mp4", "equirect_h264.mkv", "equirect_h265.mp4", "equirect_vp9.webm"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<VideoDecoder> sought, plain;
        const std::string path = std::string(ORV_FIXTURE_DIR) + "/videos/" + name;
        ASSERT_TRUE(VideoDecoder::Open(path, 2, &sought));
        ASSERT_TRUE(VideoDecoder::Open(path, 2, &plain));
        for (int i = 0; i < 30; ++i) {
            VideoFrame frame, expected;
            ASSERT_TRUE(plain->Next(&expected));
            ASSERT_TRUE(sought->FrameAt(i * 0.1, &frame));
            EXPECT_NEAR(frame.Seconds(), i * 0.1, 1e-6);
            EXPECT_TRUE(SamePicture(frame, expected)) << "the picture at " << i * 0.1;
        }
    }
}

TEST(VideoReader, AClockThatStandsStillPastTheEndStillGetsTheLastPictures) {
    // The player's clock stops where the sound ends, which may be before
    // the last pictures have come: late ones are still given one after the
    // other, until the end.
    auto reader = Reader("plain_2to1.mp4");
    ASSERT_TRUE(reader);
    std::vector<double> dropped;
    double last = -1;
    VideoFrame frame;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!reader->Ended() && std::chrono::steady_clock::now() < until) {
        if (reader->TakeDue(3.0, &frame, &dropped)) last = frame.Seconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(reader->Ended());
    EXPECT_NEAR(last, 2.9, 1e-6);
}

TEST(VideoReader, AContainerThatSaysLittleInItsHeadersIsProbed) {
    // MP4 and Matroska are read from their headers alone; a transport
    // stream (here under an MP4's name) is probed, and plays as the MP4 it
    // was made from: the same size and rate, its times from 0.
    std::unique_ptr<VideoDecoder> probed, plain;
    const std::string videos = std::string(ORV_FIXTURE_DIR) + "/videos/";
    ASSERT_TRUE(VideoDecoder::Open(videos + "transport_stream.mp4", 2, &probed));
    ASSERT_TRUE(VideoDecoder::Open(videos + "plain_2to1.mp4", 2, &plain));
    EXPECT_EQ(probed->Info().width, plain->Info().width);
    EXPECT_EQ(probed->Info().height, plain->Info().height);
    EXPECT_NEAR(probed->Info().framesPerSecond, 10, 1e-6);
    VideoFrame a, b;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(probed->Next(&a));
        ASSERT_TRUE(plain->Next(&b));
        EXPECT_NEAR(a.Seconds(), i * 0.1, 1e-6);
        EXPECT_TRUE(SamePicture(a, b)) << "the picture at " << b.Seconds();
    }
}
