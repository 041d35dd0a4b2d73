// Drawing one frame of the panorama view, free of any window system: the
// cube seen from its centre with the camera's yaw, pitch and half-angle of
// view, then the overlay laid over the window. The window and the headless
// renderer both draw with this; each swaps its own buffers afterwards.
#pragma once

#include "view/FrameProjection.h"

namespace orv::document {
class CMOrvalenDoc;
}  // namespace orv::document

namespace orv::view {


// The overlay's placement as the document holds it (see FrameProjection.h).
OverlayPlacement PlaceOverlay(const orv::document::CMOrvalenDoc& doc, double width, double height);

// Draws the frame into the current context's back buffer with a viewport the
// caller has set to width x height. A document of null draws nothing. A
// client area without width or height draws nothing either: the projection
// would divide by zero.
void DrawFrame(const orv::document::CMOrvalenDoc* doc, const FrameCamera& camera, int width, int height);

}  // namespace orv::view
