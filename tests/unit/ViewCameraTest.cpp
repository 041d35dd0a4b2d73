// The camera rules tick by tick, with the figures the view is built to: a
// 100-pixel drag at the start values, the zoom steps and limits, the opening
// animation, the lock-drag spin, the arrow and Home keys, and which keys zoom.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/registry/Utf16.h"
#include "support/TestRegistry.h"
#include "view/AutoTurn.h"
#include "view/ViewCamera.h"
#include "view/ViewPreferences.h"
#include "view/ZoomKeys.h"

using namespace orv::view;
using orv::panorama::Projection;

namespace {

// Counts the start and stop requests the camera makes, so each test can check when the camera asks
// for animation frames without any real timer running.
struct CountingTimer : AnimationTimer {
    int starts = 0, stops = 0;
    void StartAnimationTimer() override { ++starts; }
    void StopAnimationTimer() override { ++stops; }
};

// Ticks until the camera stops; the number of ticks it took.
int TicksUntilArrival(ViewCamera& camera, int limit = 1000) {
    // Returns the number of the tick after which Running() first reads false, so 1 means the
    // camera stopped on its first tick.
    for (int n = 1; n <= limit; ++n) {
        camera.Tick();
        if (!camera.Running()) return n;
    }
    // -1 can never be a real tick count, so checks such as EXPECT_GT(..., 0) fail when the camera
    // is still moving after `limit` ticks.
    return -1;
}

}  // namespace

// At the default settings, a 100-pixel drag to the right gives a target yaw of 21.708 degrees. The
// pitch target stays 0 because the pointer does not move vertically.
TEST(ViewCamera, DragOfAHundredPixelsArrivesAfterFortyEightTicks) {
    CountingTimer timer;
    ViewCamera camera(timer);
    camera.OnLButtonDown(kLeftButton, {200, 100});
    EXPECT_EQ(timer.starts, 1);
    EXPECT_EQ(camera.OnMouseMove(kLeftButton, {300, 100}), DragCursor::AllDirections);
    EXPECT_EQ(timer.starts, 1) << "a running timer is not set again";
    // This is the figure that the 50-pixel, scroll and arrow-key tests are measured against.
    EXPECT_NEAR(camera.m_targetYaw, 21.708, 0.0005);
    EXPECT_EQ(camera.m_targetPitch, 0);
    // The glide from yaw 0 to 21.708 takes 48 ticks, and the timer is stopped once, at arrival.
    EXPECT_EQ(TicksUntilArrival(camera), 48);
    EXPECT_EQ(timer.stops, 1);
    EXPECT_NE(camera.m_yaw, camera.m_targetYaw) << "not snapped onto the target";
    EXPECT_LT(std::abs(camera.m_yaw - camera.m_targetYaw), kArrivalTolerance);
}

// Each move sets the targets from the press point and the yaw at the press. Moves do not add up
// from the previous move.
TEST(ViewCamera, DragIsMeasuredFromThePressAndPitchIsLimited) {
    CountingTimer timer;
    ViewCamera camera(timer);
    // The press is at the origin, so each later move's coordinates are the whole drag.
    camera.OnLButtonDown(kLeftButton, {0, 0});
    camera.OnMouseMove(kLeftButton, {0, 1000});
    EXPECT_EQ(camera.m_targetPitch, 90) << "straight down at most";
    camera.OnMouseMove(kLeftButton, {0, -1000});
    EXPECT_EQ(camera.m_targetPitch, -90) << "straight up at most";
    // 50 pixels is half of the 100-pixel drag, so the target is 10.854, half of 21.708. Sending
    // the same point again leaves it there, which shows the target is not accumulated.
    camera.OnMouseMove(kLeftButton, {50, 0});
    camera.OnMouseMove(kLeftButton, {50, 0});
    EXPECT_NEAR(camera.m_targetYaw, 10.854, 0.0005) << "the same point twice is the same target";
    EXPECT_EQ(camera.OnMouseMove(0, {500, 500}), DragCursor::Unchanged) << "moves without the button do nothing";
    EXPECT_NEAR(camera.m_targetYaw, 10.854, 0.0005);
    // A press whose flags lack kLeftButton is ignored in the same way as a move without it.
    EXPECT_EQ(camera.OnLButtonDown(0, {1, 1}), DragCursor::Unchanged);
}

