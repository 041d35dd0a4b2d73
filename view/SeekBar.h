// The seek bar of a playing video: where it lies in the view, which time a
// point on it means, what its text says, and when it shows. It appears when
// the pointer moves over the view and hides once the pointer has rested for
// kSeekBarShows, but never while the pointer is on it or drags it. No
// drawing here (see SeekBarDrawing).
#pragma once

#include <string>

namespace orv::view {

// How long the bar stays after the pointer last moved, seconds.
constexpr double kSeekBarShows = 2.5;

struct SeekBarBox {
    int left = 0, top = 0, width = 0, height = 0;
    bool Contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};

class SeekBar {
public:
    // The view's size in pixels and its pixels per point (the bar is the
    // same size to the eye on every screen).
    void Place(int viewWidth, int viewHeight, double scale);

    // The whole bar along the view's bottom, and the track in it (the part
    // a click seeks on; the time's text takes the rest).
    SeekBarBox Bar() const { return m_bar; }
    SeekBarBox Track() const { return m_track; }
    // The time a point's x means on a video of length seconds: the track's
    // share, within [0, length].
    double TimeAt(int x, double length) const;

    // The pointer moved to (x, y) at now (seconds on a steady clock).
    void PointerMoved(int x, int y, double now);
    void PointerLeft() { m_over = false; }
    void SetDragging(bool dragging) { m_dragging = dragging; }
    bool Dragging() const { return m_dragging; }
    bool Visible(double now) const;
    // When it hides if the pointer rests, for a timer; a time in the past
    // when it is hidden or held.
    double HidesAt() const { return m_movedAt + kSeekBarShows; }
    void Hide() {
        m_movedAt = -1e9;
        m_over = m_dragging = false;
    }

private:
    SeekBarBox m_bar, m_track;
    double m_movedAt = -1e9;
    bool m_over = false;
    bool m_dragging = false;
};

// "m:ss / m:ss" (hours as "h:mm:ss" where the length has them).
std::string SeekBarText(double position, double length);

}  // namespace orv::view
