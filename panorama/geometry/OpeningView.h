// Where the view opens on a panorama, and where Home returns to, as a file
// or a photo's metadata gives it.
#pragma once

#include <optional>

namespace orv::panorama {

// Yaw in degrees to the right of the full sphere's centre; pitch in degrees
// above the horizon (none: the pitch the user left stays, as for every
// panorama file); the horizontal field of view in degrees (none: the usual
// opening half-angle of 30 degrees, vertically).
struct OpeningView {
    double yaw = 0;
    std::optional<double> pitchUp;
    std::optional<double> horizontalFov;
};

}  // namespace orv::panorama