TEST(ViewCamera, ZoomStepsAndLimits) {
    struct Case {
        const char* what;
        // Each case's action is a captureless lambda, which converts to this plain function
        // pointer.
        void (*act)(ViewCamera&);
        double expected;
    };
    // Each fresh camera starts at a half angle of 30. One wheel notch away multiplies it by 0.88
    // (26.4), and one notch towards multiplies it by 1.12 (33.6). The keys step by 3 percent (29.1
    // and 30.9). Repeated steps stop at the range limits: 5 at the narrow end, and 150 wide by
    // default, 60 for rectilinear, and 180 for the equisolid fisheye. Stereographic takes the same
    // step as the default.
    const Case cases[] = {
        {"wheel away", [](ViewCamera& c) { c.OnMouseWheel(120); }, 26.4},
        {"wheel towards", [](ViewCamera& c) { c.OnMouseWheel(-120); }, 33.6},
        {"plus key", [](ViewCamera& c) { c.OnZoomKey(true); }, 29.1},
        {"minus key", [](ViewCamera& c) { c.OnZoomKey(false); }, 30.9},
        {"many notches in", [](ViewCamera& c) { for (int i = 0; i < 100; ++i) c.OnMouseWheel(120); }, 5},
        {"many notches out", [](ViewCamera& c) { for (int i = 0; i < 100; ++i) c.OnMouseWheel(-120); }, 150},
        {"many notches out, flat",
         [](ViewCamera& c) {
             c.UseHomeProjection(Projection::Rectilinear);
             for (int i = 0; i < 100; ++i) c.OnMouseWheel(-120);
         },
         60},
        {"many notches out, fisheye",
         [](ViewCamera& c) {
             c.UseHomeProjection(Projection::EquisolidFisheye);
             for (int i = 0; i < 100; ++i) c.OnMouseWheel(-120);
         },
         180},
        {"wheel away, stereographic",
         [](ViewCamera& c) {
             c.UseHomeProjection(Projection::Stereographic);
             c.OnMouseWheel(120);
         },
         26.4},
        {"many plus keys", [](ViewCamera& c) { for (int i = 0; i < 500; ++i) c.OnZoomKey(true); }, 5},
    };
    // A new camera and timer for each case means `starts == 1` shows that even 100 notches start
    // the timer only once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingTimer timer;
        ViewCamera camera(timer);
        c.act(camera);
        EXPECT_NEAR(camera.m_targetHalfFov, c.expected, 1e-9);
        EXPECT_TRUE(camera.Running());
        EXPECT_EQ(timer.starts, 1);
    }
}

// Checks the opening glide from 45 degrees left and two thirds of the default half angle.
TEST(ViewCamera, OpeningAnimationArrivesAfterFiftyTwoTicksKeepingThePitch) {
    CountingTimer timer;
    ViewCamera camera(timer);
    // The pitch is set away from 0 before the animation, so the last check shows the animation
    // leaves the pitch alone.
    camera.m_pitch = camera.m_targetPitch = 12;
    // The yaw jumps to -45 and the half angle to 20, which is two thirds of 30. The press yaw is
    // moved to -45 along with the yaw.
    camera.StartOpeningAnimation();
    EXPECT_EQ(camera.m_yaw, -45);
    EXPECT_EQ(camera.m_pressYaw, -45);
    EXPECT_EQ(camera.m_halfFov, 20);
    camera.StartOpeningAnimation();
    EXPECT_EQ(timer.starts, 2) << "set again even while it runs";
    // The glide from -45 to 0 in yaw and from 20 to 30 in half angle takes 52 ticks. The Home key
    // test below expects the same count.
    EXPECT_EQ(TicksUntilArrival(camera), 52);
    EXPECT_EQ(camera.m_pitch, 12);
}

