#include "panorama/playback/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "panorama/playback/PlaybackTimes.h"
#include "platform/process/StartupTrace.h"

namespace orv::playback {

namespace {

void Trace(const char* what, double seconds) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %.3f", what, seconds);
    orv::process::TracePhase(line);
}

Result Changed() { return Result::Fail(ResultStatus::BadInput, "the file was changed or removed while it played"); }

}  // namespace

VideoPlayer::VideoPlayer(orv::panorama::OpenedVideo video, const orv::clock::Clock& clock)
    : m_steady(clock), m_reader(std::move(video.decoder), clock) {
    video.decoder = nullptr;
    m_file = std::move(video);
    m_length = std::max(0.0, Info().seconds);
    m_halfPeriod = Info().framesPerSecond > 0 ? 0.5 / Info().framesPerSecond : 1.0 / 60;
}

bool VideoPlayer::Start(std::chrono::milliseconds timeout, orv::video::VideoFrame first,
                        orv::video::VideoFrame* picture) {
    orv::video::VideoFrame frame = std::move(first);
    if (frame.Empty()) {
        if (!m_reader.WaitForPicture(timeout)) {
            m_failure = Result::Fail(ResultStatus::BadInput, "its first picture is not decoded in time");
            return false;
        }
        if (!m_reader.TakeNext(&frame)) {  // the decoder gave its last without a picture
            m_failure = m_reader.Failure();
            if (m_failure) m_failure = Result::Fail(ResultStatus::BadInput, "no picture of its video can be decoded");
            return false;
        }
    }
    if (!HandOut(frame, picture)) return false;
    // The clock starts at the first Advance, when the window shows the
    // picture: a window that takes a moment to appear loses no pictures.
    m_clock.SeekTo(m_shown, Now());
    m_resume = true;
    return true;
}

bool VideoPlayer::HandOut(orv::video::VideoFrame& frame, orv::video::VideoFrame* picture) {
    // The placement was made for the stream's size.
    if (frame.Width() != Info().width || frame.Height() != Info().height) {
        m_failure = Result::Fail(ResultStatus::BadInput, "its pictures change size");
        return false;
    }
    m_shown = frame.Seconds();
    *picture = std::move(frame);
    double heard = 0;
    if (m_sound && m_sound->Position(&heard)) {
        char line[80];
        std::snprintf(line, sizeof line, "video-frame %.3f sound %.3f", m_shown, heard);
        orv::process::TracePhase(line);
    } else {
        Trace("video-frame", m_shown);
    }
    return true;
}

Result VideoPlayer::OpenSound() {
    std::unique_ptr<orv::video::SoundPlayer> sound;
    if (Result opened = orv::video::SoundPlayer::Open(m_reader.Decoder(), &sound); !opened) return opened;
    m_sound = std::move(sound);
    return {};
}

void VideoPlayer::SoundAsClock() {
    if (!m_sound) return;
    const bool playing = m_clock.Playing();
    if (playing && !m_soundPlaying) {
        m_soundTrusted = Now() + kSoundSettles;
        m_followedAt = m_soundTrusted;
        m_lastHeard = -1;
    }
    m_soundPlaying = playing;
    m_sound->SetPlaying(playing);
}

void VideoPlayer::FollowSound(double now) {
    if (!m_sound) return;
    if (Result failed = m_sound->Failure(); !failed) {
        // The pictures play on by themselves.
        orv::process::TracePhase(("sound-failed " + failed.reason).c_str());
        m_sound.reset();
        return;
    }
    double heard = 0;
    if (!m_clock.Playing() || now < m_soundTrusted || !m_sound->Position(&heard)) return;
    const double since = std::max(0.0, now - std::exchange(m_followedAt, now));
    if (heard != m_lastHeard) {
        m_lastHeard = heard;
        m_heardMovedAt = now;
    } else if (now - m_heardMovedAt > kSoundStands) {
        return;  // run dry: the clock goes on by itself
    }
    const double position = m_clock.Position(now);
    const double apart = heard - position;
    if (std::abs(apart) <= kSoundSlack) return;
    if (std::abs(apart) > kSoundJump) {
        m_clock.SeekTo(heard, now);
        return;
    }
    // Brought to the sound's time a little faster or slower than it runs,
    // rather than at once: a jump ahead left out the pictures jumped over.
    const double most = kSoundCatchUp * since;
    m_clock.SeekTo(position + std::clamp(apart, -most, most), now);
}

