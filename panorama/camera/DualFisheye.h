// Where a direction falls in a picture of two fisheye lenses set back to
// back, and how much each lens gives to it. Each lens is equidistant: the
// distance from its disc's centre grows with the angle from its axis, its
// disc's radius at half its field. The first lens looks ahead, the second
// behind (which disc is which, the caller says: CameraStitch); each may be
// turned a little off that axis (yaw, pitch, roll, in degrees), which is
// what a camera's calibration and the user's nudge set.
//
// Directions in the viewer's frame: x right, y up, -z ahead. In each disc the
// picture's x runs to the lens's right and its y downwards, as a camera
// looking that way sees them.
//
// Where both lenses see a direction, the two are blended: each gives in
// proportion to how far the direction lies inside its own field, smoothed,
// so that the weights change gradually across the overlap and no seam shows.
// Where neither sees it (fields narrower than 180 degrees), the lens whose
// rim is nearer gives the rim's pixel.
#pragma once

#include <array>
#include <cstddef>

namespace orv::panorama {

struct FisheyeLens {
    double centreX = 0, centreY = 0;  // the disc's centre, in the picture's pixels
    double radius = 0;                // pixels from the centre to the edge of its field
    double fieldDegrees = 190;        // the whole field the disc spans
    double yaw = 0, pitch = 0, roll = 0;
};

// How many pixels of the disc a radian of the view spans along a radius.
double PixelsPerRadian(const FisheyeLens& lens);

// The lens's disc, centre and radius, times factor (for a picture scaled by
// it); its field and turn stay.
FisheyeLens ScaledLens(const FisheyeLens& lens, double factor);

struct LensPosition {
    float x = 0, y = 0;  // in the picture's pixels
    float weight = 0;    // what the lens gives; the two weights add up to 1
    float inside = 0;    // radians the direction lies inside the lens's field (below 0: outside)
};

class DualFisheye {
public:
    DualFisheye(const FisheyeLens& first, const FisheyeLens& second);

    // Where the direction (need not be of unit length, not zero) falls in
    // each lens, with each lens's weight.
    std::array<LensPosition, 2> Place(const float direction[3]) const;

    // A lens as Place works it out, for a shader that does the same.
    struct Lens {
        float centreX, centreY, pixelsPerRadian, halfField;
        float turn[3][3];  // from the viewer's frame to the lens's: x right, y up, z along its axis
    };
    const Lens& LensMap(int lens) const { return m_lens[std::size_t(lens)]; }

private:
    std::array<Lens, 2> m_lens;
};

}  // namespace orv::panorama
