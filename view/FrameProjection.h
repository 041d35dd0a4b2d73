// The numbers of one frame of the panorama view, with no GL: the camera, the
// perspective it is seen with, and where the overlay lands. The GL frame
// (FrameDrawing) and the frame drawn on the CPU for thumbnails
// (SoftwareFrame) both take them from here, so that the two show the same.
#pragma once

#include <optional>

#include "panorama/geometry/OverlayDescription.h"
#include "panorama/geometry/OpeningView.h"
#include "panorama/geometry/Projection.h"

namespace orv::view {

struct FrameCamera {
    double yaw = 0;      // degrees about the vertical axis
    double pitch = 0;    // degrees about the horizontal axis
    double halfFov = 30; // degrees from the line of sight to the top edge
    orv::panorama::Projection projection = orv::panorama::Projection::Automatic;
};

// Where every opened panorama comes to rest: looking ahead, level, at the
// opening half field of view.
constexpr FrameCamera kOpeningView{0, 0, 30};

// The half-angles an opening view is kept within: the flat view's range.
constexpr double kMinHalfFov = 5.0;
constexpr double kMaxHalfFov = 60.0;

// Where the opening animation of a panorama comes to rest and Home returns
// to, in the camera's terms: yaw to the right, pitch downwards (none: the
// pitch stays as the user left it), the vertical half-angle of view.
struct OpeningCamera {
    double yaw = kOpeningView.yaw;
    std::optional<double> pitch;
    double halfFov = kOpeningView.halfFov;
};

// A panorama's opening view in a client area of width x height pixels: a
// horizontal field of view becomes the vertical half-angle that shows it at
// that shape, kept within the zoom's limits; an area without a shape counts
// as square.
OpeningCamera OpeningCameraFor(const orv::panorama::OpeningView& view, double width, double height);

constexpr double kNearPlane = 0.1;
constexpr double kFarPlane = 2.0;
constexpr double kPitchLimit = 90.0;

// The pitch as drawn: limited to straight up and down, +-90 degrees; a pitch
// that is not finite is drawn level.
double DrawnPitch(double pitch);
// The yaw as drawn: reduced by whole turns into (0, 360] from above and
// [0, 360) from below; a yaw that is not finite is drawn as 0.
double DrawnYaw(double yaw);

// The viewing volume in eye space, as glFrustum takes it: the eye looks down
// -z, the near plane's rectangle spans [left, right] x [bottom, top].
struct Frustum {
    double left, right, bottom, top, nearPlane, farPlane;
};
// The half field of view sets the vertical extent; the horizontal one
// follows the client area's proportion. For the flat view.
Frustum FrameFrustum(const FrameCamera& camera, double width, double height);

// The camera's projection at its half-angle.
orv::panorama::FrameMapping MappingOf(const FrameCamera& camera);

// Where the centre of the pixel (x, y) of a width x height frame lies, in
// the frame units of a mapping whose top edge is at topEdge.
inline void FramePointOf(double x, double y, double width, double height, double topEdge, double* fx, double* fy) {
    const double unit = 2 * topEdge / height;
    *fx = (x - width / 2) * unit;
    *fy = (height / 2 - y) * unit;
}

// The scene is turned by the drawn yaw about y first, then by the drawn pitch
// about x, as a vertex sees it: the horizon stays level whatever the yaw.
// Eye space from world space is Rx(pitch) * Ry(yaw); EyeToWorld is its
// inverse, taking an eye-space direction to the world-space one.
class EyeToWorld {
public:
    explicit EyeToWorld(const FrameCamera& camera);
    void operator()(const double eye[3], double world[3]) const;

private:
    double m_cosPitch, m_sinPitch, m_cosYaw, m_sinYaw;
};

// Where the overlay quad lands, in pixels and in the transform applied to it.
struct OverlayPlacement {
    double width = 0, height = 0;     // pixels
    double centerX = 0, centerY = 0;  // pixels, y down from the top edge
    double translateX = 0, translateY = 0;
    double scaleX = 0, scaleY = 0;
};

// For an overlay image of imageWidth x imageHeight pixels placed as the file
// says, in a client area of width x height pixels.
OverlayPlacement PlaceOverlay(const orv::panorama::OverlayDescription& placement, double imageWidth, double imageHeight,
                              double width, double height);

}  // namespace orv::view