VideoPlayer::Step VideoPlayer::Advance(orv::video::VideoFrame* picture) {
    if (!m_failure) return Step::Same;
    const double now = Now();
    orv::video::VideoFrame frame;
    if (m_seeking) {
        // The sought picture comes first; the clock waits for it, so that
        // the pictures after it are not late from the start.
        if (!m_reader.TakeNext(&frame)) {
            if (!m_reader.Ended()) return Step::Same;
            // Nothing decoded from there on: a file that broke off, or one
            // whose last picture is before the time sought.
            m_seeking = m_resume = false;
            m_failure = m_reader.Failure();
            if (m_failure && !orv::panorama::VideoFileIntact(m_file)) m_failure = Changed();
            if (!m_failure) return Step::Failed;
            m_ended = true;
            Trace("video-ended", std::max(m_shown, 0.0));
            return Step::Ended;
        }
        m_seeking = false;
        if (!HandOut(frame, picture)) return Step::Failed;
        m_clock.SeekTo(m_shown, now);
        if (std::exchange(m_resume, false)) m_clock.Play(now);
        SoundAsClock();
        return Step::Picture;
    }
    if (std::exchange(m_resume, false)) {  // the start
        m_clock.Play(now);
        SoundAsClock();
    }
    if (!m_clock.Playing()) return Step::Same;
    FollowSound(now);
    std::vector<double> dropped;
    if (m_reader.TakeDue(m_clock.Position(now) + kLead, &frame, &dropped)) {
        for (double t : dropped) Trace("video-dropped", t);
        // Pictures the decoder left out to catch up (up to a keyframe) never
        // reached the queue: the gap before this one tells them.
        if (m_shown >= 0 && Info().framesPerSecond > 0) {
            const double period = 2 * m_halfPeriod;
            double t = std::max(m_shown, dropped.empty() ? m_shown : dropped.back()) + period;
            for (; t < frame.Seconds() - m_halfPeriod; t += period) Trace("video-dropped", t);
        }
        return HandOut(frame, picture) ? Step::Picture : Step::Failed;
    }
    if (!m_reader.Ended()) return Step::Same;
    if (Result failed = m_reader.Failure(); !failed) {
        m_failure = failed;
        m_clock.Pause(now);
        SoundAsClock();
        return Step::Failed;
    }
    // The last picture shows for its own time, then the end.
    if (m_clock.Position(now) < m_shown + 2 * m_halfPeriod) return Step::Same;
    // Pictures that end well before the video's length, from a file that
    // is no longer as it was opened: it was cut short or removed while it
    // played (a file that was short from the start ends where it ends).
    if (m_shown < m_length - 0.5 && !orv::panorama::VideoFileIntact(m_file)) {
        m_failure = Changed();
        m_clock.Pause(now);
        SoundAsClock();
        return Step::Failed;
    }
    if (m_loop) {
        SeekTo(0);
        return Step::Same;
    }
    m_clock.Pause(now);
    m_clock.SeekTo(std::max(m_shown, 0.0), now);
    SoundAsClock();
    m_ended = true;
    Trace("video-ended", m_shown);
    return Step::Ended;
}

void VideoPlayer::SetPlaying(bool playing) {
    if (!playing && Playing()) Trace("video-paused", Position());
    if (playing && m_ended) {
        SeekTo(0);
        m_resume = true;
        return;
    }
    if (m_seeking || m_resume) {  // the clock waits for a seek's picture, or for the first tick
        m_resume = playing;
        return;
    }
    const double now = Now();
    if (playing) m_clock.Play(now);
    else m_clock.Pause(now);
    SoundAsClock();
}

bool VideoPlayer::Playing() const { return m_resume || m_clock.Playing(); }

void VideoPlayer::SeekTo(double seconds) {
    const double now = Now();
    seconds = std::max(0.0, m_length > 0 ? std::min(seconds, m_length) : seconds);
    m_resume = Playing();
    m_clock.Pause(now);
    m_clock.SeekTo(seconds, now);
    m_reader.SeekTo(seconds);
    if (m_sound) {
        // Silent until the clock plays again, from the picture sought: a
        // sound that played on meanwhile would run ahead of the pictures by
        // the seek's time (a second at 5.7K), and the clock, following it,
        // would drop every picture up to it.
        m_sound->SetPlaying(false);
        m_sound->SeekTo(seconds);
        m_soundPlaying = false;
    }
    m_seeking = true;
    m_ended = false;
    m_failure = {};
}

double VideoPlayer::Position() const {
    const double at = std::max(0.0, m_clock.Position(Now()));
    return m_length > 0 ? std::min(at, m_length) : at;
}

}  // namespace orv::playback
