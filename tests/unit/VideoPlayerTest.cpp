// A video's player and its sound: the sound plays while the clock does, and
// after a seek or a loop point it waits, paused, for the picture of the time
// sought, so that the two start together. No GL: the pictures handed out
// are only looked at. The clock is one the test steps.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "panorama/playback/PlaybackTimes.h"
#include "panorama/playback/VideoPlayer.h"
#include "panorama/video/OpenVideo.h"
#include "support/TestClocks.h"

using orv::playback::VideoPlayer;

namespace {

// Long enough for any decoder on any machine: only a hang reaches it.
constexpr std::chrono::seconds kHang(60);

// A sound that notes what the player asks of it, and tells the time the
// test gives it (none, while heard is negative).
class NotedSound final : public orv::video::SoundPlayer {
public:
    struct Noted {
        bool playing = false;
        double seekTo = -1;
        double heard = -1;
    };
    explicit NotedSound(Noted* noted) : m(noted) {}
    void SetPlaying(bool playing) override { m->playing = playing; }
    void SeekTo(double seconds) override { m->seekTo = seconds; }
    bool Position(double* seconds) override {
        if (m->heard < 0) return false;
        *seconds = m->heard;
        return true;
    }
    orv::Result Failure() override { return {}; }

private:
    Noted* m;
};

std::unique_ptr<VideoPlayer> Player(const orv::test::SteppedClock& clock, const char* name = "plain_2to1.mp4") {
    orv::panorama::OpenedVideo video;
    const orv::Result opened = orv::panorama::OpenVideo(std::string(ORV_FIXTURE_DIR) + "/videos/" + name, 2, &video);
    EXPECT_TRUE(opened) << opened.reason;
    return opened ? std::make_unique<VideoPlayer>(std::move(video), clock) : nullptr;
}

// The first picture's time, or -1 when none came.
double Started(VideoPlayer& player) {
    orv::video::VideoFrame first;
    return player.Start(kHang, {}, &first) ? first.Seconds() : -1;
}

// Advances once the decoder has made all it may, with the clock standing
// where the test put it; the picture handed out, if any, into *shown.
VideoPlayer::Step AdvanceDecoded(VideoPlayer& player, double* shown = nullptr) {
    EXPECT_TRUE(player.WaitForDecoder(kHang)) << "the decoder hangs";
    orv::video::VideoFrame picture;
    const VideoPlayer::Step step = player.Advance(&picture);
    if (step == VideoPlayer::Step::Picture) {
        EXPECT_FALSE(picture.Empty());
        if (shown) *shown = picture.Seconds();
    }
    return step;
}

}  // namespace

TEST(VideoPlayer, EachPictureAtItsTimeThenTheLastOneStays) {
    // The clip has a picture every 0.1 s for 3 s.
    orv::test::SteppedClock clock(100);
    auto player = Player(clock);
    ASSERT_TRUE(player);
    EXPECT_EQ(Started(*player), 0);
    // The clock starts at the first Advance, however long the window took
    // to show the first picture.
    clock.Step(5);
    EXPECT_EQ(AdvanceDecoded(*player), VideoPlayer::Step::Same);
    for (int i = 1; i < 30; ++i) {
        clock.Step(0.1);
        double shown = -1;
        ASSERT_EQ(AdvanceDecoded(*player, &shown), VideoPlayer::Step::Picture) << "picture " << i;
        EXPECT_NEAR(shown, i * 0.1, 1e-6);
        EXPECT_EQ(AdvanceDecoded(*player), VideoPlayer::Step::Same) << "one picture for each time";
    }
    // The last one shows for its own time, then the clock stops there.
    clock.Step(0.05);
    EXPECT_EQ(AdvanceDecoded(*player), VideoPlayer::Step::Same);
    clock.Step(0.06);
    EXPECT_EQ(AdvanceDecoded(*player), VideoPlayer::Step::Ended);
    clock.Step(10);
    EXPECT_NEAR(player->Position(), 2.9, 1e-6);
    EXPECT_FALSE(player->Playing());
    EXPECT_TRUE(player->Failure());
    // Played again at the end, it starts from the beginning.
    player->SetPlaying(true);
    double shown = -1;
    EXPECT_EQ(AdvanceDecoded(*player, &shown), VideoPlayer::Step::Picture);
    EXPECT_NEAR(shown, 0, 1e-6);
    EXPECT_TRUE(player->Playing());
}

