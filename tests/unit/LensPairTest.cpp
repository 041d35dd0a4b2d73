// Two lenses recorded as two videos played as one picture of both: the
// planes side by side at either depth, the two kept in step by their times
// (either side starting later, either ending first), seeks past the shorter
// end, the tools' conversion taken from each side's own picture, the named
// failures and the side the sound comes from; and the names of the lens
// files of a pair.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panorama/camera/LensFiles.h"
#include "panorama/video/LensPairDecoder.h"

using namespace orv::video;
using orv::Result;
using orv::ResultStatus;

namespace {

// A decoder that gives the pictures of a script: pictures at the times
// given, 4:2:0, every sample (side, picture, plane, x, y) telling where it
// comes from; its tools' conversion writes the side and the picture's number.
class ScriptedDecoder final : public VideoDecoder {
public:
    // The settings of one scripted lens: its picture size and depth, the times of its pictures,
    // the stated length, whether it has sound, which picture fails and what NextKeyframe reports.
    struct Script {
        int side = 0;
        uint32_t width = 8, height = 4;
        int bits = 8;
        std::vector<double> times;
        double seconds = 0;  // the length the container states
        bool audio = false;
        int failAt = -1;  // the picture whose decoding fails
        // Returned unchanged by NextKeyframe; a negative value stands for a side that knows no
        // keyframe.
        double nextKey = 1.0;
    };
    // The frame rate is fixed at 10 whatever the times say, and the sizes come from the script, so
    // a pair of unequal scripts can be refused before any picture is made.
    explicit ScriptedDecoder(Script script) : m_script(std::move(script)) {
        m_info.width = m_script.width;
        m_info.height = m_script.height;
        m_info.seconds = m_script.seconds;
        m_info.framesPerSecond = 10;
        m_info.hasAudio = m_script.audio;
    }
    const VideoInfo& Info() const override { return m_info; }

    // Every call records its thread, so the tests can tell which side decodes off the calling
    // thread. The failing picture is checked before the end, and m_next is not advanced on
    // failure, so every later call fails again. Past the last picture the call succeeds with the
    // frame left reset, which is how the end is given.
    Result Next(VideoFrame* frame) override {
        threads.push_back(std::this_thread::get_id());
        frame->Reset();
        if (m_next == m_script.failAt) return Result::Fail(ResultStatus::BadInput, "the scripted picture breaks");
        if (size_t(m_next) >= m_script.times.size()) return {};
        Make(m_next++, frame);
        return {};
    }
    // Walks from picture 0 while a later picture exists and the current one lies more than 0.05 s
    // before the time asked, clamping at the last. Example: times 0, 0.1 … 0.4 and 0.3 asked stops
    // at picture 3; 5.0 asked stops at 4. m_next is left past the picture given, so Next goes on
    // from there; with no times the frame stays empty.
    Result FrameAt(double seconds, VideoFrame* frame) override {
        frame->Reset();
        m_next = 0;
        while (size_t(m_next + 1) < m_script.times.size() && m_script.times[size_t(m_next)] < seconds - 0.05)
            ++m_next;
        if (m_script.times.empty()) return {};
        Make(m_next++, frame);
        return {};
    }
    // Moves nothing: it only counts the skips and whether any of them asked for a wider decode.
    void SkipToKeyframe(bool soonAfterAnother) override {
        ++skips;
        widened = widened || soonAfterAnother;
    }
    double NextKeyframe() override { return m_script.nextKey; }

    // Packs side, picture, plane and position into one value, masked to 10 bits so it fits either
    // depth; at 8 bits Make keeps only its low byte. Example: side 2, picture 1, plane 0, at 3,1
    // gives 200 + 10 + 0 + 3 + 7 = 220.
    static uint16_t Sample(int side, int picture, int plane, uint32_t x, uint32_t y) {
        return uint16_t(side * 100 + picture * 10 + plane * 3 + x + y * 7) & 0x3ff;
    }

