/*
 * Draws a progress line from a background thread, which is started only when enabled. Stage sets
 * the text under the mutex and Fraction sets the percentage through the atomic. The destructor
 * sets the stop flag, wakes the thread and joins it, and the thread wipes the line if it ever drew
 * one.
 */
#include "ProgressLine.h"

#include <chrono>
#include <cstdio>

namespace orv::pack {

ProgressLine::ProgressLine(bool enabled) {
    if (enabled) m_thread = std::thread([this] { Run(); });
}

ProgressLine::~ProgressLine() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void ProgressLine::Stage(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stage = what;
    // Each new stage drops back to no percentage, so Fraction must be called after Stage.
    m_fraction.store(-1);
}

void ProgressLine::Run() {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, milliseconds(100), [this] { return m_stop; })) {
        // Nothing is drawn during the first second, so short work leaves no line behind.
        if (steady_clock::now() - start < seconds(1)) continue;
        const double fraction = m_fraction.load();
        if (fraction >= 0) {
            std::fprintf(stderr, "\rorvalen-pack: %s %3d%%\033[K", m_stage.c_str(), static_cast<int>(fraction * 100));
        } else {
            std::fprintf(stderr, "\rorvalen-pack: %s\033[K", m_stage.c_str());
        }
        std::fflush(stderr);
        m_shown = true;
    }
    if (m_shown) std::fputs("\r\033[K", stderr);
}

}  // namespace orv::pack
