// One account of what the window has to do and when: the camera's ticks,
// the turn by itself and its start, a video's looks for its picture, the
// seek bar's hiding, and the load's and the next file's slices. The window
// runs one timer, set to the earliest of them; when it fires, each work due
// is done once, and the frame is drawn once if any of them changed what it
// shows. Free of any toolkit and of any clock: the caller gives the time in
// seconds, so that tests step it.
#pragma once

#include <array>
#include <limits>
#include <vector>

namespace orv::view {

class ViewSchedule {
public:
    // In the order the works due at once are done: what goes up comes
    // before what moves the camera, and the frame after all of them.
    enum class Work { Load, Ahead, Video, SeekBarHide, TurnBegins, Turn, CameraTick };
    static constexpr int kWorks = 7;

    // Repeats every period seconds from now (0: whenever the window is
    // free); scheduling it again restarts its period.
    void Repeat(Work work, double period, double now);
    // Once, at when.
    void Once(Work work, double when);
    void Stop(Work work) { m_works[Index(work)].scheduled = false; }
    void StopAll() { m_works = {}; }
    bool Scheduled(Work work) const { return m_works[Index(work)].scheduled; }

    // The works due at now, in Work's order, each once. A repeating one is
    // next due a period after it was due, or a period after now where it is
    // later than that: one that comes late (a slow frame held the window
    // up) comes once, not once for each period missed. A one-off one is
    // done with.
    std::vector<Work> TakeDue(double now);
    // When the next work is due; infinity when none is scheduled.
    double NextDue() const;

private:
    struct Entry {
        bool scheduled = false;
        double due = 0;
        double period = -1;  // negative: once
    };
    static int Index(Work work) { return static_cast<int>(work); }

    std::array<Entry, kWorks> m_works{};
};

}  // namespace orv::view
