// A video decoded in runs between keyframes on two decoders at once, taken
// by a player's clock: a decoder's runs (each from its keyframe to the next,
// the leading pictures of an open GOP with the run they show in), every
// picture in step and in order across the runs, a seek, a file cut short,
// and, with a decoder too slow for its video, what two decoders show and
// the loop back to the start. The clips have a picture every 0.1 s for 3 s,
// a keyframe each second.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/RunReader.h"
#include "support/VideoPictures.h"

using namespace orv::video;
using orv::test::Due;
using orv::test::SamePicture;

namespace {

const std::string kVideos = std::string(ORV_FIXTURE_DIR) + "/videos/";
// Reordered pictures (H.264, and H.265 with open GOPs, whose pictures just
// before a keyframe are decoded after it) or not (VP9), in MP4 (whose index
// holds decoding times) and Matroska (showing times).
const char* const kClips[] = {"plain_2to1.mp4", "equirect_h264.mkv", "equirect_h265.mp4", "equirect_vp9.webm"};

std::unique_ptr<VideoDecoder> Decoder(const std::string& name, unsigned threads = 2) {
    std::unique_ptr<VideoDecoder> decoder;
    const orv::Result opened = VideoDecoder::Open(kVideos + name, threads, &decoder);
    EXPECT_TRUE(opened) << opened.reason;
    return decoder;
}

std::unique_ptr<VideoReader> Reader(const std::string& name) {
    std::unique_ptr<VideoDecoder> decoder = Decoder(name);
    if (!decoder) return nullptr;
    std::vector<RunReader::Run> runs = RunReader::RunsOf(decoder->Keyframes());
    EXPECT_EQ(runs.size(), 3u);
    return std::make_unique<RunReader>(std::move(decoder), std::move(runs), 2);
}



}  // namespace

TEST(VideoDecoder, EachRunFromItsKeyframeToTheNext) {
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        auto decoder = Decoder(name, 1);
        auto plain = Decoder(name);
        ASSERT_TRUE(decoder && plain);
        // The index's keyframes, about when each shows (H.265's open GOP
        // decodes its keyframes well before they show: MP4's index tells
        // only that).
        const std::vector<double> keys = decoder->Keyframes();
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_DOUBLE_EQ(keys[0], 0);
        for (size_t k = 1; k < 3; ++k) EXPECT_TRUE(keys[k] > keys[k - 1] && keys[k] <= k + 1e-6) << keys[k];
        // Runs out of order, as decoders side by side take them: each gives
        // every picture from its keyframe to the next one's, as a plain
        // decoding makes it, and then ends; the last one ends with the
        // stream.
        for (size_t key : {2u, 0u, 1u}) {
            SCOPED_TRACE(key);
            decoder->EndBeforeKeyframe(key + 1 < keys.size() ? key + 1 : VideoDecoder::kNoKeyframe);
            ASSERT_TRUE(decoder->StartAtKeyframe(key));
            VideoFrame frame, expected;
            for (int i = 0; i < 10; ++i) {
                ASSERT_TRUE(decoder->Next(&frame));
                ASSERT_FALSE(frame.Empty()) << "picture " << i;
                EXPECT_NEAR(frame.Seconds(), key + 0.1 * i, 1e-6);
                ASSERT_TRUE(plain->FrameAt(frame.Seconds(), &expected));
                EXPECT_TRUE(SamePicture(frame, expected)) << "the picture at " << frame.Seconds();
            }
            ASSERT_TRUE(decoder->Next(&frame));
            EXPECT_TRUE(frame.Empty()) << frame.Seconds();
        }
        // A skip within a run gives what the decoder holds (in order, each
        // whole), and ends the run there: the rest of it is left out.
        decoder->EndBeforeKeyframe(2);
        ASSERT_TRUE(decoder->StartAtKeyframe(1));
        VideoFrame frame, expected;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(decoder->Next(&frame));
        decoder->SkipToKeyframe();
        double last = frame.Seconds();
        int given = 3;
        while (decoder->Next(&frame) && !frame.Empty()) {
            EXPECT_GT(frame.Seconds(), last);
            EXPECT_LT(frame.Seconds(), 2.0 - 1e-6);
            ASSERT_TRUE(plain->FrameAt(frame.Seconds(), &expected));
            EXPECT_TRUE(SamePicture(frame, expected)) << "the picture at " << frame.Seconds();
            last = frame.Seconds();
            ++given;
        }
        EXPECT_TRUE(frame.Empty());
        EXPECT_LT(given, 10);
        EXPECT_FALSE(decoder->StartAtKeyframe(3));
    }
}

TEST(VideoDecoder, SeekingToAnyPicture) {
    // Every picture, as the decoding from the start makes it; among them an
    // open GOP's last ones, which are decoded after the next keyframe and
    // only from the pictures before it (MP4's demuxer takes a seek to them to
    // that keyframe).
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        auto sought = Decoder(name);
        auto plain = Decoder(name);
        ASSERT_TRUE(sought && plain);
        for (int i = 0; i < 30; ++i) {
            VideoFrame frame, expected;
            ASSERT_TRUE(plain->Next(&expected));
            ASSERT_TRUE(sought->FrameAt(i * 0.1, &frame));
            EXPECT_NEAR(frame.Seconds(), i * 0.1, 1e-6);
            EXPECT_TRUE(SamePicture(frame, expected)) << "the picture at " << i * 0.1;
        }
    }
}

