// Drawing one frame of the panorama view, free of any window system: the
// scene's cube seen from its centre with the camera's yaw, pitch and
// half-angle of view, then the overlay laid over the window. The window, the
// headless renderer and the tests all draw with this; each swaps its own
// buffers afterwards.
#pragma once

#include "scene/Scene.h"
#include "view/FrameProjection.h"
#include "view/WideViewProgram.h"

namespace orv::view {

// Where the scene's overlay lands in a client area of width x height.
OverlayPlacement PlaceOverlay(const orv::scene::SceneOverlay& overlay, double width, double height);

// Draws the frame into the current context's back buffer with a viewport the
// caller has set to width x height, in the camera's projection. A client
// area without width or height draws nothing: the projection would divide by
// zero. A projection other than the flat one is drawn with wide, which a
// window keeps from frame to frame; without one, a program is made for this
// frame alone.
void DrawFrame(const orv::scene::Scene& scene, const FrameCamera& camera, int width, int height,
               WideViewProgram* wide = nullptr);

// The step before a frame of width x height pixels at the camera that may
// show the scene's video: sends up what of the picture the frame samples
// (all of a picture just shown), where it is not up yet.
void UploadVideoForFrame(orv::scene::Scene& scene, const FrameCamera& camera, int width, int height);

}  // namespace orv::view
