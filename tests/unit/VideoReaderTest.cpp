// A video decoded ahead on its own thread and taken by a player's clock:
// every picture in step, late ones dropped, a seek, the end and a file cut
// short. The clip has a picture every 0.1 s for 3 s, a keyframe each second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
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
    // What a reader asks of its decoder when the picture falls behind.
    std::unique_ptr<VideoDecoder> decoder;
    ASSERT_TRUE(VideoDecoder::Open(std::string(ORV_FIXTURE_DIR) + "/videos/plain_2to1.mp4", 2, &decoder));
    VideoFrame frame;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(decoder->Next(&frame));
    EXPECT_NEAR(frame.Seconds(), 0.3, 1e-6);
    decoder->SkipToKeyframe();
    ASSERT_TRUE(decoder->Next(&frame));
    EXPECT_NEAR(frame.Seconds(), 1.0, 1e-6);
    // and on from there, every picture.
    ASSERT_TRUE(decoder->Next(&frame));
    EXPECT_NEAR(frame.Seconds(), 1.1, 1e-6);
    // Past the last keyframe, a skip leaves nothing: the stream ends.
    ASSERT_TRUE(decoder->FrameAt(2.5, &frame));
    decoder->SkipToKeyframe();
    ASSERT_TRUE(decoder->Next(&frame));
    EXPECT_TRUE(frame.Empty());
}

TEST(VideoReader, AHurriedDecoderLeavesOutWhatNoPictureNeeds) {
    // The clip's seconds each hold an I, a P and eight B pictures, most of
    // which no other picture is decoded from. Hurried through its first
    // second and a half, the decoder gives the others, in order; then every
    // picture again.
    for (const char* name : {"plain_2to1.mp4", "equirect_h265.mp4"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<VideoDecoder> decoder;
        ASSERT_TRUE(VideoDecoder::Open(std::string(ORV_FIXTURE_DIR) + "/videos/" + name, 2, &decoder));
        decoder->SetHurry(true);
        std::vector<double> times;
        VideoFrame frame;
        while (decoder->Next(&frame) && !frame.Empty() && frame.Seconds() < 1.5) times.push_back(frame.Seconds());
        ASSERT_FALSE(frame.Empty());
        EXPECT_GE(times.size(), 2u);
        EXPECT_LT(times.size(), 10u);  // of 15
        EXPECT_NEAR(times.front(), 0, 1e-6);
        for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]);
        decoder->SetHurry(false);
        // What the decoder holds already may still have been hurried; from
        // the next second on nothing is left out.
        double last = frame.Seconds();
        int after = 0;
        while (decoder->Next(&frame) && !frame.Empty()) {
            EXPECT_GT(frame.Seconds(), last);
            if (frame.Seconds() > 2.05) {
                EXPECT_NEAR(frame.Seconds() - last, 0.1, 1e-6);
            }
            last = frame.Seconds();
            ++after;
        }
        EXPECT_NEAR(last, 2.9, 1e-6);
        EXPECT_GE(after, 9);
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
    auto reader = Reader("truncated.mkv");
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
    EXPECT_GE(last, 0.5);
    EXPECT_LT(last, 2.0);
    EXPECT_TRUE(reader->Ended());
    EXPECT_TRUE(reader->Failure()) << reader->Failure().reason;
}
