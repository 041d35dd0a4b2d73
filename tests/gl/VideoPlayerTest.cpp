// A video's player and its sound: the sound plays while the clock does, and
// after a seek or a loop point it waits, paused, for the picture of the time
// sought, so that the two start together.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "document/VideoPlayer.h"
#include "panorama/video/OpenVideo.h"
#include "support/GlContext.h"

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

// Advances until a picture goes up (waiting for the decoder), with the clock
// standing at now.
VideoPlayer::Step UntilPicture(VideoPlayer& player, orv::scene::VideoSurface& surface) {
    for (int i = 0; i < 2000; ++i) {
        const VideoPlayer::Step step = player.Advance(surface);
        if (step != VideoPlayer::Step::Same) return step;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return VideoPlayer::Step::Same;
}

}  // namespace

TEST(VideoPlayer, TheSoundWaitsForTheSeeksPicture) {
    ASSERT_TRUE(orv::test::EnsureGlContext());
    orv::panorama::OpenedVideo video;
    ASSERT_TRUE(orv::panorama::OpenVideo(std::string(ORV_FIXTURE_DIR) + "/videos/plain_2to1.mp4", 2, &video));
    double now = 0;
    VideoPlayer player(std::move(video), [&] { return now; });
    NotedSound::Noted sound;
    player.SetSound(std::make_unique<NotedSound>(&sound));
    orv::scene::VideoSurface surface;
    ASSERT_TRUE(player.Start(surface, std::chrono::seconds(2)));
    EXPECT_FALSE(sound.playing);
    player.Advance(surface);  // the clock starts, and the sound with it
    EXPECT_TRUE(sound.playing);
    now = 0.5;
    ASSERT_EQ(UntilPicture(player, surface), VideoPlayer::Step::Picture);

    // A seek while it plays: silent until the picture sought is up.
    player.SeekTo(2.0);
    EXPECT_DOUBLE_EQ(sound.seekTo, 2.0);
    EXPECT_FALSE(sound.playing);
    ASSERT_EQ(UntilPicture(player, surface), VideoPlayer::Step::Picture);
    EXPECT_TRUE(sound.playing);
    EXPECT_NEAR(player.Position(), 2.0, 1e-6);

    // A seek while paused stays paused.
    player.SetPlaying(false);
    EXPECT_FALSE(sound.playing);
    player.SeekTo(1.0);
    ASSERT_EQ(UntilPicture(player, surface), VideoPlayer::Step::Picture);
    EXPECT_FALSE(sound.playing);

    // A loop point is a seek to the start: the sound waits there too.
    player.SetLooping(true);
    player.SetPlaying(true);
    EXPECT_TRUE(sound.playing);
    now += 2.5;  // past the end (3 s)
    bool looped = false;
    for (int i = 0; i < 2000 && !looped; ++i) {
        player.Advance(surface);
        looped = sound.seekTo == 0;
        if (!looped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(looped);
    EXPECT_FALSE(sound.playing);
    ASSERT_EQ(UntilPicture(player, surface), VideoPlayer::Step::Picture);
    EXPECT_TRUE(sound.playing);
    EXPECT_NEAR(player.Position(), 0, 1e-6);
}
