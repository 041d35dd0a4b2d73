// What the user has set for a camera that stitches badly: a change of the
// lenses' field of view and of the back lens's turn (the seam's yaw, pitch
// and roll), added to what the stitch found, and remembered for the camera's
// model ("" for a camera that does not name itself).
//
// Kept as text, one line a model: the four numbers in degrees, then a tab and
// the model, so that the table is one preference. A line that does not read
// as that, or whose numbers are not finite or lie beyond kMostNudge, is left
// out.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace orv::panorama {

struct LensNudge {
    double field = 0, yaw = 0, pitch = 0, roll = 0;
    bool operator==(const LensNudge&) const = default;
};

// The most any number of a nudge may change, in degrees.
inline constexpr double kMostNudge = 45;

class LensNudges {
public:
    static LensNudges FromText(std::string_view text);
    std::string Text() const;

    // The nudge for a model; none (all 0) where there is none.
    LensNudge For(const std::string& model) const;
    // Sets it, each number held within kMostNudge; a nudge of all 0 is
    // forgotten.
    void Set(const std::string& model, const LensNudge& nudge);

private:
    std::map<std::string, LensNudge> m_nudges;
};

}  // namespace orv::panorama
