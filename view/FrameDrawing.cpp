#include "FrameDrawing.h"

#include <GL/gl.h>

#include "document/CMOrvalenDoc.h"

namespace orv::view {

using namespace orv::document;

namespace {

constexpr double kOverlayDepthScale = 0.1;

}  // namespace

OverlayPlacement PlaceOverlay(const CMOrvalenDoc& doc, double width, double height) {
    OverlayDescription placement;
    placement.posX = doc.m_overlayPosX;
    placement.posY = doc.m_overlayPosY;
    placement.size = doc.m_overlaySize;
    placement.anchor = doc.m_overlayAnchor;
    placement.opacity = doc.m_overlayOpacity;
    return PlaceOverlay(placement, doc.m_overlayImageWidth, doc.m_overlayImageHeight, width, height);
}

void DrawFrame(const CMOrvalenDoc* doc, const FrameCamera& camera, int width, int height) {
    if (!doc || width <= 0 || height <= 0) return;
    const double W = width, H = height;
    // The cube covers every pixel, so a frame with it needs no clearing. With
    // no cube (nothing opened yet, or a failed open released the scene) the
    // buffer still holds an earlier panorama or garbage after a resize.
    if (!doc->m_cubeList) {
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
    glCallList(doc->m_cubeList);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (doc->m_hasOverlay) {
        const OverlayPlacement p = PlaceOverlay(*doc, W, H);
        glTranslated(p.translateX, p.translateY, 0);
        glScaled(p.scaleX, p.scaleY, kOverlayDepthScale);
        glCallList(doc->m_overlayList);
    }
}

}  // namespace orv::view
