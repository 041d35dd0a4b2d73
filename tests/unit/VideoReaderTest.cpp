// A video decoded ahead on its own thread and taken by a player's clock:
// every picture in step, late ones dropped, a seek, the end and a file cut
// short. The clip has a picture every 0.1 s for 3 s, a keyframe each second.
// The reader's own clock is one the test steps, and the test waits for the
// decoder to have made all it may before each look: what is taken depends
// on the steps alone. The rules for a decoder too slow for its video are
// played through on ReadyPictures, with a decoder that is slow in the
// test's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "panorama/playback/ReadyPictures.h"
#include "panorama/playback/VideoReader.h"
#include "support/TestClocks.h"

using namespace orv::video;
using namespace orv::playback;
using orv::test::SteppedClock;

namespace {

// Long enough for any decoder on any machine: only a hang reaches it.
constexpr std::chrono::seconds kHang(60);

std::string Fixture(const char* name) { return std::string(ORV_FIXTURE_DIR) + "/videos/" + name; }

std::unique_ptr<VideoReader> Reader(const char* name, const SteppedClock& clock) {
    std::unique_ptr<VideoDecoder> decoder;
    const orv::Result opened = VideoDecoder::Open(Fixture(name), 2, &decoder);
    EXPECT_TRUE(opened) << opened.reason;
    return opened ? std::make_unique<VideoReader>(std::move(decoder), clock) : nullptr;
}

// The picture due at seconds on the player's clock, looked for once the
// decoder has made all it may, with the reader's clock at now (at seconds,
// when not given); its time, or -1 when none is due.
double Due(VideoReader& reader, SteppedClock& clock, double seconds, std::vector<double>* dropped, double now = -1) {
    clock.Set(now < 0 ? seconds : now);
    EXPECT_TRUE(reader.WaitFilled(kHang)) << "the decoder hangs";
    VideoFrame frame;
    return reader.TakeDue(seconds, &frame, dropped) ? frame.Seconds() : -1;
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
    SteppedClock clock;
    auto reader = Reader("plain_2to1.mp4", clock);
    ASSERT_TRUE(reader);
    std::vector<double> dropped;
    for (int i = 0; i < 30; ++i) {
        const double t = i * 0.1;
        EXPECT_NEAR(Due(*reader, clock, t + 1e-6, &dropped), t, 1e-6) << "picture " << i;
    }
    EXPECT_TRUE(dropped.empty());
    // Nothing is due before its time, and nothing after the last.
    EXPECT_EQ(Due(*reader, clock, 2.95, &dropped), -1);
    EXPECT_EQ(Due(*reader, clock, 10, &dropped), -1);
    EXPECT_TRUE(reader->Ended());
    EXPECT_TRUE(reader->Failure());
}

TEST(VideoReader, ASlowPlayerDropsAndCatchesUp) {
    SteppedClock clock;
    auto reader = Reader("plain_2to1.mp4", clock);
    ASSERT_TRUE(reader);
    std::vector<double> dropped;
    std::vector<double> shown;
    // A player that looks only every 0.35 s, and once not for 1.6 s; the
    // decoder keeps up between its looks, as it does between a window's
    // frames.
    for (double at : {0.0, 0.35, 0.7, 2.3, 2.32, 2.34, 2.65, 3.0}) {
        const double t = Due(*reader, clock, at + 1e-6, &dropped);
        if (t < 0) continue;
        shown.push_back(t);
        EXPECT_LE(t, at + 1e-6);
        // The decoder catches up after the stall.
        if (at > 2.5) {
            EXPECT_GE(t, at - kMaxLag) << "at " << at;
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
        decoder->SkipToKeyframe(false);
        decoder->SkipToKeyframe(false);  // a second call adds nothing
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
            decoder->SkipToKeyframe(true);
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
        decoder->SkipToKeyframe(false);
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

// A decoder that takes 0.15 s of the test's clock for each picture of a
// clip with ten a second and a keyframe each second: two thirds of the rate
// it must keep. Told to skip, it first gives the pictures it holds (held of
// them) at once, as a decoder with frame threads does; it notes the times of
// all it gives.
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
        lastCost = 0;
        if (m_holding > 0 && --m_holding == 0) m_next = m_skipTo;
        if (m_next >= 50) return {};
        if (m_holding == 0) lastCost = kCost;
        struct Held final : HeldPicture {
            bool ToBgra(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*, size_t) const override { return false; }
        };
        static const uint8_t sample = 0;
        std::array<VideoPlane, 3> planes;
        for (VideoPlane& plane : planes) plane = {&sample, 1, 1, 1};
        frame->Adopt(std::make_unique<Held>(), planes, {}, m_next * 0.1);
        given.push_back(frame->Seconds());
        ++m_next;
        return {};
    }
    orv::Result FrameAt(double seconds, VideoFrame* frame) override {
        m_next = int(std::lround(seconds * 10));
        m_holding = 0;
        return Next(frame);
    }
    void SkipToKeyframe(bool soonAfterAnother) override {
        ++skips;
        soonAfter += soonAfterAnother;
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

    double lastCost = 0;  // of the picture Next gave last, in seconds of the clock
    std::vector<double> given;
    int skips = 0;
    int soonAfter = 0;  // of them, those told they came soon after another

private:
    VideoInfo m_info;
    const int m_held;
    int m_next = 0;
    int m_skipTo = 0;
    int m_holding = 0;  // 1 + the held pictures still to come at once, after a skip
};

// A decoder and a player played through ReadyPictures on one clock, as the
// reader's thread and a window play them: the decoder starts a picture
// whenever there is room for one and gives it its cost later; the player
// looks when the test says.
class PlayedThrough {
public:
    explicit PlayedThrough(SlowDecoder& decoder)
        : m_decoder(decoder), m_pictures(decoder.Info().framesPerSecond, 4) {}

    // The player looks at now, its clock at seconds: the picture due, or
    // an empty frame.
    VideoFrame Look(double seconds, double now, std::vector<double>* dropped) {
        DecodeUntil(now);
        VideoFrame frame;
        m_pictures.TakeDue(seconds, now, &frame, dropped);
        DecodeUntil(now);  // room made: the decoder goes on at once
        return frame;
    }
    // The first picture, whenever it comes; now is then its time.
    VideoFrame First(double* now) {
        VideoFrame frame;
        while (!m_pictures.TakeNext(m_now, &frame) && !m_pictures.Ended()) DecodeUntil(m_busyUntil);
        *now = m_now;
        DecodeUntil(m_now);
        return frame;
    }
    bool Ended() const { return m_pictures.Ended(); }

private:
    void DecodeUntil(double now) {
        for (;;) {
            if (!m_busy) {
                if (!m_pictures.WantsMore()) break;
                bool soonAfterAnother = false;
                if (m_pictures.TakeSkip(&soonAfterAnother)) m_decoder.SkipToKeyframe(soonAfterAnother);
                m_decoder.Next(&m_underWay);
                m_nextKey = m_decoder.NextKeyframe();
                m_busyUntil = m_now + m_decoder.lastCost;
                m_busy = true;
            }
            if (m_busyUntil > now) break;
            m_now = m_busyUntil;
            m_busy = false;
            if (m_underWay.Empty())
                m_pictures.End({}, m_nextKey);
            else
                m_pictures.Add(std::move(m_underWay), m_nextKey, m_now);
        }
        m_now = std::max(m_now, now);
    }

    SlowDecoder& m_decoder;
    ReadyPictures m_pictures;
    double m_now = 0;
    bool m_busy = false;
    double m_busyUntil = 0;
    double m_nextKey = -1;
    VideoFrame m_underWay;
};

}  // namespace

TEST(ReadyPictures, ADecoderTooSlowLeavesOutTheEndOfEachSecond) {
    // Played by a clock that runs on while the decoder works, the decoder
    // skips to each keyframe shortly before its time: the keyframes show
    // about on time, the picture never lags by more than allowed, and what
    // is shown is near all the decoder can give. The pictures a decoder
    // holds at a skip come at once, late: they are shown one after the
    // other, each for at least half a period, rather than all but the last
    // dropped. The player looks every 5 ms, as the window's video tick does.
    for (int held : {0, 3}) {
        SCOPED_TRACE(held);
        SlowDecoder decoder(held);
        PlayedThrough played(decoder);
        double start = 0;
        ASSERT_FALSE(played.First(&start).Empty());
        std::vector<double> dropped;
        struct Shown {
            double picture, clock;
        };
        std::vector<Shown> shown;
        for (int tick = 1; tick * 0.005 <= 4.5 && !played.Ended(); ++tick) {
            const double clock = tick * 0.005;
            const VideoFrame frame = played.Look(clock, start + clock, &dropped);
            if (!frame.Empty()) shown.push_back({frame.Seconds(), clock});
        }
        for (const Shown& s : shown) EXPECT_LT(s.clock - s.picture, kMaxLag + 0.1) << s.picture;
        for (size_t i = 1; i < shown.size(); ++i) {
            EXPECT_GT(shown[i].picture, shown[i - 1].picture);
            // Half of the clip's 0.1 s period at least.
            EXPECT_GE(shown[i].clock - shown[i - 1].clock, 0.05 - 1e-9) << shown[i].picture;
        }
        for (double key : {1.0, 2.0, 3.0, 4.0}) {
            const auto at = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.picture == key; });
            ASSERT_NE(at, shown.end()) << "keyframe " << key << " not shown";
            EXPECT_LT(at->clock - key, 0.3) << "keyframe " << key;
        }
        EXPECT_GE(decoder.skips, 3);
        // A skip each second: after the first, each one keeps falling behind.
        EXPECT_EQ(decoder.soonAfter, decoder.skips - 1);
        // The decoder gives 6.7 pictures a second; a skip that came late or
        // early, or pictures dropped that came together, would cost more
        // than a few of them.
        EXPECT_GE(shown.size(), size_t(0.8 * 4.5 / SlowDecoder::kCost)) << shown.size();
        // Nearly every picture decoded is shown.
        const auto lost = std::count_if(decoder.given.begin(), decoder.given.end(), [&](double t) {
            return t < shown.back().picture && std::find(dropped.begin(), dropped.end(), t) != dropped.end();
        });
        EXPECT_LE(lost * 10, std::ptrdiff_t(decoder.given.size())) << lost << " of " << decoder.given.size() << " dropped";
    }
}

