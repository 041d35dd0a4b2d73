#include "view/FrameDrawing.h"

#include <GL/gl.h>

namespace orv::view {

namespace {

constexpr double kOverlayDepthScale = 0.1;

// The overlay over the frame, with both matrices at the identity.
void DrawOverlay(const orv::scene::Scene& scene, double W, double H) {
    if (!scene.HasOverlay()) return;
    const OverlayPlacement p = PlaceOverlay(scene.Overlay(), W, H);
    glTranslated(p.translateX, p.translateY, 0);
    glScaled(p.scaleX, p.scaleY, kOverlayDepthScale);
    glCallList(scene.Overlay().list.Id());
}

// Both matrices at the identity: the program and the overlay work in the
// viewport's own units.
void ResetMatrices() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

OverlayPlacement PlaceOverlay(const orv::scene::SceneOverlay& overlay, double width, double height) {
    return PlaceOverlay(overlay.placement, overlay.imageWidth, overlay.imageHeight, width, height);
}

void UploadVideoForFrame(orv::scene::Scene& scene, const FrameCamera& camera, int width, int height) {
    WideViewProgram::UploadSeen(scene.Video(), camera, width, height);
}

void DrawFrame(const orv::scene::Scene& scene, const FrameCamera& camera, int width, int height,
               WideViewProgram* wide) {
    if (width <= 0 || height <= 0) return;
    const double W = width, H = height;
    // The flat view's cube covers every pixel, so a frame with it needs no
    // clearing. With no cube (nothing opened yet, or a failed open released
    // the scene) the buffer still holds an earlier panorama or garbage after
    // a resize, and a wide view may leave pixels beyond its disc.
    const bool flat = MappingOf(camera).Flat();
    if (scene.Video().Ready()) {
        // A video's picture is drawn through the program in every
        // projection: no cube of faces holds it.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ResetMatrices();
        WideViewProgram once;
        (wide ? *wide : once).DrawVideo(scene.Video(), camera, W, H);
        DrawOverlay(scene, W, H);
        return;
    }
    if (!scene.CubeList() || !flat) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!flat && scene.CubeList()) {
        ResetMatrices();
        WideViewProgram once;
        (wide ? *wide : once).Draw(scene.Faces(), camera, W, H);
        DrawOverlay(scene, W, H);
        return;
    }

    const Frustum f = FrameFrustum(camera, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);

    // Yaw first, then pitch, as a vertex sees it (see EyeToWorld).
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(DrawnPitch(camera.pitch), 1, 0, 0);
    glRotated(DrawnYaw(camera.yaw), 0, 1, 0);
    glCallList(scene.CubeList());

    ResetMatrices();
    DrawOverlay(scene, W, H);
}

}  // namespace orv::view
