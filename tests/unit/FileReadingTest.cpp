// A video file read once for its pictures and its sound: both decoders take
// their packets from the one open (the other's waiting in its queue), the
// file is open once, and the pictures' seek is the sound's. The clip beeps in
// the first fifth of each of its three seconds; its pictures come ten a
// second.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/ffmpeg/Demuxer.h"
#include "platform/video/ffmpeg/FfmpegDecoder.h"
#include "platform/video/ffmpeg/SoundSource.h"

using namespace orv::video;

namespace {

const std::string kClip = std::string(ORV_FIXTURE_DIR) + "/videos/sounding.mp4";

// The descriptors of this process open on path.
int OpenOn(const std::string& path) {
    char wanted[PATH_MAX];
    if (!realpath(path.c_str(), wanted)) return -1;
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = readdir(fds)) {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        count += std::string(target) == wanted;
    }
    closedir(fds);
    return count;
}

// Where the beeps begin in samples of a sound (interleaved stereo at rate),
// in seconds from the samples' start.
std::vector<double> BeepStarts(const std::vector<float>& samples, int rate) {
    std::vector<double> starts;
    const size_t window = size_t(rate) / 100;  // 10 ms
    bool loud = false;
    for (size_t at = 0; at + window * 2 <= samples.size(); at += window * 2) {
        double energy = 0;
        for (size_t i = at; i < at + window * 2; ++i) energy += samples[i] * samples[i];
        const bool now = energy / double(window * 2) > 0.01;
        if (now && !loud) starts.push_back(double(at / 2) / rate);
        loud = now;
    }
    return starts;
}

struct Reading {
    std::unique_ptr<VideoDecoder> pictures;
    SoundSource sound;
};

// Opens the pictures, decodes picturesFirst of them (as a decode ahead
// does, before the sound is opened), and opens the sound.
void Open(Reading* r, int picturesFirst = 0) {
    ASSERT_TRUE(OpenFfmpegDecoder(-1, kClip, -1, 1, true, &r->pictures));
    VideoFrame frame;
    for (int i = 0; i < picturesFirst; ++i) ASSERT_TRUE(r->pictures->Next(&frame));
    std::shared_ptr<Demuxer> demuxer;
    int stream = -1;
    ASSERT_TRUE(SourceOf(*r->pictures, &demuxer, &stream));
    ASSERT_TRUE(r->sound.Open(demuxer, stream));
}

// All the sound still to come.
std::vector<float> RestOfSound(SoundSource& sound) {
    std::vector<float> samples;
    bool ended = false;
    for (int i = 0; i < 100000 && !ended; ++i) EXPECT_TRUE(sound.Read(4096, &samples, &ended));
    EXPECT_TRUE(ended);
    return samples;
}

}  // namespace

TEST(FileReading, PicturesAndSoundFromOneOpen) {
    Reading r;
    // The sound opened after a second's pictures were decoded: its packets
    // read meanwhile were kept for it.
    ASSERT_NO_FATAL_FAILURE(Open(&r, 10));
    EXPECT_EQ(OpenOn(kClip), 1) << "the file is open once for both";
    // The pictures first, all the rest of them: the sound's packets read
    // meanwhile wait for it, from the file's start.
    std::vector<double> times = {};
    for (int i = 0; i < 10; ++i) times.push_back(0.1 * i);
    VideoFrame frame;
    for (;;) {
        ASSERT_TRUE(r.pictures->Next(&frame));
        if (frame.Empty()) break;
        times.push_back(frame.Seconds());
    }
    ASSERT_EQ(times.size(), 30u);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.1 * double(i), 1e-6);
    const std::vector<float> sound = RestOfSound(r.sound);
    EXPECT_NEAR(double(sound.size()) / 2 / r.sound.Rate(), 3.0, 0.05) << "the whole sound";
    const std::vector<double> beeps = BeepStarts(sound, r.sound.Rate());
    ASSERT_EQ(beeps.size(), 3u);
    for (size_t i = 0; i < beeps.size(); ++i) EXPECT_NEAR(beeps[i], double(i), 0.03);
    EXPECT_EQ(OpenOn(kClip), 1);
}

TEST(FileReading, ThePicturesSeekIsTheSounds) {
    for (bool soundFirst : {true, false}) {
        SCOPED_TRACE(soundFirst ? "the sound told first" : "the pictures sought first");
        Reading r;
        ASSERT_NO_FATAL_FAILURE(Open(&r));
        // Some of each, played from the start.
        VideoFrame frame;
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(r.pictures->Next(&frame));
        std::vector<float> samples;
        bool ended = false;
        ASSERT_TRUE(r.sound.Read(4096, &samples, &ended));
        ASSERT_FALSE(samples.empty());
        if (soundFirst) {
            r.sound.SeekTo(1.5);
            // Until the pictures have sought, the sound gives nothing.
            EXPECT_TRUE(r.sound.Waiting());
            samples.clear();
            ASSERT_TRUE(r.sound.Read(4096, &samples, &ended));
            EXPECT_TRUE(samples.empty());
            EXPECT_FALSE(ended);
        }
        ASSERT_TRUE(r.pictures->FrameAt(1.5, &frame));
        EXPECT_NEAR(frame.Seconds(), 1.5, 1e-6);
        if (!soundFirst) r.sound.SeekTo(1.5);
        EXPECT_FALSE(r.sound.Waiting());
        // The sound from 1.5 s on: the beep of the third second half a
        // second in, and 1.5 s of it in all.
        const std::vector<float> sound = RestOfSound(r.sound);
        EXPECT_NEAR(double(sound.size()) / 2 / r.sound.Rate(), 1.5, 0.05);
        const std::vector<double> beeps = BeepStarts(sound, r.sound.Rate());
        ASSERT_EQ(beeps.size(), 1u);
        EXPECT_NEAR(beeps[0], 0.5, 0.03);
        // And the pictures go on from there.
        ASSERT_TRUE(r.pictures->Next(&frame));
        EXPECT_NEAR(frame.Seconds(), 1.6, 1e-6);
    }
}