TEST(RunReader, EveryPictureInStep) {
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        auto reader = Reader(name);
        ASSERT_TRUE(reader);
        std::vector<double> dropped;
        for (int i = 0; i < 30; ++i) {
            const double t = i * 0.1;
            EXPECT_NEAR(Due(*reader, t + 1e-6, &dropped), t, 1e-6) << "picture " << i;
        }
        EXPECT_TRUE(dropped.empty()) << ::testing::PrintToString(dropped);
        EXPECT_EQ(Due(*reader, 10, &dropped), -1);
        EXPECT_TRUE(reader->Ended());
        EXPECT_TRUE(reader->Failure());
    }
}

TEST(RunReader, SeekAndTheEnd) {
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        auto reader = Reader(name);
        ASSERT_TRUE(reader);
        std::vector<double> dropped;
        EXPECT_NEAR(Due(*reader, 1e-6, &dropped), 0, 1e-6);
        // Into the middle of a run, onto a keyframe, and back: the picture
        // sought comes first, then every one after it, across the runs.
        for (double to : {1.4, 2.0, 0.7}) {
            SCOPED_TRACE(to);
            reader->SeekTo(to);
            VideoFrame frame;
            for (int i = 0; i < 1000 && !reader->TakeNext(&frame); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_NEAR(frame.Seconds(), to, 1e-6);
            for (double t = to + 0.1; t < std::min(to + 1.5, 3.0); t += 0.1)
                EXPECT_NEAR(Due(*reader, t + 1e-6, &dropped), t, 1e-6);
        }
        EXPECT_TRUE(dropped.empty()) << ::testing::PrintToString(dropped);
        // On to the end: the last picture is shown last.
        double last = -1;
        for (double clock = 2.2; clock < 3.5; clock += 0.1)
            if (const double t = Due(*reader, clock + 1e-6, &dropped); t >= 0) last = t;
        EXPECT_NEAR(last, 2.9, 1e-6);
        EXPECT_TRUE(reader->Ended());
        reader->SeekTo(0.5);
        EXPECT_FALSE(reader->Ended());
    }
}

