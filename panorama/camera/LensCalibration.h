// A dual-lens camera's own calibration of its lenses, as its metadata message
// carries it: one string of numbers joined by '_'. The first is the number of
// lenses, the last a packed tail whose bits 16 and up give the string's
// generation (bits 8 to 15 a flag byte, bits 0 to 7 the lens type in the
// oldest). Between them lie the lenses' blocks, one per lens:
//   generation 0: radius, centre x and y, yaw, pitch, roll; after the
//                 blocks the frame's width and height, once for all lenses;
//   generation 2: radius, centre, yaw, pitch, roll, the lens's position (3),
//                 4 coefficients of its radial polynomial, the frame's width
//                 and height, the lens type;
//   generation 3: the unified sphere's xi, focal x and y, centre,
//                 yaw, pitch, roll, position (3), 5 distortion coefficients,
//                 width, height, lens type;
//   generation 6: the same with 13 distortion coefficients.
// Angles are in degrees, pixels in the frame of both lenses side by side.
// A string whose count of numbers does not match its generation and its
// number of lenses, or that holds a number that is not finite, is refused:
// a well-formed string of nonsense describes no lens.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::panorama {

struct CalibratedLens {
    double radius = 0;                    // generations 0 and 2: the image circle's radius
    double xi = 0;                        // generations 3 and 6
    std::array<double, 2> focal{};        // generations 3 and 6
    std::array<double, 2> centre{};
    std::array<double, 3> yawPitchRoll{};
    std::array<double, 3> position{};     // metres; 0 in generation 0
    std::vector<double> coefficients;     // 4, 5 or 13; none in generation 0
    double frameWidth = 0, frameHeight = 0;  // both lenses' frame
    int lensType = 0;
};

struct LensCalibration {
    int generation = 0;  // 0, 2, 3 or 6
    int flags = 0;       // bits 8 to 15 of the tail
    std::vector<CalibratedLens> lenses;
};

// How many lenses a string may describe; a camera has two.
inline constexpr int kMaxCalibratedLenses = 8;

// The calibration the string states, or none with the reason in *why (one
// line of English).
std::optional<LensCalibration> ParseLensCalibration(std::string_view text, std::string* why);

}  // namespace orv::panorama