    // One id for each Next call; FrameAt adds none.
    std::vector<std::thread::id> threads;
    int skips = 0;
    bool widened = false;  // a skip asked it for a thread more

private:
    // Owns the plane bytes that the frame's planes point into, handed to the frame by Adopt so
    // they live with it. ToBgra writes no colour: side in blue, picture in green, and the column
    // and row it was asked for in red and alpha, so a test can read where each converted pixel
    // came from.
    struct Held final : HeldPicture {
        int side = 0, picture = 0;
        std::vector<uint8_t> bytes[3];
        bool ToBgra(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                    size_t stride) const override {
            for (uint32_t row = 0; row < height; ++row)
                for (uint32_t col = 0; col < width; ++col) {
                    uint8_t* p = out + row * stride + col * 4;
                    p[0] = uint8_t(side), p[1] = uint8_t(picture), p[2] = uint8_t(x + col), p[3] = uint8_t(y + row);
                }
            return true;
        }
    };

    void Make(int picture, VideoFrame* frame) {
        auto held = std::make_unique<Held>();
        held->side = m_script.side;
        held->picture = picture;
        // Two bytes per sample above 8 bits.
        const size_t sample = m_script.bits > 8 ? 2 : 1;
        std::array<VideoPlane, 3> planes{};
        for (int i = 0; i < 3; ++i) {
            // Plane 0 is full size and planes 1 and 2 are halved each way, as 4:2:0 asks; a width
            // of 10 gives chroma rows of 5.
            const uint32_t w = i ? m_script.width / 2 : m_script.width, h = i ? m_script.height / 2 : m_script.height;
            const size_t stride = w * sample + 5;  // rows with padding of their own
            std::vector<uint8_t>& bytes = held->bytes[i];
            // The padding keeps the 0xee filler, so a joiner that copied rows by stride rather
            // than by width would carry it across.
            bytes.assign(stride * h, 0xee);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint16_t v = Sample(m_script.side, picture, i, x, y);
                    // The 16-bit value is stored in the machine's own byte order, as the test
                    // reads it back with memcpy.
                    if (sample == 2)
                        std::memcpy(&bytes[y * stride + 2 * x], &v, 2);
                    else
                        bytes[y * stride + x] = uint8_t(v);
                }
            // Data, bytes per row, then the plane's width and height in samples.
            planes[size_t(i)] = {bytes.data(), int(stride), w, h};
        }
        // The frame takes ownership of the held picture together with its depth, matrix and the
        // time of this picture.
        frame->Adopt(std::move(held), planes, {m_script.bits, YuvMatrix::Bt709, false},
                     m_script.times[size_t(picture)]);
    }

    Script m_script;
    VideoInfo m_info;
    int m_next = 0;
};

// left and right only observe: the decoders are owned by the paired decoder and live only as long
// as it does.
struct Pair {
    ScriptedDecoder* left = nullptr;
    ScriptedDecoder* right = nullptr;
    std::unique_ptr<VideoDecoder> decoder;
};

// Sides 1 and 2 are set here, so samples and converted pixels tell the two apart; a refused
// pairing fails the test but still returns the pair.
Pair Paired(ScriptedDecoder::Script left, ScriptedDecoder::Script right, bool rightReadsSound = false) {
    left.side = 1;
    right.side = 2;
    Pair pair;
    auto a = std::make_unique<ScriptedDecoder>(std::move(left));
    auto b = std::make_unique<ScriptedDecoder>(std::move(right));
    pair.left = a.get();
    pair.right = b.get();
    const Result paired = orv::panorama::PairLenses(std::move(a), std::move(b), &pair.decoder, rightReadsSound);
    EXPECT_TRUE(paired) << paired.reason;
    return pair;
}

// Which picture of each side a joined picture was made of, read through the
// tools' conversion across the seam.
std::pair<int, int> PicturesOf(const VideoFrame& frame) {
    // Converts four pixels of row 1 across the middle, columns half-2 to half+1. Example: width 16
    // gives columns 6 to 9; the first pixel must be the left side's at column 6, the last the
    // right side's at its own column 1, row 1. The pictures are the green bytes of those two
    // pixels.
    const uint32_t half = frame.Width() / 2;
    // One row of four BGRA pixels, hence a stride of 16.
    std::vector<uint8_t> bgra(size_t(4) * 4);
    EXPECT_TRUE(frame.ToBgra(half - 2, 1, 4, 1, bgra.data(), 16));
    EXPECT_EQ(bgra[0], 1);   // the left side's,
    EXPECT_EQ(bgra[2], half - 2);
    EXPECT_EQ(bgra[12], 2);  // the right side's, from its own first column on
    EXPECT_EQ(bgra[14], 1);
    EXPECT_EQ(bgra[15], 1);
    return {bgra[1], bgra[13]};
}