TEST(VideoPlayer, TheSoundWaitsForTheSeeksPicture) {
    orv::test::SteppedClock clock;
    auto player = Player(clock);
    ASSERT_TRUE(player);
    NotedSound::Noted sound;
    player->SetSound(std::make_unique<NotedSound>(&sound));
    ASSERT_EQ(Started(*player), 0);
    EXPECT_FALSE(sound.playing);
    AdvanceDecoded(*player);  // the clock starts, and the sound with it
    EXPECT_TRUE(sound.playing);
    clock.Set(0.3);
    double shown = -1;
    ASSERT_EQ(AdvanceDecoded(*player, &shown), VideoPlayer::Step::Picture);
    EXPECT_NEAR(shown, 0.3, 1e-6);  // the latest one due, those before it dropped

    // A seek while it plays: silent until the picture sought is out.
    player->SeekTo(2.0);
    EXPECT_DOUBLE_EQ(sound.seekTo, 2.0);
    EXPECT_FALSE(sound.playing);
    ASSERT_EQ(AdvanceDecoded(*player, &shown), VideoPlayer::Step::Picture);
    EXPECT_NEAR(shown, 2.0, 1e-6);
    EXPECT_TRUE(sound.playing);
    EXPECT_NEAR(player->Position(), 2.0, 1e-6);

    // A seek while paused stays paused.
    player->SetPlaying(false);
    EXPECT_FALSE(sound.playing);
    player->SeekTo(1.0);
    ASSERT_EQ(AdvanceDecoded(*player, &shown), VideoPlayer::Step::Picture);
    EXPECT_NEAR(shown, 1.0, 1e-6);
    EXPECT_FALSE(sound.playing);
    clock.Step(1);
    EXPECT_EQ(AdvanceDecoded(*player), VideoPlayer::Step::Same);
    EXPECT_NEAR(player->Position(), 1.0, 1e-6);

    // A loop point is a seek to the start: the sound waits there too.
    player->SetLooping(true);
    player->SetPlaying(true);
    EXPECT_TRUE(sound.playing);
    clock.Step(2.5);  // past the end (3 s)
    // The pictures late by then are dropped, the last shown for its time,
    // then the loop.
    bool looped = false;
    for (int i = 0; i < 100 && !looped; ++i) {
        AdvanceDecoded(*player);
        looped = sound.seekTo == 0;
    }
    ASSERT_TRUE(looped);
    EXPECT_FALSE(sound.playing);
    ASSERT_EQ(AdvanceDecoded(*player, &shown), VideoPlayer::Step::Picture);
    EXPECT_NEAR(shown, 0, 1e-6);
    EXPECT_TRUE(sound.playing);
    EXPECT_NEAR(player->Position(), 0, 1e-6);
}

TEST(VideoPlayer, TheClockFollowsTheSoundOnceItHasSettled) {
    using orv::playback::kSoundCatchUp;
    using orv::playback::kSoundSettles;
    using orv::playback::kSoundSlack;
    using orv::playback::kSoundStands;
    orv::test::SteppedClock clock;
    auto player = Player(clock);
    ASSERT_TRUE(player);
    NotedSound::Noted sound;
    player->SetSound(std::make_unique<NotedSound>(&sound));
    ASSERT_EQ(Started(*player), 0);
    AdvanceDecoded(*player);
    // A stream just started tells a time ahead of what is heard: it is not
    // followed for kSoundSettles.
    clock.Set(kSoundSettles / 2);
    sound.heard = 1.0;
    AdvanceDecoded(*player);
    EXPECT_NEAR(player->Position(), kSoundSettles / 2, 1e-9);
    // Then the clock is put to the sound's time at once where they are far
    // apart,
    clock.Set(kSoundSettles + 0.1);
    sound.heard = 0.1;
    AdvanceDecoded(*player);
    EXPECT_NEAR(player->Position(), 0.1, 1e-9);
    // left alone where they differ by less than kSoundSlack,
    const double look = 0.005;  // the window's looks
    clock.Step(look);
    sound.heard = 0.1 + look + kSoundSlack / 2;
    AdvanceDecoded(*player);
    EXPECT_NEAR(player->Position(), 0.1 + look, 1e-9);
    // and brought to it gradually where they differ by a little more: the
    // sound 50 ms ahead, the clock runs a tenth faster until it is there,
    // never passing it.
    double heard = 0.1 + look + 0.05, at = 0.1 + look;
    sound.heard = heard;
    for (int i = 0; i < 200; ++i) {
        clock.Step(look);
        heard += look;
        sound.heard = heard;
        AdvanceDecoded(*player);
        const double now = player->Position();
        EXPECT_LE(now - at, look * (1 + kSoundCatchUp) + 1e-9) << "look " << i;
        EXPECT_LE(now, heard + 1e-9) << "look " << i;
        at = now;
    }
    EXPECT_NEAR(player->Position(), heard, kSoundSlack);
    // A sound whose time stands (run dry at its end, or its feeder held up)
    // holds the clock for kSoundStands at most; then the clock runs on.
    const double stood = heard;
    for (int i = 0; i < 100; ++i) {
        clock.Step(look);
        AdvanceDecoded(*player);
    }
    EXPECT_GT(player->Position(), stood + kSoundStands);
    // Once it moves again, it is followed again: 50 ms behind the clock, the
    // clock runs a tenth slower.
    const double following = player->Position();
    sound.heard = following - 0.05;
    clock.Step(look);
    AdvanceDecoded(*player);
    EXPECT_NEAR(player->Position() - following, look * (1 - kSoundCatchUp), 1e-9);
    // A paused video stands, whatever the sound says.
    player->SetPlaying(false);
    EXPECT_FALSE(sound.playing);
    const double paused = player->Position();
    clock.Step(1);
    sound.heard = 2.0;
    AdvanceDecoded(*player);
    EXPECT_NEAR(player->Position(), paused, 1e-9);
}
