#include "view/FrameDrawing.h"

#include <GL/gl.h>

namespace orv::view {

namespace {

constexpr double kOverlayDepthScale = 0.1;

}  // namespace

OverlayPlacement PlaceOverlay(const orv::scene::SceneOverlay& overlay, double width, double height) {
    return PlaceOverlay(overlay.placement, overlay.imageWidth, overlay.imageHeight, width, height);
}

void DrawFrame(const orv::scene::Scene& scene, const FrameCamera& camera, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const double W = width, H = height;
    // The cube covers every pixel, so a frame with it needs no clearing. With
    // no cube (nothing opened yet, or a failed open released the scene) the
    // buffer still holds an earlier panorama or garbage after a resize.
    if (!scene.CubeList()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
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

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (scene.HasOverlay()) {
        const OverlayPlacement p = PlaceOverlay(scene.Overlay(), W, H);
        glTranslated(p.translateX, p.translateY, 0);
        glScaled(p.scaleX, p.scaleY, kOverlayDepthScale);
        glCallList(scene.Overlay().list.Id());
    }
}

}  // namespace orv::view