// Pictures 0.1 s apart from start: Times(3, 0.2) gives 0.2, 0.3 and 0.4.
std::vector<double> Times(int count, double start = 0) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(start + i * 0.1);
    return times;
}

}  // namespace

TEST(LensPair, JoinsBothSidesPlanesSideBySideAtEitherDepth) {
    for (int bits : {8, 10}) {
        SCOPED_TRACE(bits);
        ScriptedDecoder::Script script;
        // Gives luma rows of 10 and chroma rows of 5 samples on each side.
        script.width = 10;  // rows of 10 and 5 samples: no multiple of anything
        script.height = 6;
        script.bits = bits;
        script.times = Times(2);
        Pair pair = Paired(script, script);
        EXPECT_EQ(pair.decoder->Info().width, 20u);
        EXPECT_EQ(pair.decoder->Info().height, 6u);
        for (int picture = 0; picture < 2; ++picture) {
            VideoFrame frame;
            ASSERT_TRUE(pair.decoder->Next(&frame));
            ASSERT_FALSE(frame.Empty());
            EXPECT_EQ(frame.BitsPerSample(), bits);
            EXPECT_DOUBLE_EQ(frame.Seconds(), 0.1 * picture);
            const size_t sample = bits > 8 ? 2 : 1;
            for (int i = 0; i < 3; ++i) {
                const VideoPlane& plane = frame.Plane(i);
                const uint32_t half = i ? 5 : 10;
                ASSERT_EQ(plane.width, 2 * half);
                ASSERT_EQ(plane.height, i ? 3u : 6u);
                // Each side's samples where its decoder made them.
                ASSERT_EQ(plane.split, half);
                // PartEnd gives the end of the side that holds the column: the seam for any left
                // column, the full width for any right one.
                ASSERT_EQ(plane.PartEnd(0), half);
                ASSERT_EQ(plane.PartEnd(half), 2 * half);
                for (uint32_t y = 0; y < plane.height; ++y)
                    for (uint32_t x = 0; x < plane.width; ++x) {
                        uint16_t v = 0;
                        if (sample == 2)
                            std::memcpy(&v, plane.At(x, y, 2), 2);
                        else
                            v = *plane.At(x, y, 1);
                        const int side = x < half ? 1 : 2;
                        // The right side's samples carry its own column, counted from the seam.
                        const uint16_t expected = ScriptedDecoder::Sample(side, picture, i, x % half, y);
                        ASSERT_EQ(v, sample == 2 ? expected : uint8_t(expected))
                            << "plane " << i << " at " << x << "," << y;
                    }
            }
            EXPECT_EQ(PicturesOf(frame), std::make_pair(picture, picture));
        }
        // The end comes as success with an empty frame, as from a single decoder.
        VideoFrame end;
        ASSERT_TRUE(pair.decoder->Next(&end));
        EXPECT_TRUE(end.Empty());
        // The right side decodes on a thread of its own.
        ASSERT_FALSE(pair.right->threads.empty());
        EXPECT_NE(pair.right->threads.front(), std::this_thread::get_id());
        EXPECT_EQ(pair.left->threads.front(), std::this_thread::get_id());
    }
}

