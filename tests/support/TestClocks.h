// Clocks a test steps itself, in place of the machine's steady clock: what
// the code decides by time then depends on the test's steps alone, never on
// how fast the machine runs or how its threads are scheduled.
#pragma once

#include <atomic>

#include "platform/clock/Clock.h"

namespace orv::test {

// Stands where the test last put it. Read from any thread.
class SteppedClock final : public orv::clock::Clock {
public:
    explicit SteppedClock(double start = 0) : m_now(start) {}
    double Now() const override { return m_now.load(); }
    void Set(double seconds) { m_now.store(seconds); }
    void Step(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<double> m_now;
};

// Moves on by a fixed step each time it is read: work sliced by time gets
// the same few steps of it on every machine.
class TickingClock final : public orv::clock::Clock {
public:
    explicit TickingClock(double step) : m_step(step) {}
    double Now() const override { return m_now.fetch_add(m_step) + m_step; }
    // How often it was read.
    long Reads() const { return long(m_now.load() / m_step + 0.5); }

private:
    const double m_step;
    mutable std::atomic<double> m_now{0};
};

}  // namespace orv::test