// A Control-drag keeps the yaw turning by itself. Only a plain left click ends it.
TEST(ViewCamera, LockDragSpinsUntilAPlainClick) {
    CountingTimer timer;
    ViewCamera camera(timer);
    // Pressing with both kLeftButton and kControlKey starts the lock drag and asks for the
    // horizontal cursor.
    EXPECT_EQ(camera.OnLButtonDown(kLeftButton | kControlKey, {100, 100}), DragCursor::Horizontal);
    // The move is 100 pixels right and 30 down. The downward part gives a positive pitch target
    // even though the pitch does not follow while spinning.
    camera.OnMouseMove(kLeftButton | kControlKey, {200, 130});
    const double pitchTarget = camera.m_targetPitch;
    EXPECT_GT(pitchTarget, 0);
    // `speed` ends as the yaw change of the last of 400 ticks. By then it has settled at 1.13967
    // degrees per tick.
    double previous = camera.m_yaw, speed = 0;
    for (int i = 0; i < 400; ++i) {
        camera.Tick();
        speed = camera.m_yaw - previous;
        previous = camera.m_yaw;
        ASSERT_TRUE(camera.Running()) << "no arrival while spinning";
    }
    EXPECT_NEAR(speed, 1.13967, 0.00001);
    EXPECT_EQ(camera.m_pitch, 0) << "the pitch holds still while spinning";

    // The plain press zeroes the lock velocity. The camera then glides to rest, and the pitch
    // finally moves to the target the lock drag set.
    camera.OnLButtonDown(kLeftButton, {0, 0});  // a plain click
    EXPECT_EQ(camera.m_lockVelocity, 0);
    const int ticks = TicksUntilArrival(camera);
    EXPECT_GT(ticks, 0);
    EXPECT_NEAR(camera.m_pitch, pitchTarget, kArrivalTolerance) << "the pitch catches up";
    // There is one stop in the whole test, so the spin never stopped the timer.
    EXPECT_EQ(timer.stops, 1);
}

TEST(ViewCamera, PressAndReleaseWithoutMovingKeepsTheTargets) {
    CountingTimer timer;
    ViewCamera camera(timer);
    camera.m_targetYaw = 50;
    // One tick moves the yaw only part of the way towards 50. The press then records that partial
    // yaw as the press yaw but keeps 50 as the target.
    camera.Tick();
    const double yaw = camera.m_yaw;
    camera.OnLButtonDown(kLeftButton, {10, 10});
    EXPECT_EQ(camera.m_pressYaw, yaw);
    EXPECT_EQ(camera.m_targetYaw, 50);
    EXPECT_GT(TicksUntilArrival(camera), 0);
    EXPECT_NEAR(camera.m_yaw, 50, kArrivalTolerance);
}

// Stored values are read as they are, missing ones take defaults, and all of them appear in the
// user hive in a fixed order.
TEST(ViewPreferences, AreReadInOrderAndUsedAsStored) {
    orv::test::TestRegistry registry;
    // The drag setting is stored as text with a decimal comma, "0,6", and is still read as 0.6.
    registry.SetSetting("MouseDrag", orv::reg::kString, orv::reg::Utf8ToUtf16Bytes("0,6", true));
    // A DWORD of 0 reads as mipmaps switched off.
    registry.SetDwordSetting("EnableMipmaps", 0);
    const ViewPreferences preferences = ReadViewPreferences(registry.Settings());
    EXPECT_FALSE(preferences.enableMipmaps);
    EXPECT_EQ(preferences.camera.mouseDrag, 0.6);
    // None of these settings were stored, so these are the defaults: inertia 0.15, lock drag 0.35,
    // logo size 100 and Automatic projection.
    EXPECT_EQ(preferences.camera.mouseInertia, 0.15);
    EXPECT_EQ(preferences.camera.mouseLockDrag, 0.35);
    EXPECT_EQ(preferences.logoSize, 100);
    EXPECT_EQ(preferences.projection, Projection::Automatic);
    // After reading, the user hive also holds the settings that were not stored, written in a
    // fixed order.
    const std::string hive = registry.UserHiveText();
    // find returns npos, the largest size_t, for a missing name. A missing name therefore fails
    // any EXPECT_LT in which it stands on the left.
    const size_t inertia = hive.find("\"MouseInertia\""), lock = hive.find("\"MouseLockDrag\""),
                 logo = hive.find("\"LogoSize\""), projection = hive.find("\"Projection\"");
    EXPECT_LT(inertia, lock);
    EXPECT_LT(lock, logo);
    EXPECT_LT(logo, projection);
    EXPECT_NE(hive.find("\"Projection\"=\"auto\""), std::string::npos) << hive;
    EXPECT_LT(projection, hive.find("\"AutoRotateDelay\"=dword:00000000")) << hive;
    EXPECT_LT(hive.find("\"AutoRotateDelay\""), hive.find("\"AutoRotateSpeed\"=\"5.0000000000\"")) << hive;
    EXPECT_EQ(preferences.autoRotateDelay, 0);
    EXPECT_EQ(preferences.autoRotateSpeed, 5);
    CountingTimer timer;
    ViewCamera camera(timer);
    camera.SetPreferences(preferences.camera);
    // The wheel step scales with the drag setting. With 0.6, one notch takes 30 down by 24 percent
    // to 22.8.
    camera.OnMouseWheel(120);
    EXPECT_NEAR(camera.m_targetHalfFov, 30 * (1 - 0.4 * 0.6), 1e-9);
}