// The pair starts where both sides have a picture: when the right begins at 0.2, the first joined
// picture is the left's picture 2 with the right's 0. It ends when either side ends, and times
// within 0.03 of each other pair as one.
TEST(LensPair, KeepsTheTwoInStepByTheirTimes) {
    struct Case {
        const char* what;
        std::vector<double> left, right;
        std::vector<std::pair<int, int>> pictures;  // each joined picture's, until the end
    } cases[] = {
        {"the same times", Times(3), Times(3), {{0, 0}, {1, 1}, {2, 2}}},
        {"the right side starts later", Times(5), Times(3, 0.2), {{2, 0}, {3, 1}, {4, 2}}},
        {"the left side starts later", Times(2, 0.1), Times(3), {{0, 1}, {1, 2}}},
        {"the right side is shorter", Times(4), Times(2), {{0, 0}, {1, 1}}},
        {"the left side is shorter", Times(1), Times(4), {{0, 0}}},
        {"times a little apart", {0, 0.1, 0.2}, {0.02, 0.13, 0.21}, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDecoder::Script left, right;
        left.times = c.left;
        right.times = c.right;
        Pair pair = Paired(left, right);
        std::vector<std::pair<int, int>> got;
        // At most ten reads, so a pair that never ends fails the case instead of hanging.
        for (int i = 0; i < 10; ++i) {
            VideoFrame frame;
            ASSERT_TRUE(pair.decoder->Next(&frame));
            if (frame.Empty()) break;
            got.push_back(PicturesOf(frame));
        }
        EXPECT_EQ(got, c.pictures);
    }
}

TEST(LensPair, SeeksBothAndPastTheShorterEndGivesBothLastPictures) {
    ScriptedDecoder::Script left, right;
    left.times = Times(10);
    left.seconds = 1.0;
    right.times = Times(5);
    right.seconds = 0.5;
    Pair pair = Paired(left, right);
    // The pair's length is the shorter side's.
    EXPECT_DOUBLE_EQ(pair.decoder->Info().seconds, 0.5);
    VideoFrame frame;
    ASSERT_TRUE(pair.decoder->FrameAt(0.3, &frame));
    EXPECT_EQ(PicturesOf(frame), std::make_pair(3, 3));
    ASSERT_TRUE(pair.decoder->Next(&frame));
    EXPECT_EQ(PicturesOf(frame), std::make_pair(4, 4));
    // Any seek at or past the shorter end gives both sides' picture 4, the left's too, though the
    // left has pictures up to 0.9.
    for (double past : {0.45, 0.8, 5.0}) {
        ASSERT_TRUE(pair.decoder->FrameAt(past, &frame));
        ASSERT_FALSE(frame.Empty());
        EXPECT_EQ(PicturesOf(frame), std::make_pair(4, 4)) << past;
    }
    // A seek back after the end plays on.
    ASSERT_TRUE(pair.decoder->Next(&frame));
    EXPECT_TRUE(frame.Empty());
    ASSERT_TRUE(pair.decoder->FrameAt(0, &frame));
    EXPECT_EQ(PicturesOf(frame), std::make_pair(0, 0));
    ASSERT_TRUE(pair.decoder->Next(&frame));
    EXPECT_EQ(PicturesOf(frame), std::make_pair(1, 1));
}

TEST(LensPair, PeekKeepsThePictureAndSkipsAndKeyframesConcernBoth) {
    ScriptedDecoder::Script left, right;
    left.times = right.times = Times(3);
    left.nextKey = 0.5;
    right.nextKey = 0.7;
    Pair pair = Paired(left, right);
    // Peek does not consume: a second Peek gives the same frame, and the next Next still gives
    // picture 0.
    const VideoFrame* peeked = pair.decoder->Peek();
    ASSERT_NE(peeked, nullptr);
    EXPECT_EQ(PicturesOf(*peeked), std::make_pair(0, 0));
    EXPECT_EQ(pair.decoder->Peek(), peeked);
    VideoFrame frame;
    ASSERT_TRUE(pair.decoder->Next(&frame));
    EXPECT_EQ(PicturesOf(frame), std::make_pair(0, 0));
    ASSERT_TRUE(pair.decoder->Next(&frame));
    EXPECT_EQ(PicturesOf(frame), std::make_pair(1, 1));
    // The pair shows again from the later keyframe; a side that knows none
    // leaves the pair knowing none.
    EXPECT_DOUBLE_EQ(pair.decoder->NextKeyframe(), 0.7);
    // Both skip; neither is widened, even for a player that keeps falling
    // behind: the two decoders fill each other's waits.
    pair.decoder->SkipToKeyframe(true);
    EXPECT_EQ(pair.left->skips, 1);
    EXPECT_EQ(pair.right->skips, 1);
    EXPECT_FALSE(pair.left->widened || pair.right->widened);
    // Only the pair made below sees the changed script, since Paired takes its scripts by value.
    right.nextKey = -1;
    EXPECT_LT(Paired(left, right).decoder->NextKeyframe(), 0);
}

TEST(LensPair, RefusalsAndFailuresSayWhichLensAndWhat) {
    ScriptedDecoder::Script small, large;
    small.width = 4;
    small.height = 4;
    large.width = 8;
    large.height = 8;
    std::unique_ptr<VideoDecoder> pair;
    // Sizes are checked at pairing, from the two decoders' info: the left lens's size is named
    // first and no decoder is given.
    Result r = orv::panorama::PairLenses(std::make_unique<ScriptedDecoder>(large),
                                         std::make_unique<ScriptedDecoder>(small), &pair);
    EXPECT_EQ(r.status, ResultStatus::BadInput);
    EXPECT_EQ(r.reason, "its two lenses' pictures differ in size (8x8 and 4x4)");
    EXPECT_EQ(pair, nullptr);

    ScriptedDecoder::Script eight, ten;
    eight.times = ten.times = Times(2);
    ten.bits = 10;
    VideoFrame frame;
    // Depth is known only from decoded pictures, so this refusal comes at the first Next and
    // leaves the frame empty.
    r = Paired(eight, ten).decoder->Next(&frame);
    EXPECT_EQ(r.reason, "its two lenses' pictures differ in depth (8 and 10 bits)");
    EXPECT_TRUE(frame.Empty());

    ScriptedDecoder::Script good, breaking;
    good.times = breaking.times = Times(3);
    // Picture 0 decodes on both sides; the second Next meets the failure.
    breaking.failAt = 1;
    Pair rightBreaks = Paired(good, breaking);
    ASSERT_TRUE(rightBreaks.decoder->Next(&frame));
    r = rightBreaks.decoder->Next(&frame);
    // A failure of the right side is prefixed with the other lens; one of the left comes through
    // as it is.
    EXPECT_EQ(r.reason, "the other lens: the scripted picture breaks");
    Pair leftBreaks = Paired(breaking, good);
    ASSERT_TRUE(leftBreaks.decoder->Next(&frame));
    EXPECT_EQ(leftBreaks.decoder->Next(&frame).reason, "the scripted picture breaks");
}

TEST(LensPair, TheSoundIsTheSideThatCarriesIt) {
    ScriptedDecoder::Script silent, sounding;
    sounding.audio = true;
    for (bool leftSounds : {true, false}) {
        Pair pair = leftSounds ? Paired(sounding, silent) : Paired(silent, sounding);
        EXPECT_TRUE(pair.decoder->Info().hasAudio);
        // With one side sounding, the pair has sound and reads it from that side's decoder.
        EXPECT_EQ(pair.decoder->SoundSource(), leftSounds ? pair.left : pair.right);
    }
    // Two tracks of one file both have it: the side named reads it.
    for (bool right : {false, true}) {
        Pair both = Paired(sounding, sounding, right);
        EXPECT_EQ(both.decoder->SoundSource(), right ? both.right : both.left);
    }
    Pair quiet = Paired(silent, silent);
    EXPECT_FALSE(quiet.decoder->Info().hasAudio);
    // With no sound on either side the left side is still named.
    EXPECT_EQ(quiet.decoder->SoundSource(), quiet.left);
}

// Each case swaps the last _00_ or _10_ mark of the file's own name; first tells whether the path
// given holds the 00 mark. A mark in a folder's name, or one of three digits, gives no pair.
TEST(LensFiles, TheOtherLensIsNamedByTheLastMarkOfTheName) {
    struct Case {
        const char* path;
        const char* partner;  // none: no lens file
        bool first;
    } cases[] = {
        {"/m/VID_20170101_120000_00_001.insv", "/m/VID_20170101_120000_10_001.insv", true},
        {"/m/VID_20170101_120000_10_001.insv", "/m/VID_20170101_120000_00_001.insv", false},
        {"VID_lenses_00_001.mp4", "VID_lenses_10_001.mp4", true},
        {"/m/a_00_b_10_c.mp4", "/m/a_00_b_00_c.mp4", false},   // the last mark counts
        {"/m/a_10_b_00_c.mp4", "/m/a_10_b_10_c.mp4", true},
        {"/trip_00_/video.mp4", nullptr, false},                // a folder's name does not
        {"/m/VID_20170101_120000.insv", nullptr, false},
        {"/m/clip_000_1.mp4", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto lens = orv::panorama::OtherLensFile(c.path);
        ASSERT_EQ(lens.has_value(), c.partner != nullptr);
        if (!lens) continue;
        EXPECT_EQ(lens->partner, c.partner);
        EXPECT_EQ(lens->first, c.first);
    }
}