TEST(VideoReader, SeekAndTheEnd) {
    SteppedClock clock;
    auto reader = Reader("plain_2to1.mp4", clock);
    ASSERT_TRUE(reader);
    std::vector<double> dropped;
    EXPECT_NEAR(Due(*reader, clock, 1e-6, &dropped), 0, 1e-6);
    reader->SeekTo(2.0);
    EXPECT_NEAR(Due(*reader, clock, 2.0 + 1e-6, &dropped), 2.0, 1e-6);
    EXPECT_NEAR(Due(*reader, clock, 2.1 + 1e-6, &dropped), 2.1, 1e-6);
    // On to the end, and past it: the last picture is shown last.
    double last = -1;
    for (double at = 2.2; at < 3.5; at += 0.1) {
        const double t = Due(*reader, clock, at + 1e-6, &dropped);
        if (t >= 0) last = t;
    }
    EXPECT_NEAR(last, 2.9, 1e-6);
    EXPECT_TRUE(reader->Ended());
    dropped.clear();
    // From the end, a seek back plays again.
    reader->SeekTo(0.5);
    EXPECT_FALSE(reader->Ended());
    EXPECT_NEAR(Due(*reader, clock, 0.5 + 1e-6, &dropped), 0.5, 1e-6);
    EXPECT_NEAR(Due(*reader, clock, 0.6 + 1e-6, &dropped), 0.6, 1e-6);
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
        SteppedClock clock;
        auto reader = Reader(cut.name, clock);
        ASSERT_TRUE(reader);
        std::vector<double> dropped;
        double last = -1;
        for (int i = 0; i < 40; ++i) {
            // Only what is due: the pictures the cut lost leave gaps.
            const double t = Due(*reader, clock, i * 0.1 + 1e-6, &dropped);
            if (t >= 0) last = t;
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
    // other, by the reader's own clock, until the end.
    SteppedClock clock;
    auto reader = Reader("plain_2to1.mp4", clock);
    ASSERT_TRUE(reader);
    std::vector<double> dropped;
    double last = -1;
    for (int look = 0; look < 200 && !reader->Ended(); ++look) {
        const double t = Due(*reader, clock, 3.0, &dropped, look * 0.01);
        if (t >= 0) last = t;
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