// The projection preference as a user may have edited it by hand.
TEST(ViewPreferences, TheProjectionByItsName) {
    // Names must match exactly. A different case ("Stereo"), an empty string, an unknown name, or
    // "sg" followed by another character all fall back to Automatic.
    struct Case {
        const char* stored;
        Projection expected;
    } cases[] = {
        {"sg", Projection::Stereographic}, {"pannini", Projection::Pannini}, {"flat", Projection::Rectilinear},
        {"fisheye", Projection::EquidistantFisheye}, {"equisolid", Projection::EquisolidFisheye},
        {"little-planet", Projection::Automatic}, {"Stereo", Projection::Automatic}, {"", Projection::Automatic},
        {"sg\u00e9", Projection::Automatic},
    };
    // Each name gets a fresh registry, so no case reads what an earlier case stored.
    for (const Case& c : cases) {
        orv::test::TestRegistry registry;
        registry.SetSetting("Projection", orv::reg::kString, orv::reg::Utf8ToUtf16Bytes(c.stored, true));
        EXPECT_EQ(ReadViewPreferences(registry.Settings()).projection, c.expected) << c.stored;
    }
}

// An arrow key sets the same target as a drag of kArrowKeyPixels and starts a glide towards it.
TEST(ViewCamera, ArrowKeysTurnAsAShortDragAndAddUp) {
    CountingTimer timer;
    ViewCamera camera(timer);
    // The same target as a drag of that many pixels to the right.
    ViewCamera dragged(timer);
    // The second camera shares the timer and is only read for the target its drag produces.
    dragged.OnLButtonDown(kLeftButton, {100, 100});
    dragged.OnMouseMove(kLeftButton, {100 + kArrowKeyPixels, 100});
    camera.OnArrowKey(1, 0);
    EXPECT_DOUBLE_EQ(camera.m_targetYaw, dragged.m_targetYaw);
    EXPECT_TRUE(camera.Running());
    EXPECT_EQ(camera.m_yaw, 0) << "the camera glides there";
    // From a yaw of 0, the first tick covers the m_mouseInertia share of the gap to the target
    // (0.15 by default).
    camera.Tick();
    EXPECT_NEAR(camera.m_yaw, camera.m_targetYaw * camera.m_mouseInertia, 1e-12);

    // Repeats add up from the target, not from the drawn yaw.
    camera.OnArrowKey(1, 0);
    // After one tick the yaw is only part of the way there, yet the second press doubles the
    // target.
    EXPECT_DOUBLE_EQ(camera.m_targetYaw, 2 * dragged.m_targetYaw);
    // Two presses the other way take the target back to 0, within rounding.
    camera.OnArrowKey(-1, 0);
    camera.OnArrowKey(-1, 0);
    EXPECT_NEAR(camera.m_targetYaw, 0, 1e-12);
    // Up looks up (a drag upwards), and the pitch stays within its limit.
    camera.OnArrowKey(0, -1);
    // The negative sign matches a drag upwards, which gave -90 at its limit.
    EXPECT_LT(camera.m_targetPitch, 0);
    // 100 downward presses would far exceed the limit, so the target stops at kPitchLimit.
    for (int i = 0; i < 100; ++i) camera.OnArrowKey(0, 1);
    EXPECT_EQ(camera.m_targetPitch, kPitchLimit);
    EXPECT_GT(TicksUntilArrival(camera), 0);
}

