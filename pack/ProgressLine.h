// A progress line on standard error for work that takes longer than a
// second, and only on a terminal: a log or a pipe gets nothing. It is
// redrawn in place every tenth of a second from a thread of its own, and
// wiped when the work ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orv::pack {

class ProgressLine {
public:
    // Shows nothing unless enabled (the caller asks isatty).
    explicit ProgressLine(bool enabled);
    ~ProgressLine();  // wipes the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // What is being done now; fraction below 0 for work without a measure.
    void Stage(const std::string& what);
    void Fraction(double done) { m_fraction.store(done); }

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_stage;
    std::atomic<double> m_fraction{-1};
    bool m_stop = false;
    bool m_shown = false;
    std::thread m_thread;
};

}  // namespace orv::pack
