// What the frame draws: the cube of the panorama's faces (or a video's picture) and the overlay
// laid over the window, as GL objects with one owner, this. The document
// fills it as a panorama loads; the window, orvalen-render and the tests all
// draw it with DrawFrame. Needs the view's rendering context current.
#pragma once

#include <GL/gl.h>

#include "panorama/geometry/OverlayDescription.h"
#include "scene/FaceTextures.h"
#include "scene/GlObjects.h"
#include "scene/VideoSurface.h"

namespace orv::scene {

// The overlay: its image's texture, the quad it is drawn with (its opacity
// compiled in), where it sits, and the image's size in pixels.
struct SceneOverlay {
    GlTexture texture;
    GlList list;
    orv::panorama::OverlayDescription placement;
    double imageWidth = 0;
    double imageHeight = 0;
};

class Scene {
public:
    // The full-size face textures of the panorama shown.
    FaceTextures& Faces() { return m_faces; }
    const FaceTextures& Faces() const { return m_faces; }

    // The cube the frame draws (0: none, and the frame is cleared to black):
    // of Faces(), or of a first look's coarse textures while those show.
    GLuint CubeList() const { return m_cube.Id(); }
    void SetCube(GlList cube) { m_cube = std::move(cube); }

    // Whether an overlay is laid over the frame, and which. The flag and the
    // placement outlive the GL objects: after a failed load the flag keeps
    // its value and, with no list, nothing is drawn.
    bool HasOverlay() const { return m_hasOverlay; }
    void SetHasOverlay(bool shown) { m_hasOverlay = shown; }
    const SceneOverlay& Overlay() const { return m_overlay; }
    SceneOverlay& Overlay() { return m_overlay; }
    // Takes the overlay and shows it.
    void SetOverlay(SceneOverlay overlay);

    // A video's picture, drawn instead of the cube once one is up.
    VideoSurface& Video() { return m_video; }
    const VideoSurface& Video() const { return m_video; }

    // Whether there is a panorama or a video picture to draw.
    bool Shows() const { return CubeList() != 0 || m_video.Ready(); }

    // Deletes every texture and list.
    void ReleaseGl();

private:
    FaceTextures m_faces;
    GlList m_cube;
    SceneOverlay m_overlay;
    bool m_hasOverlay = false;
    VideoSurface m_video;
};

}  // namespace orv::scene