// Shows that an arrow key ends a spin, and that Home returns to the opening view.
TEST(ViewCamera, ArrowKeyEndsASpinAndHomeReturnsToTheOpeningView) {
    CountingTimer timer;
    ViewCamera camera(timer);
    camera.OnLButtonDown(kLeftButton | kControlKey, {100, 100});
    camera.OnMouseMove(kLeftButton | kControlKey, {200, 100});
    // Twenty ticks of spin let the lock velocity build up before the key press.
    for (int i = 0; i < 20; ++i) camera.Tick();
    // The arrow key clears m_lockDrag, so the camera can come to rest.
    camera.OnArrowKey(1, 0);
    EXPECT_FALSE(camera.m_lockDrag);
    EXPECT_GT(TicksUntilArrival(camera), 0) << "the spin ends and the camera arrives";

    // The pitch and zoom are moved away from their defaults before pressing Home.
    camera.m_pitch = camera.m_targetPitch = 25;
    camera.m_halfFov = camera.m_targetHalfFov = 10;
    // Home jumps to the same starting pose as the opening animation and takes the same 52 ticks.
    // Unlike the opening animation, it also brings the pitch from 25 back to 0.
    camera.ReturnToOpeningView();
    EXPECT_EQ(camera.m_yaw, -45);
    EXPECT_EQ(camera.m_halfFov, 20);
    EXPECT_EQ(TicksUntilArrival(camera), 52) << "the opening animation";
    EXPECT_NEAR(camera.m_pitch, 0, kArrivalTolerance);
    EXPECT_NEAR(camera.m_yaw, 0, kArrivalTolerance);
    EXPECT_NEAR(camera.m_halfFov, 30, kArrivalTolerance);
}

// A projection chosen glides to its range of zoom; the little planet glides
// to looking straight down, wide, and stays there under drags and keys while
// it turns and zooms, until Home takes the view back to the opening view in
// the projection the user prefers.
TEST(ViewCamera, ProjectionsAndTheLittlePlanet) {
    CountingTimer timer;
    ViewCamera camera(timer);
    // The home projection is taken at once with no glide, and Frame() reports it straight away.
    camera.UseHomeProjection(Projection::Pannini);
    EXPECT_EQ(camera.CurrentProjection(), Projection::Pannini);
    EXPECT_FALSE(camera.Running()) << "taken at once";
    EXPECT_EQ(camera.Frame().projection, Projection::Pannini);

    // The equidistant fisheye reaches 180 at its wide end. Switching to stereographic pulls the
    // target back to 150, that projection's widest.
    camera.SetProjection(Projection::EquidistantFisheye);
    for (int i = 0; i < 100; ++i) camera.OnMouseWheel(-120);
    EXPECT_EQ(camera.m_targetHalfFov, 180);
    camera.SetProjection(Projection::Stereographic);
    EXPECT_EQ(camera.m_targetHalfFov, 150) << "within the new projection's range";
    TicksUntilArrival(camera);

    // The little planet sets targets of pitch 90 and half angle 120 and glides to them.
    camera.SetProjection(Projection::LittlePlanet);
    EXPECT_TRUE(camera.Running());
    EXPECT_EQ(camera.m_targetPitch, 90);
    EXPECT_EQ(camera.m_targetHalfFov, 120);
    camera.OnLButtonDown(kLeftButton, {100, 100});
    // The drag goes 50 pixels right and 400 up. Only the yaw changes, and the pitch target stays
    // at 90.
    camera.OnMouseMove(kLeftButton, {150, -300});
    EXPECT_EQ(camera.m_targetPitch, 90) << "a drag turns the planet and does not tilt it";
    EXPECT_GT(camera.m_targetYaw, camera.m_pressYaw);
    camera.OnArrowKey(0, -1);
    EXPECT_EQ(camera.m_targetPitch, 90);
    // Within the little planet, zoom runs from 110 to 150.
    for (int i = 0; i < 100; ++i) camera.OnMouseWheel(120);
    EXPECT_EQ(camera.m_targetHalfFov, 110);
    for (int i = 0; i < 100; ++i) camera.OnMouseWheel(-120);
    EXPECT_EQ(camera.m_targetHalfFov, 150);
    EXPECT_GT(TicksUntilArrival(camera), 0);
    EXPECT_NEAR(camera.Frame().pitch, 90, kArrivalTolerance);

    // Home returns to Pannini, the projection set by UseHomeProjection, not to any projection
    // chosen later with SetProjection.
    camera.ReturnToOpeningView();
    EXPECT_EQ(camera.CurrentProjection(), Projection::Pannini) << "Home leaves the planet";
    EXPECT_EQ(camera.m_targetPitch, 0);
    EXPECT_EQ(camera.m_targetHalfFov, 30);
    EXPECT_GT(TicksUntilArrival(camera), 0);

    // Home in any other projection keeps it; an opened file in the planet
    // opens as one.
    camera.SetProjection(Projection::EquisolidFisheye);
    // From any projection other than the planet, Home keeps the current projection.
    camera.ReturnToOpeningView();
    EXPECT_EQ(camera.CurrentProjection(), Projection::EquisolidFisheye);
    camera.SetProjection(Projection::LittlePlanet);
    // With the planet current, the opening animation targets the planet's pose rather than pitch 0
    // and half angle 30.
    camera.StartOpeningAnimation();
    EXPECT_EQ(camera.m_targetPitch, 90);
    EXPECT_EQ(camera.m_targetHalfFov, 120);
}

