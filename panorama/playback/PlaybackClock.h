// Where in a video the player is: a position that runs on with the time
// given while playing and stands while paused. The caller gives the time
// (seconds on a steady clock, or the sound's own clock), so that the clock
// is the same for the picture and the sound, and so that tests can step it.
#pragma once

#include <algorithm>

namespace orv::playback {

class PlaybackClock {
public:
    bool Playing() const { return m_playing; }

    // The position at now, in seconds of the video.
    double Position(double now) const { return m_playing ? m_position + (now - m_since) : m_position; }

    void Play(double now) {
        if (m_playing) return;
        m_since = now;
        m_playing = true;
    }
    void Pause(double now) {
        if (!m_playing) return;
        m_position = Position(now);
        m_playing = false;
    }
    // Moves to position (never before 0), playing on if it played.
    void SeekTo(double position, double now) {
        m_position = std::max(0.0, position);
        m_since = now;
    }

private:
    bool m_playing = false;
    double m_position = 0;  // at m_since, or while paused
    double m_since = 0;
};

}  // namespace orv::playback
