/*
 * Times the turn by itself on the caller's clock: it begins Delay() seconds after the last input,
 * and Advance returns the eased angle gained since its previous call, so the sum of its returns
 * does not depend on how often it is called. Switching on makes the delay 0 until the next input.
 */
#include "view/AutoTurn.h"

#include <algorithm>
#include <cmath>

namespace orv::view {

AutoTurn::AutoTurn(double delaySeconds, double degreesPerSecond)
    : m_delay(delaySeconds > 0 ? delaySeconds : 0),
      m_speed(std::isfinite(degreesPerSecond) ? std::clamp(degreesPerSecond, -360.0, 360.0) : 0),
      m_enabled(m_delay > 0) {}

double AutoTurn::Delay() const { return m_startNow ? 0 : (m_delay > 0 ? m_delay : kDelayWhenSwitchedOn); }

void AutoTurn::SetEnabled(bool enabled, double now) {
    m_enabled = enabled;
    m_startNow = enabled;
    m_lastInput = now;
    m_lastAdvance = now;
}

void AutoTurn::NoteInput(double now) {
    m_startNow = false;
    m_lastInput = now;
    m_lastAdvance = now;
}

double AutoTurn::SecondsUntilTurning(double now) const {
    if (!m_enabled || m_speed == 0) return -1;
    return std::max(0.0, m_lastInput + Delay() - now);
}

bool AutoTurn::Turning(double now) const { return SecondsUntilTurning(now) == 0; }

double AutoTurn::TurnedAfter(double t) const {
    // The speed rises as a smoothstep over the ease; its integral.
    if (t <= 0) return 0;
    const double e = kEaseSeconds;
    // Past the ease the speed is full; at t = e both branches give speed·e/2, so with speed 10 and
    // e = 2 the view has turned 10 degrees after 2 seconds.
    if (t >= e) return m_speed * (e / 2 + (t - e));
    const double u = t / e;
    return m_speed * e * (u * u * u - u * u * u * u / 2);
}

double AutoTurn::Advance(double now) {
    if (!Turning(now)) return 0;
    const double start = m_lastInput + Delay();
    const double from = std::max(m_lastAdvance, start);
    m_lastAdvance = std::max(now, from);
    return TurnedAfter(m_lastAdvance - start) - TurnedAfter(from - start);
}

}  // namespace orv::view
