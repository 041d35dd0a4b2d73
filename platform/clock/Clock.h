// The time that whatever decides by time reads: seconds on a clock that
// never goes back. The programs read the machine's steady clock; a test hands
// in a clock it steps itself, so that what is decided (a picture dropped, a
// skip asked for, a slice of a load ended) never depends on how fast the
// machine runs or how its threads are scheduled.
#pragma once

#include <chrono>

namespace orv::clock {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since some fixed moment of this clock's own.
    virtual double Now() const = 0;
};

class SteadyClock final : public Clock {
public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// The one steady clock of the process.
inline const Clock& Steady() {
    static const SteadyClock clock;
    return clock;
}

// A stretch of time to work in, on a clock: work done in slices (a load's
// uploads between a window's frames) looks at it between its steps.
class Deadline {
public:
    Deadline(const Clock& clock, double until) : m_clock(&clock), m_until(until) {}
    // The deadline seconds from now.
    static Deadline In(const Clock& clock, double seconds) { return {clock, clock.Now() + seconds}; }
    bool Passed() const { return m_clock->Now() >= m_until; }
    // What is left of it (negative once it has passed).
    double Left() const { return m_until - m_clock->Now(); }

private:
    const Clock* m_clock;
    double m_until;
};

}  // namespace orv::clock
