// One frame of the scene drawn into a framebuffer of its own, at any size
// the GL allows, and read back: for a view saved or copied at a size other
// than the window's, and the same read-back as the headless renderer's, so
// that the window's saved views and orvalen-render's pictures agree.
#pragma once

#include "platform/memory/PixelBuffer.h"
#include "scene/Scene.h"
#include "view/FrameProjection.h"
#include "view/WideViewProgram.h"

namespace orv::view {

// The largest width or height a frame drawn off screen may have here: the
// smaller of the renderbuffer and viewport limits.
int LargestOffscreenSide();

// The width x height pixels of the framebuffer bound for reading, as RGB rows
// from the top (GL's run from the bottom). False when rgb cannot be allocated.
bool ReadFrameRgb(int width, int height, orv::memory::PixelBuffer* rgb);

// Clears to black, draws the frame as DrawFrame does into a framebuffer
// object of width x height and reads it into rgb as ReadFrameRgb does. The
// current context's framebuffer binding and viewport are restored. False
// when the size is not positive or beyond LargestOffscreenSide, or the
// framebuffer or the pixels could not be had.
bool DrawOffscreenFrame(const orv::scene::Scene& scene, const FrameCamera& camera, int width, int height,
                        WideViewProgram* wide, orv::memory::PixelBuffer* rgb);

}  // namespace orv::view
