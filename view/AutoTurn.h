// Turning by itself: after a delay without input the view turns about the
// vertical axis, easing in to its speed; any input stops it at once, from
// where it is, and the delay starts again. Free of any window system and of
// any clock: the caller gives the time in seconds. Tests drive it directly.
#pragma once

namespace orv::view {

class AutoTurn {
public:
    // How long the ease-in to full speed takes.
    static constexpr double kEaseSeconds = 2.0;
    // The delay when turning is switched on by hand while the preference
    // says never.
    static constexpr double kDelayWhenSwitchedOn = 10.0;

    // delaySeconds: 0 (or less, or not a number) never turns by itself;
    // degreesPerSecond: the speed, positive to the right.
    AutoTurn(double delaySeconds, double degreesPerSecond);

    // Whether the view turns by itself at all: as the preference says to
    // begin with, switched by the menu and the key until the program ends.
    bool Enabled() const { return m_enabled; }
    // Switching on starts turning at once (the user asked for it); off
    // stops it.
    void SetEnabled(bool enabled, double now);
    // Any input: stops the turn and starts the delay again.
    void NoteInput(double now);
    // Whether the view turns at this time.
    bool Turning(double now) const;
    // Seconds from now until the turn begins: 0 while it turns, negative
    // when it never will.
    double SecondsUntilTurning(double now) const;
    // The degrees to add to the yaw since the last call (or since the turn
    // began), with the ease-in; 0 while not turning.
    double Advance(double now);

private:
    double Delay() const;
    // The degrees turned from the start of the turn to t seconds into it.
    double TurnedAfter(double t) const;

    double m_delay;
    double m_speed;
    bool m_enabled;
    double m_lastInput = 0;
    double m_lastAdvance = 0;
    bool m_startNow = false;
};

}  // namespace orv::view
