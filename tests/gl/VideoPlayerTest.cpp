// A video's player and its sound: the sound plays while the clock does, and
// after a seek or a loop point it waits, paused, for the picture of the time
// sought, so that the two start together.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "document/VideoPlayer.h"
#include "panorama/video/OpenVideo.h"
#include "support/GlContext.h"
#include "support/TestClocks.h"

using orv::document::VideoPlayer;

namespace {

// A sound that notes what the player asks of it, and tells no time of its
// own: the clock runs by itself.
class NotedSound final : public orv::video::SoundPlayer {
public:
    struct Noted {
        bool playing = false;
        double seekTo = -1;
    };
    explicit NotedSound(Noted* noted) : m(noted) {}
    void SetPlaying(bool playing) override { m->playing = playing; }
    void SeekTo(double seconds) override { m->seekTo = seconds; }
    bool Position(double*) override { return false; }
    orv::Result Failure() override { return {}; }

private:
    Noted* m;
};

// Long enough for any decoder on any machine: only a hang reaches it.
constexpr std::chrono::seconds kHang(60);

// Advances once the decoder has made all it may, with the clock standing
// where the test put it.
VideoPlayer::Step AdvanceDecoded(VideoPlayer& player, orv::scene::VideoSurface& surface) {
    EXPECT_TRUE(player.WaitForDecoder(kHang)) << "the decoder hangs";
    return player.Advance(surface);
}

}  // namespace

TEST(VideoPlayer, TheSoundWaitsForTheSeeksPicture) {
    ASSERT_TRUE(orv::test::EnsureGlContext());
    orv::panorama::OpenedVideo video;
    ASSERT_TRUE(orv::panorama::OpenVideo(std::string(ORV_FIXTURE_DIR) + "/videos/plain_2to1.mp4", 2, &video));
    orv::test::SteppedClock clock;
    VideoPlayer player(std::move(video), clock);
    NotedSound::Noted sound;
    player.SetSound(std::make_unique<NotedSound>(&sound));
    orv::scene::VideoSurface surface;
    ASSERT_TRUE(player.Start(surface, kHang));
    EXPECT_FALSE(sound.playing);
    player.Advance(surface);  // the clock starts, and the sound with it
    EXPECT_TRUE(sound.playing);
    clock.Set(0.5);
    ASSERT_EQ(AdvanceDecoded(player, surface), VideoPlayer::Step::Picture);

    // A seek while it plays: silent until the picture sought is up.
    player.SeekTo(2.0);
    EXPECT_DOUBLE_EQ(sound.seekTo, 2.0);
    EXPECT_FALSE(sound.playing);
    ASSERT_EQ(AdvanceDecoded(player, surface), VideoPlayer::Step::Picture);
    EXPECT_TRUE(sound.playing);
    EXPECT_NEAR(player.Position(), 2.0, 1e-6);

    // A seek while paused stays paused.
    player.SetPlaying(false);
    EXPECT_FALSE(sound.playing);
    player.SeekTo(1.0);
    ASSERT_EQ(AdvanceDecoded(player, surface), VideoPlayer::Step::Picture);
    EXPECT_FALSE(sound.playing);

    // A loop point is a seek to the start: the sound waits there too.
    player.SetLooping(true);
    player.SetPlaying(true);
    EXPECT_TRUE(sound.playing);
    clock.Step(2.5);  // past the end (3 s)
    // The pictures late by then are dropped, the last shown for its time,
    // then the loop.
    bool looped = false;
    for (int i = 0; i < 100 && !looped; ++i) {
        AdvanceDecoded(player, surface);
        looped = sound.seekTo == 0;
    }
    ASSERT_TRUE(looped);
    EXPECT_FALSE(sound.playing);
    ASSERT_EQ(AdvanceDecoded(player, surface), VideoPlayer::Step::Picture);
    EXPECT_TRUE(sound.playing);
    EXPECT_NEAR(player.Position(), 0, 1e-6);
}