// Checks a panorama's own opening view, its limits, and Home returning to it.
TEST(ViewCamera, APanoramasOwnOpeningView) {
    // A 360° photo's opening view: 90 degrees right, 20 up, 100 across.
    orv::panorama::OpeningView view;
    view.yaw = 90;
    view.pitchUp = 20;
    view.horizontalFov = 100;
    // In a 4:3 window: tan(50 degrees) * 3 / 4 is tan(41.788 degrees).
    const OpeningCamera opening = OpeningCameraFor(view, 800, 600);
    // The yaw passes through unchanged, but the pitch takes the opposite sign of pitchUp.
    EXPECT_EQ(opening.yaw, 90);
    EXPECT_EQ(opening.pitch, -20) << "the camera's pitch looks down";
    EXPECT_NEAR(opening.halfFov, 41.788, 0.01);
    // The vertical half-angle stays within the zoom's limits.
    view.horizontalFov = 2;
    // A 2-degree view would need a half angle below kMinHalfFov, and a 359-degree view one above
    // kMaxHalfFov. Each is held at the limit.
    EXPECT_EQ(OpeningCameraFor(view, 800, 600).halfFov, kMinHalfFov);
    view.horizontalFov = 359;
    EXPECT_EQ(OpeningCameraFor(view, 800, 600).halfFov, kMaxHalfFov);
    view.horizontalFov = 100;
    // A pitchUp of -95 becomes 95 and is held at kPitchLimit, while -85 becomes 85 unchanged.
    view.pitchUp = -95;
    EXPECT_EQ(OpeningCameraFor(view, 0, 0).pitch, kPitchLimit) << "and the pitch within its own";
    view.pitchUp = -85;
    EXPECT_EQ(OpeningCameraFor(view, 0, 0).pitch, 85) << "down to straight down";
    // With a 0-by-0 window no aspect ratio is applied, so the half angle is half of the 100-degree
    // view.
    EXPECT_NEAR(OpeningCameraFor(view, 0, 0).halfFov, 50, 1e-9) << "a window without a shape counts as square";
    // No view given: what every panorama file opens with.
    const OpeningCamera plain = OpeningCameraFor({}, 800, 600);
    EXPECT_EQ(plain.yaw, 0);
    EXPECT_FALSE(plain.pitch);
    EXPECT_EQ(plain.halfFov, 30);

    CountingTimer timer;
    ViewCamera camera(timer);
    // The pitch of 7 is replaced: at arrival the camera stands at the opening pitch of -20.
    camera.m_pitch = camera.m_targetPitch = 7;
    camera.SetOpening(opening);
    camera.StartOpeningAnimation();
    // The start is the opening yaw of 90 less 45, at two thirds of the opening half angle, just as
    // 0 and 30 give -45 and 20.
    EXPECT_EQ(camera.m_yaw, 45) << "45 degrees left of the opening view";
    EXPECT_NEAR(camera.m_halfFov, 41.788 * 2 / 3, 0.01) << "narrower";
    EXPECT_GT(TicksUntilArrival(camera), 0);
    EXPECT_NEAR(camera.m_yaw, 90, kArrivalTolerance);
    EXPECT_NEAR(camera.m_pitch, -20, kArrivalTolerance);
    EXPECT_NEAR(camera.m_halfFov, 41.788, 0.01);
    // Home comes back to it from wherever the user went.
    camera.OnArrowKey(1, 1);
    camera.OnMouseWheel(240);
    TicksUntilArrival(camera);
    camera.ReturnToOpeningView();
    EXPECT_GT(TicksUntilArrival(camera), 0);
    EXPECT_NEAR(camera.m_yaw, 90, kArrivalTolerance);
    EXPECT_NEAR(camera.m_pitch, -20, kArrivalTolerance);
    EXPECT_NEAR(camera.m_halfFov, 41.788, 0.01);

    // Without a pitch of its own the opening keeps the user's, as a panorama
    // file's does.
    camera.SetOpening(plain);
    // With no opening pitch, the pitch of 12 survives the animation while the yaw returns to 0.
    camera.m_pitch = camera.m_targetPitch = 12;
    camera.StartOpeningAnimation();
    TicksUntilArrival(camera);
    EXPECT_NEAR(camera.m_pitch, 12, kArrivalTolerance);
    EXPECT_NEAR(camera.m_yaw, 0, kArrivalTolerance);
}

