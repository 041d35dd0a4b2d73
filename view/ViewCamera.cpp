#include "ViewCamera.h"

#include <algorithm>
#include <cmath>

namespace orv::view {

using orv::panorama::HalfFovRange;
using orv::panorama::HalfFovRangeOf;
using orv::panorama::kLittlePlanetHalfFov;
using orv::panorama::kLittlePlanetPitchDown;
using orv::panorama::Projection;

ViewCamera::ViewCamera(AnimationTimer& timer) : m_timer(timer) {}

void ViewCamera::SetPreferences(const CameraPreferences& preferences) {
    m_mouseDrag = preferences.mouseDrag;
    m_mouseInertia = preferences.mouseInertia;
    m_mouseLockDrag = preferences.mouseLockDrag;
}

void ViewCamera::StartTimer() {
    if (!m_timerRunning) m_timer.StartAnimationTimer();
    m_timerRunning = true;
}

DragCursor ViewCamera::OnLButtonDown(unsigned flags, ViewPoint point) {
    if (!(flags & kLeftButton)) return DragCursor::Unchanged;
    // The values as drawn at this moment, even in the middle of a glide.
    m_pressPoint = point;
    m_pressYaw = m_yaw;
    m_pressPitch = m_pitch;
    StartTimer();
    m_lockDrag = (flags & kControlKey) != 0;
    if (!m_lockDrag) {
        m_lockVelocity = 0;
        m_lockStep = 0;
    }
    return m_lockDrag ? DragCursor::Horizontal : DragCursor::AllDirections;
}

DragCursor ViewCamera::OnMouseMove(unsigned flags, ViewPoint point) {
    if (!(flags & kLeftButton)) return DragCursor::Unchanged;
    // A zoomed-in view turns more slowly under the same drag.
    const double s = std::sqrt(m_halfFov * M_PI / 180.0);
    const double dx = point.x - m_pressPoint.x, dy = point.y - m_pressPoint.y;
    const double step = dx * m_mouseDrag * s;
    m_targetYaw = m_pressYaw + step;
    SetTargetPitch(dy * m_mouseDrag * s + m_pressPitch);
    if (m_lockDrag) m_lockStep = step;
    StartTimer();
    return m_lockDrag ? DragCursor::Horizontal : DragCursor::AllDirections;
}

void ViewCamera::SetTargetPitch(double pitch) {
    // The little planet looks straight down whatever the drag; elsewhere the
    // camera looks as far up and down as there is.
    m_targetPitch = m_projection == Projection::LittlePlanet ? kLittlePlanetPitchDown
                                                               : std::clamp(pitch, -kPitchLimit, kPitchLimit);
}

void ViewCamera::ClampTargetHalfFov() {
    const HalfFovRange range = HalfFovRangeOf(m_projection);
    if (m_targetHalfFov > range.widest) m_targetHalfFov = range.widest;
    else if (m_targetHalfFov < range.least) m_targetHalfFov = range.least;
}

void ViewCamera::ScaleTargetHalfFov(double factor) {
    m_targetHalfFov *= factor;
    ClampTargetHalfFov();
    StartTimer();
}

void ViewCamera::SetProjection(Projection projection) {
    if (projection == m_projection) return;
    const bool fromPlanet = m_projection == Projection::LittlePlanet;
    m_projection = projection;
    if (projection == Projection::LittlePlanet) {
        m_targetHalfFov = kLittlePlanetHalfFov;
        SetTargetPitch(kLittlePlanetPitchDown);
    } else if (fromPlanet) {
        // Out of the planet: level again, as wide as the projection allows
        // up to the opening view's.
        m_targetPitch = m_opening.pitch.value_or(kOpeningView.pitch);
        m_targetHalfFov = std::min(m_targetHalfFov, m_opening.halfFov);
    }
    ClampTargetHalfFov();
    StartTimer();
}

void ViewCamera::UseHomeProjection(Projection projection) {
    m_homeProjection = projection == Projection::LittlePlanet ? Projection::Automatic : projection;
    m_projection = m_homeProjection;
}

void ViewCamera::OnMouseWheel(int delta) { ScaleTargetHalfFov(1 - (delta / 300.0) * m_mouseDrag); }

void ViewCamera::OnZoomKey(bool plus) { ScaleTargetHalfFov(1 - m_mouseDrag * (plus ? 0.1 : -0.1)); }

void ViewCamera::OnArrowKey(int dx, int dy) { TurnByPixels(dx * kArrowKeyPixels, dy * kArrowKeyPixels); }

void ViewCamera::OnScroll(double dx, double dy) { TurnByPixels(dx, dy); }

void ViewCamera::TurnByPixels(double dx, double dy) {
    // From the target rather than the drawn values, so that a held key's
    // repeats and a touchpad's stream of small scrolls add up instead of
    // waiting for the glide.
    m_lockDrag = false;
    m_lockVelocity = 0;
    m_lockStep = 0;
    const double s = std::sqrt(m_halfFov * M_PI / 180.0);
    m_targetYaw += dx * m_mouseDrag * s;
    SetTargetPitch(m_targetPitch + dy * m_mouseDrag * s);
    StartTimer();
}

void ViewCamera::OnPinch(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return;
    ScaleTargetHalfFov(1 / scale);
}

void ViewCamera::TurnBy(double degrees) {
    if (!std::isfinite(degrees)) return;
    m_yaw += degrees;
    m_targetYaw += degrees;
    m_pressYaw += degrees;
}

void ViewCamera::ReturnToOpeningView() {
    m_lockDrag = false;
    m_lockVelocity = 0;
    m_lockStep = 0;
    // Home leaves the little planet for the projection the user prefers.
    if (m_projection == Projection::LittlePlanet) m_projection = m_homeProjection;
    m_targetPitch = m_opening.pitch.value_or(kOpeningView.pitch);
    StartOpeningAnimation();
}

void ViewCamera::StartOpeningAnimation() {
    // For a panorama file: from yaw -45 to 0, the half-angle from 20 to 30.
    m_yaw = m_opening.yaw - 45.0;
    m_pressYaw = m_yaw;
    m_targetYaw = m_opening.yaw;
    m_targetHalfFov = m_opening.halfFov;
    // The pitch the user left stays, unless the panorama says where to look;
    // a little planet opens as one.
    if (m_opening.pitch) m_targetPitch = *m_opening.pitch;
    if (m_projection == Projection::LittlePlanet) {
        m_targetHalfFov = kLittlePlanetHalfFov;
        SetTargetPitch(kLittlePlanetPitchDown);
    }
    m_halfFov = m_targetHalfFov * (20.0 / 30.0);
    // Set again even when it runs, as the open always does.
    m_timer.StartAnimationTimer();
    m_timerRunning = true;
}

void ViewCamera::Tick() {
    m_timerRunning = true;
    const double k = m_mouseInertia;
    if (!m_lockDrag) {
        m_yaw = m_targetYaw * k + m_yaw * (1 - k);
        m_pitch = m_targetPitch * k + m_pitch * (1 - k);
        m_halfFov = m_targetHalfFov * k + m_halfFov * (1 - k);
        // The values are not snapped onto their targets.
        if (std::fabs(m_yaw - m_targetYaw) < kArrivalTolerance &&
            std::fabs(m_pitch - m_targetPitch) < kArrivalTolerance &&
            std::fabs(m_halfFov - m_targetHalfFov) < kArrivalTolerance) {
            m_timerRunning = false;
            m_timer.StopAnimationTimer();
        }
    } else {
        // The pitch holds still while spinning and catches up afterwards.
        m_halfFov = m_targetHalfFov * k + (1 - k) * m_halfFov;
        m_lockVelocity = m_lockStep * k + m_lockVelocity * (1 - k);
        m_yaw = m_lockVelocity * k * m_mouseLockDrag + m_yaw;
        m_targetYaw = m_mouseLockDrag * m_lockVelocity + m_yaw;
    }
}

}  // namespace orv::view
