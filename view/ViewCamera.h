// The camera of the panorama view and its rules, free of any window system:
// input sets targets, and each 20 ms tick eases the drawn yaw, pitch and
// half-angle of view towards them until all three have arrived. A drag begun
// with Ctrl held is a lock drag: the camera keeps spinning after the button
// is released, until a plain press ends it. Tests drive it tick by tick.
#pragma once

#include "panorama/geometry/Projection.h"
#include "view/FrameDrawing.h"

namespace orv::view {

// Mouse key flags as the view receives them.
enum MouseKeyFlags : unsigned {
    kLeftButton = 0x0001,
    kControlKey = 0x0008,
};

struct ViewPoint {
    int x = 0, y = 0;
};

// The cursor a press or drag asks for.
enum class DragCursor { Unchanged, Horizontal, AllDirections };

// Starts and stops the view's 20 ms animation timer. Starting a timer that
// runs restarts its period, as setting a window timer again does.
class AnimationTimer {
public:
    virtual ~AnimationTimer() = default;
    virtual void StartAnimationTimer() = 0;
    virtual void StopAnimationTimer() = 0;
};

// How the camera follows the mouse (see ViewPreferences, which reads them).
struct CameraPreferences {
    double mouseDrag = 0.3;      // degrees per pixel of a drag, and the zoom step
    double mouseInertia = 0.15;  // the share of the way to the target taken each tick
    double mouseLockDrag = 0.35; // the speed of a lock-drag spin
};

class ViewCamera {
public:
    explicit ViewCamera(AnimationTimer& timer);

    void SetPreferences(const CameraPreferences& preferences);

    DragCursor OnLButtonDown(unsigned flags, ViewPoint point);
    DragCursor OnMouseMove(unsigned flags, ViewPoint point);
    void OnMouseWheel(int delta);         // 120 per notch, positive away from the user
    void OnZoomKey(bool plus);            // plus or minus, main keyboard or keypad
    // An arrow key: turns as a drag of kArrowKeyPixels would, from where the
    // camera is heading; dx and dy are -1, 0 or 1 (right and down positive).
    // It ends a lock-drag spin.
    void OnArrowKey(int dx, int dy);
    // A touchpad's scroll (two fingers), in pixels: turns as a drag of that
    // many pixels would, from where the camera is heading. It ends a spin.
    void OnScroll(double dx, double dy);
    // A pinch: scale above 1 (the fingers apart) zooms in, as the wheel's
    // steps do, within the projection's range.
    void OnPinch(double scale);
    // Turning by itself: the drawn yaw and its target move together, so the
    // turn neither glides nor jumps when it stops.
    void TurnBy(double degrees);
    // Home: back to the opening view, level, with the opening animation.
    void ReturnToOpeningView();
    // Where the opening animation comes to rest and Home returns to (the
    // panorama's opening view; by default ahead, at a half-angle of 30).
    void SetOpening(const OpeningCamera& opening) { m_opening = opening; }
    const OpeningCamera& Opening() const { return m_opening; }
    // After every open: swing in from 45 degrees left of the opening view,
    // widening from two thirds of its half-angle.
    void StartOpeningAnimation();
    void Tick();                          // one period of the animation timer

    // The projection drawn. A change glides to the new projection's range of
    // zoom; the little planet glides to looking straight down, wide, and
    // holds the pitch there until another projection or Home.
    void SetProjection(orv::panorama::Projection projection);
    orv::panorama::Projection CurrentProjection() const { return m_projection; }
    // The projection the view starts in and Home returns to from the little
    // planet (the user's preference), taken at once, without a glide.
    void UseHomeProjection(orv::panorama::Projection projection);

    FrameCamera Frame() const { return {m_yaw, m_pitch, m_halfFov, m_projection}; }
    bool Running() const { return m_timerRunning; }

    double m_yaw = 0;
    double m_pitch = 0;
    double m_targetYaw = 0;
    double m_targetPitch = 0;
    double m_pressYaw = 0;
    double m_pressPitch = 0;
    double m_halfFov = 30;
    double m_targetHalfFov = 30;
    double m_lockVelocity = 0;
    double m_lockStep = 0;
    ViewPoint m_pressPoint;
    bool m_timerRunning = false;
    bool m_lockDrag = false;
    double m_mouseDrag = CameraPreferences().mouseDrag;
    double m_mouseInertia = CameraPreferences().mouseInertia;
    double m_mouseLockDrag = CameraPreferences().mouseLockDrag;

private:
    void StartTimer();
    void TurnByPixels(double dx, double dy);
    void ScaleTargetHalfFov(double factor);
    void ClampTargetHalfFov();
    void SetTargetPitch(double pitch);

    AnimationTimer& m_timer;
    OpeningCamera m_opening;
    orv::panorama::Projection m_projection = orv::panorama::Projection::Automatic;
    orv::panorama::Projection m_homeProjection = orv::panorama::Projection::Automatic;
};

constexpr double kArrivalTolerance = 0.01;
constexpr int kArrowKeyPixels = 40;

}  // namespace orv::view
