// A 360° video playing: its pictures decoded ahead (see VideoReader) and
// handed out as the playback clock reaches them, paused, sought, looped or
// held at its last picture. Whoever shows the video puts each picture handed
// out on the screen. With a sound, the clock follows the time of the sound
// being heard, so that picture and sound stay together; without one (or once
// it has ended or failed) it runs by itself. With ORVALEN_TRACE set, each
// picture handed out prints "video-frame <s>" (and " sound <s>", the time of
// the sound heard then), each one dropped "video-dropped <s>", a pause
// "video-paused <s>", where it paused, and the end "video-ended <s>", the
// last picture's time. Every time it decides by is in PlaybackTimes.h.
#pragma once

#include <chrono>
#include <memory>

#include "panorama/playback/PlaybackClock.h"
#include "panorama/playback/VideoReader.h"
#include "panorama/video/OpenVideo.h"
#include "platform/clock/Clock.h"
#include "platform/result/Result.h"
#include "platform/video/SoundPlayer.h"

namespace orv::playback {

class VideoPlayer {
public:
    // What Advance did.
    enum class Step {
        Same,     // the picture shown stays
        Picture,  // a new picture is handed out, to be shown now
        Ended,    // the last picture was handed out or stays; the clock stopped there
        Failed,   // decoding broke off (Failure says why); the last picture stays
    };

    // clock: the steady clock the video plays by where it has no sound, and
    // that times what the player and its reader decide; it must outlive the
    // player.
    explicit VideoPlayer(orv::panorama::OpenedVideo video, const orv::clock::Clock& clock = orv::clock::Steady());

    const orv::video::VideoInfo& Info() const { return m_reader.Info(); }
    const orv::panorama::VideoPlacement& Placement() const { return m_file.placement; }
    // The video's sound, which the clock follows from then on; set before
    // Start.
    void SetSound(std::unique_ptr<orv::video::SoundPlayer> sound) { m_sound = std::move(sound); }
    // Opens the video's sound through the desktop's sound server, reading
    // the same open as the pictures (see SoundPlayer::Open; the video opened
    // with its sound), and sets it; before Start. Why not, where it cannot.
    Result OpenSound();
    bool HasSound() const { return m_sound != nullptr; }

    // Hands out the first picture into *picture, waiting up to timeout for
    // it (first: one decoded ahead, which the decoder went on after); the
    // clock starts at the first Advance, when the picture is on the screen.
    // False when none came: Failure says why.
    bool Start(std::chrono::milliseconds timeout, orv::video::VideoFrame first, orv::video::VideoFrame* picture);

    // Hands out the picture due now into *picture (Step::Picture), if it is
    // another than the one shown, and at the end either starts again
    // (looping) or stops with the last picture shown.
    Step Advance(orv::video::VideoFrame* picture);

    // Whether it plays, or will once a seek's picture is there.
    bool Playing() const;
    // Whether Advance may yet hand out another picture by itself: while it
    // plays, and until a seek's picture is out.
    bool Active() const { return m_failure && (m_seeking || m_resume || m_clock.Playing()); }
    // Plays or pauses; playing at the end starts again from the beginning.
    void SetPlaying(bool playing);
    // Moves to seconds (kept within the video); the picture of that time
    // shows as soon as it is decoded, playing or paused.
    void SeekTo(double seconds);
    void SeekBy(double seconds) { SeekTo(Position() + seconds); }
    // The position now, within [0, the video's length].
    double Position() const;
    double Length() const { return m_length; }
    void SetLooping(bool loop) { m_loop = loop; }

    // Why the video stopped early; Ok while it plays.
    Result Failure() { return m_failure; }

    // Waits until the decoder has made all it may for now (see
    // VideoReader::WaitFilled): for a caller that steps the clock and must
    // know what is ready at each step. False when timeout passed first.
    bool WaitForDecoder(std::chrono::milliseconds timeout) { return m_reader.WaitFilled(timeout); }

private:
    // Hands frame out into *picture, and traces it; false for a picture
    // that is not of the video's size.
    bool HandOut(orv::video::VideoFrame& frame, orv::video::VideoFrame* picture);
    // The sound plays while the clock does.
    void SoundAsClock();
    // The clock put to the sound's time where they differ.
    void FollowSound(double now);

    double Now() const { return m_steady.Now(); }

    const orv::clock::Clock& m_steady;
    orv::panorama::OpenedVideo m_file;  // its placement, path and size (the decoder is the reader's)
    VideoReader m_reader;
    std::unique_ptr<orv::video::SoundPlayer> m_sound;  // none for a silent video, or one that failed
    bool m_soundPlaying = false;
    double m_soundTrusted = 0;  // when the clock starts following the sound that plays
    double m_lastHeard = -1;    // the sound's time as last told
    double m_heardMovedAt = 0;  // when it last moved
    double m_followedAt = 0;    // when the clock last looked at the sound's time
    PlaybackClock m_clock;
    double m_length = 0;
    double m_halfPeriod = 0;  // half a picture's time
    double m_shown = -1;      // the time of the picture last handed out
    bool m_seeking = false;   // the picture of a seek's time is still to come
    bool m_resume = false;    // the clock plays from the next picture (a seek's, or the first)
    bool m_ended = false;
    bool m_loop = false;
    Result m_failure;
};

}  // namespace orv::playback