// Keysyms of a few layouts' keys: unshifted, shifted, and what the press typed.
TEST(ZoomKeys, PlusAndMinusKeysOfEachLayout) {
    struct Case {
        const char* key;
        uint32_t level0, level1, typed;
        ZoomKey zoom;
    };
    // '+' or '-' as the unshifted level zooms whatever was typed, and so do the keypad keys. '='
    // zooms in only on a key whose shifted level is '+'. A '+' reached by Shift counts only when
    // it is what was typed. With no keyboard map, a typed '+' still zooms in, but a typed '=' does
    // not.
    const Case cases[] = {
        {"US '=' key", '=', '+', '=', ZoomKey::In},
        {"US '=' key with Shift", '=', '+', '+', ZoomKey::In},
        {"US '-' key", '-', '_', '-', ZoomKey::Out},
        {"US '-' key with Shift", '-', '_', '_', ZoomKey::Out},
        {"German '+' key", '+', '*', '+', ZoomKey::In},
        {"German '+' key with Shift", '+', '*', '*', ZoomKey::In},
        {"German '-' key with Shift", '-', '_', '_', ZoomKey::Out},
        {"German Shift+0", '0', '=', '=', ZoomKey::None},
        {"German 0", '0', '=', '0', ZoomKey::None},
        {"Swiss '1' key", '1', '+', '1', ZoomKey::None},
        {"Swiss Shift+1", '1', '+', '+', ZoomKey::In},
        {"keypad plus", kKeysymKeypadAdd, kKeysymKeypadAdd, '+', ZoomKey::In},
        {"keypad minus", kKeysymKeypadSubtract, kKeysymKeypadSubtract, '-', ZoomKey::Out},
        {"letter", 'a', 'A', 'a', ZoomKey::None},
        {"no keyboard map, plus typed", 0, 0, '+', ZoomKey::In},
        {"no keyboard map, '=' typed", 0, 0, '=', ZoomKey::None},
    };
    for (const Case& c : cases) EXPECT_EQ(ZoomKeyOf(c.level0, c.level1, c.typed), c.zoom) << c.key;
}

// Touchpad scrolls act like drags, and a pinch divides the zoom.
TEST(ViewCamera, TouchpadScrollTurnsAndPinchZooms) {
    CountingTimer timer;
    ViewCamera camera(timer);
    // Scrolls add up from the target, as a drag of as many pixels would turn.
    for (int i = 0; i < 10; ++i) camera.OnScroll(10, 0);
    EXPECT_NEAR(camera.m_targetYaw, 21.708, 0.0005);
    // An enormous upward scroll is held at the -90 limit.
    camera.OnScroll(0, -1e6);
    EXPECT_EQ(camera.m_targetPitch, -90);
    // Fingers apart zoom in by their ratio, within the range; nonsense does nothing.
    camera.OnPinch(1.5);
    // Fingers 1.5 times farther apart divide the half angle of 30 by 1.5, giving 20.
    EXPECT_NEAR(camera.m_targetHalfFov, 20, 1e-9);
    // A ratio of zero, a negative ratio, NaN and infinity each leave the target unchanged.
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) camera.OnPinch(bad);
    EXPECT_NEAR(camera.m_targetHalfFov, 20, 1e-9);
    // A tiny ratio would widen the view far past the range, so the target stops at the Automatic
    // projection's widest.
    camera.OnPinch(1e-6);
    EXPECT_EQ(camera.m_targetHalfFov, orv::panorama::HalfFovRangeOf(Projection::Automatic).widest);
    // A scroll ends a spin, as the arrow keys do.
    camera.OnLButtonDown(kLeftButton | kControlKey, {0, 0});
    camera.OnMouseMove(kLeftButton | kControlKey, {30, 0});
    // Any scroll during a lock drag clears it.
    camera.OnScroll(1, 0);
    EXPECT_FALSE(camera.m_lockDrag);
}

