/*
 * Lays out the seek bar in view pixels from sizes in points, maps an x on its track to a time,
 * follows pointer moves for the hide timer, and formats the time text. Place sets both boxes;
 * until it runs they are empty.
 */
#include "view/SeekBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orv::view {

namespace {

// In points: the bar's height, the track's margins, the text's width.
constexpr double kBarHeight = 36, kMargin = 14, kTextWidth = 120;

std::string Clock(long seconds, bool hours) {
    char text[32];
    // For example, 3725 seconds gives "1:02:05" with hours and 125 gives "2:05" without.
    if (hours) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

void SeekBar::Place(int viewWidth, int viewHeight, double scale) {
    scale = scale > 0 ? scale : 1;
    // The bar is never taller than the view.
    const int height = std::min(viewHeight, int(std::lround(kBarHeight * scale)));
    m_bar = {0, viewHeight - height, viewWidth, height};
    const int margin = int(std::lround(kMargin * scale));
    const int text = int(std::lround(kTextWidth * scale));
    // At scale 1 in a 1000-pixel view: margin 14, text 120, so a track of 852. The width stays at
    // least 1 however narrow the view.
    m_track = {margin, m_bar.top, std::max(1, viewWidth - 2 * margin - text), height};
}

double SeekBar::TimeAt(int x, double length) const {
    const double share = double(x - m_track.left) / double(std::max(1, m_track.width));
    // With the track at 14 and 852 wide, x 440 gives share 0.5, half the length; points off either
    // end clamp to 0 or the length.
    return std::clamp(share, 0.0, 1.0) * std::max(0.0, length);
}

void SeekBar::PointerMoved(int x, int y, double now) {
    m_movedAt = now;
    m_over = m_bar.Contains(x, y);
}

bool SeekBar::Visible(double now) const {
    // Resting over the bar keeps it shown after HidesAt; a now before the last move shows nothing.
    return m_dragging || (now >= m_movedAt && now < HidesAt()) || (m_over && now >= m_movedAt);
}

std::string SeekBarText(double position, double length) {
    // The length rounds to the nearest second and the position floors, capped at it, so 59.7 s
    // reads "1:00" and the position never shows past it.
    const long whole = long(std::floor(std::max(0.0, length) + 0.5));
    const long at = std::min(whole, long(std::floor(std::max(0.0, position))));
    const bool hours = whole >= 3600;
    return Clock(at, hours) + " / " + Clock(whole, hours);
}

}  // namespace orv::view
