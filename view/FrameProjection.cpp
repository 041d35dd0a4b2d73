/*
 * Works out the numbers of one frame without GL: angles clamped and wrapped for drawing, an
 * opening view turned into camera terms, the flat view's frustum, the rotation from eye to world
 * directions, and where the overlay quad lands. Each function is pure and takes only its
 * arguments, so the GL frame and any other drawer get the same values from the same inputs.
 */
#include "FrameProjection.h"

#include <algorithm>
#include <cmath>

namespace orv::view {

using namespace orv::panorama;

namespace {

constexpr double kTurn = 360.0;
// At placement size 100 the overlay covers a fifth of the client area.
constexpr double kOverlayAreaFactor = 0.2;

}  // namespace

double DrawnPitch(double pitch) {
    if (!std::isfinite(pitch)) return 0;
    if (pitch > kPitchLimit) return kPitchLimit;
    if (pitch < -kPitchLimit) return -kPitchLimit;
    return pitch;
}

double DrawnYaw(double yaw) {
    if (!std::isfinite(yaw)) return 0;
    // The same result as subtracting or adding whole turns one at a time, but
    // in one step: a huge yaw would otherwise take forever.
    if (yaw > kTurn) {
        yaw = std::fmod(yaw, kTurn);
        // fmod of an exact multiple gives 0, which becomes 360 so that values from above stay in
        // (0, 360]: 720 gives 360, 370 gives 10.
        if (yaw == 0) yaw = kTurn;
    } else if (yaw < 0) {
        yaw = std::fmod(yaw, kTurn);
        // fmod keeps the sign of the yaw, so a negative rest is moved up one turn: -390 gives -30,
        // then 330.
        if (yaw < 0) yaw += kTurn;
    }
    return yaw;
}

OpeningCamera OpeningCameraFor(const OpeningView& view, double width, double height) {
    OpeningCamera camera;
    camera.yaw = view.yaw;
    // The opening view counts pitch upwards and the camera downwards, hence the negation before
    // clamping.
    if (view.pitchUp) camera.pitch = std::clamp(-*view.pitchUp, -kPitchLimit, kPitchLimit);
    if (view.horizontalFov) {
        const double aspect = width > 0 && height > 0 ? height / width : 1.0;
        const double half = *view.horizontalFov / 2;
        const double vertical =
            half >= 90 ? kMaxHalfFov : std::atan(std::tan(half * M_PI / 180) * aspect) * 180 / M_PI;
        camera.halfFov = std::clamp(vertical, kMinHalfFov, kMaxHalfFov);
    }
    return camera;
}

Frustum FrameFrustum(const FrameCamera& camera, double width, double height) {
    const double t = kNearPlane * std::tan(camera.halfFov * M_PI / 180.0);
    // The horizontal extent t / a is t times width over height; width must not be zero, which
    // DrawFrame checks before calling.
    const double a = height / width;
    return {-t / a, t / a, -t, t, kNearPlane, kFarPlane};
}

FrameMapping MappingOf(const FrameCamera& camera) { return FrameMapping(camera.projection, camera.halfFov); }

EyeToWorld::EyeToWorld(const FrameCamera& camera) {
    const double pitch = DrawnPitch(camera.pitch) * M_PI / 180.0;
    const double yaw = DrawnYaw(camera.yaw) * M_PI / 180.0;
    m_cosPitch = std::cos(pitch);
    m_sinPitch = std::sin(pitch);
    m_cosYaw = std::cos(yaw);
    m_sinYaw = std::sin(yaw);
}

void EyeToWorld::operator()(const double eye[3], double world[3]) const {
    // Undo the pitch (a turn about x by -pitch) ...
    const double x = eye[0];
    // Rotating about x by -pitch: only y and z change.
    const double y = m_cosPitch * eye[1] + m_sinPitch * eye[2];
    const double z = -m_sinPitch * eye[1] + m_cosPitch * eye[2];
    // ... then the yaw (a turn about y by -yaw).
    world[0] = m_cosYaw * x - m_sinYaw * z;
    world[1] = y;
    world[2] = m_sinYaw * x + m_cosYaw * z;
}

OverlayPlacement PlaceOverlay(const OverlayDescription& placement, double imageWidth, double imageHeight, double width,
                              double height) {
    OverlayPlacement p;
    // Size 50 at 1000 x 500: 500000 * 0.5 * 0.2 = 50000 pixels; at ratio 2 that is about 316 x
    // 158.
    const double area = height * width * (placement.size / 100.0) * kOverlayAreaFactor;
    const double ratio = imageWidth / imageHeight;
    p.width = std::sqrt(area * ratio);
    p.height = std::sqrt(area / ratio);
    // posX 0 puts the quad's left edge on the window's left edge, 100 its right edge on the right
    // edge.
    p.centerX = (width - p.width) * (placement.posX / 100.0) + p.width / 2;
    p.centerY = (height - p.height) * (placement.posY / 100.0) + p.height / 2;
    if (placement.anchor != 0) {
        // A corner anchor reuses posX as a margin from that corner: posX percent of half the
        // overlay's longer side.
        const double margin = (placement.posX / 100.0) * 0.5 * (ratio > 1 ? p.width : p.height);
        const double dx = margin + p.width / 2, dy = margin + p.height / 2;
        switch (placement.anchor) {
            case 1: p.centerX = dx; p.centerY = dy; break;
            case 2: p.centerX = dx; p.centerY = height - dy; break;
            case 3: p.centerX = width - dx; p.centerY = dy; break;
            case 4: p.centerX = width - dx; p.centerY = height - dy; break;
            default: break;  // placed by percent
        }
    }
    // Into normalized device coordinates, -1 to 1; y is flipped because pixels count down from the
    // top.
    p.translateX = 2 * p.centerX / width - 1;
    p.translateY = -(2 * p.centerY / height - 1);
    p.scaleX = p.width / width;
    p.scaleY = p.height / height;
    return p;
}

}  // namespace orv::view