TEST(RunReader, AFileCutShortEndsWhereItEnds) {
    // Its index lists a keyframe past the cut: the run there holds nothing.
    auto decoder = Decoder("truncated_indexed.mp4");
    ASSERT_TRUE(decoder);
    std::vector<RunReader::Run> runs = RunReader::RunsOf(decoder->Keyframes());
    ASSERT_GE(runs.size(), 2u);
    RunReader reader(std::move(decoder), std::move(runs), 2);
    std::vector<double> dropped;
    double last = -1;
    VideoFrame frame;
    for (int i = 0; i < 40; ++i) {
        if (reader.TakeDue(i * 0.1 + 1e-6, &frame, &dropped)) last = frame.Seconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(last, 1.0);
    EXPECT_LT(last, 2.0);
    EXPECT_TRUE(reader.Ended());
    EXPECT_TRUE(reader.Failure()) << reader.Failure().reason;
}

namespace {

// What the slow decoders of one clip did: the times of the pictures they
// gave, how often one started at the first keyframe, and how many there were.
struct Ledger {
    std::mutex lock;
    std::vector<double> given;
    std::atomic<int> startsOfFirst{0};  // of the first run, at its keyframe
    std::atomic<int> opened{0};
};

// A decoder that takes kCost for each picture of a 5 s clip with ten a
// second and a keyframe each second (two thirds of the rate it must keep)
// and kKeyCost for a keyframe; it gives its pictures in order, holding none.
class SlowRuns final : public VideoDecoder {
public:
    static constexpr double kCost = 0.15, kKeyCost = 0.3;
    explicit SlowRuns(Ledger* ledger) : m(ledger) {
        m_info.width = m_info.height = 1;
        m_info.seconds = 5;
        m_info.framesPerSecond = 10;
        m->opened++;
    }
    const VideoInfo& Info() const override { return m_info; }
    orv::Result Next(VideoFrame* frame) override {
        frame->Reset();
        if (m_next >= 50 || m_next >= m_end) return {};
        std::this_thread::sleep_for(std::chrono::duration<double>(m_next % 10 ? kCost : kKeyCost));
        orv::test::AdoptPixel(m_next * 0.1, frame);
        {
            std::lock_guard<std::mutex> hold(m->lock);
            m->given.push_back(frame->Seconds());
        }
        ++m_next;
        return {};
    }
    orv::Result FrameAt(double seconds, VideoFrame* frame) override {
        // From the keyframe before, each picture decoded.
        const int target = int(std::lround(seconds * 10));
        for (m_next = target / 10 * 10; m_next < target;) {
            std::this_thread::sleep_for(std::chrono::duration<double>(m_next % 10 ? kCost : kKeyCost));
            ++m_next;
        }
        return Next(frame);
    }
    void SkipToKeyframe() override { m_next = (m_next + 9) / 10 * 10; }
    double NextKeyframe() override { return -1; }
    std::vector<double> Keyframes() override { return {0, 1, 2, 3, 4}; }
    orv::Result StartAtKeyframe(size_t key) override {
        if (key == 0) m->startsOfFirst++;
        m_next = int(key) * 10;
        return {};
    }
    void EndBeforeKeyframe(size_t key) override { m_end = key == kNoKeyframe ? 50 : int(key) * 10; }
    orv::Result OpenAnother(unsigned, std::unique_ptr<VideoDecoder>* another) const override {
        another->reset(new SlowRuns(m));
        return {};
    }

private:
    Ledger* m;
    VideoInfo m_info;
    int m_next = 0;
    int m_end = 50;
};

std::unique_ptr<RunReader> SlowReader(Ledger* ledger) {
    auto decoder = std::make_unique<SlowRuns>(ledger);
    std::vector<RunReader::Run> runs = RunReader::RunsOf(decoder->Keyframes());
    return std::make_unique<RunReader>(std::move(decoder), std::move(runs), 2);
}

// Plays reader by a clock that runs in real time from start for seconds:
// each picture shown, with the clock when it was.
std::vector<std::pair<double, double>> Play(RunReader& reader, double from, double seconds,
                                            std::vector<double>* dropped) {
    std::vector<std::pair<double, double>> shown;
    const auto start = std::chrono::steady_clock::now();
    VideoFrame frame;
    for (;;) {
        const double clock = from + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (clock > from + seconds || reader.Ended()) break;
        if (reader.TakeDue(clock, &frame, dropped)) shown.emplace_back(frame.Seconds(), clock);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return shown;
}

}  // namespace

TEST(RunReader, TwoSlowDecodersShowWhatOneCouldNot) {
    // Each decoder gives 6 pictures a second; side by side, each on a run
    // of its own started ahead of its time, they show more than one could,
    // each run from its keyframe about on time, the picture never lagging
    // by more than allowed, and nearly every picture decoded is shown.
    Ledger ledger;
    auto reader = SlowReader(&ledger);
    VideoFrame frame;
    for (int i = 0; i < 1000 && !reader->TakeNext(&frame); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(frame.Empty());
    std::vector<double> dropped;
    const auto shown = Play(*reader, 0, 4.8, &dropped);
    EXPECT_EQ(ledger.opened.load(), 2);
    for (const auto& [picture, clock] : shown) EXPECT_LT(clock - picture, kMaxLag + 0.1) << picture;
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].first, shown[i - 1].first);
    for (double key : {1.0, 2.0, 3.0, 4.0}) {
        const auto at = std::find_if(shown.begin(), shown.end(), [&](const auto& s) { return s.first == key; });
        ASSERT_NE(at, shown.end()) << "keyframe " << key << " not shown";
        EXPECT_LT(at->second - key, 0.15) << "keyframe " << key;
    }
    // One decoder alone would give about 6 pictures a second, at best.
    EXPECT_GE(shown.size(), size_t(8 * 4.8)) << shown.size();
    std::vector<double> given;
    {
        std::lock_guard<std::mutex> hold(ledger.lock);
        given = ledger.given;
    }
    EXPECT_LE(dropped.size() * 10, given.size()) << dropped.size() << " of " << given.size() << " dropped";
}

TEST(RunReader, ALoopingVideosStartIsReadyAtItsEnd) {
    // Near the end, with every run taken, a decoder decodes the start ahead:
    // the seek back to it shows its first picture at once, and the pictures
    // after it follow from the same decoder, with no new start.
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping);
        Ledger ledger;
        auto reader = SlowReader(&ledger);
        reader->SetLooping(looping);
        reader->SeekTo(3.0);
        VideoFrame frame;
        for (int i = 0; i < 2000 && !reader->TakeNext(&frame); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_NEAR(frame.Seconds(), 3.0, 1e-6);
        std::vector<double> dropped;
        Play(*reader, 3.0, 4.0, &dropped);
        ASSERT_TRUE(reader->Ended());
        const int starts = ledger.startsOfFirst.load();
        const auto asked = std::chrono::steady_clock::now();
        reader->SeekTo(0);
        for (int i = 0; i < 2000 && !reader->TakeNext(&frame); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        EXPECT_NEAR(frame.Seconds(), 0, 1e-6);
        if (looping) {
            EXPECT_LT(took, 0.05);
            EXPECT_NEAR(Due(*reader, 0.1 + 1e-6, &dropped), 0.1, 1e-6);
            EXPECT_EQ(ledger.startsOfFirst.load(), starts);
            EXPECT_EQ(starts, 1);
        } else {
            EXPECT_GT(took, SlowRuns::kKeyCost - 0.05);
        }
    }
}