// AutoTurn waits after input, eases in, stops at once on new input, and can be switched on and off
// by hand.
TEST(AutoTurn, WaitsEasesInStopsAtOnceAndIsSwitched) {
    // Never by default: a delay of 0.
    AutoTurn never(0, 5);
    // A delay of 0 disables turning. SecondsUntilTurning then answers with a negative value and
    // Advance turns nothing.
    EXPECT_FALSE(never.Enabled());
    EXPECT_LT(never.SecondsUntilTurning(100), 0);
    EXPECT_EQ(never.Advance(100), 0);

    AutoTurn turn(30, 6);
    EXPECT_TRUE(turn.Enabled());
    // Input at 10 with a 30-second delay means turning begins at 40, which leaves 20 seconds at
    // time 20.
    turn.NoteInput(10);
    EXPECT_DOUBLE_EQ(turn.SecondsUntilTurning(20), 20);
    EXPECT_EQ(turn.Advance(39.9), 0) << "still waiting";
    // Easing in: slower than full speed during the ease, full speed after.
    const double first = turn.Advance(41);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 6 * 1.0);
    double turned = first;
    // Half-second steps from 41.5 to 50 sum the turn over the first 10 seconds.
    for (double t = 41.5; t <= 50; t += 0.5) turned += turn.Advance(t);
    // 10 s into the turn: half the ease at full speed lost, 6 * (10 - 1).
    EXPECT_NEAR(turned, 6 * (10 - AutoTurn::kEaseSeconds / 2), 1e-9);
    EXPECT_NEAR(turn.Advance(51), 6, 1e-9) << "a second at full speed";
    // Input stops it at once: nothing more until the delay has passed again.
    turn.NoteInput(51.5);
    EXPECT_FALSE(turn.Turning(51.5));
    EXPECT_EQ(turn.Advance(60), 0);
    EXPECT_DOUBLE_EQ(turn.SecondsUntilTurning(60), 21.5);

    // Switched on by hand: turning at once, even where the preference says
    // never; after input, again after a delay of its own.
    never.SetEnabled(true, 200);
    EXPECT_TRUE(never.Turning(200));
    EXPECT_GT(never.Advance(201), 0);
    never.NoteInput(202);
    EXPECT_DOUBLE_EQ(never.SecondsUntilTurning(202), AutoTurn::kDelayWhenSwitchedOn);
    // Switching off returns to never turning.
    never.SetEnabled(false, 203);
    EXPECT_LT(never.SecondsUntilTurning(300), 0);
    EXPECT_EQ(never.Advance(300), 0);
    // A speed that is no number never turns.
    AutoTurn broken(5, NAN);
    EXPECT_LT(broken.SecondsUntilTurning(100), 0);
}

// TurnBy shifts the yaw and its target by the same amount, so no glide starts and the timer is
// never asked to run.
TEST(ViewCamera, TurningByItselfMovesYawAndTargetTogether) {
    CountingTimer timer;
    ViewCamera camera(timer);
    camera.TurnBy(12.5);
    EXPECT_EQ(camera.m_yaw, 12.5);
    EXPECT_EQ(camera.m_targetYaw, 12.5);
    EXPECT_EQ(timer.starts, 0) << "nothing to glide";
    // A NaN turn is ignored, and the yaw stays at 12.5.
    camera.TurnBy(NAN);
    EXPECT_EQ(camera.m_yaw, 12.5);
}
