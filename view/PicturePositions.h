// Where each pixel of a frame samples a video's picture, kept on the GL side
// while the view stands still: a picture that changes thirty times a second
// under a view that does not move needs its positions worked out (the
// pixel's direction in the projection, then the sphere's angles or the cube
// map's face) once. On llvmpipe an 800 x 800 frame of a 5.7K picture took
// 24 ms of CPU worked out and 16 ms from positions, alone; in the window,
// playing 4K, the draw's share of a core went from 70 % to 63 %, the
// sampling of the three planes being most of what is left. The positions
// are 32-bit floats, so that a frame drawn from them samples exactly where
// a worked-out one does.
#pragma once

#include <GL/gl.h>

#include "scene/GlObjects.h"

namespace orv::view {

class PicturePositions {
public:
    PicturePositions() = default;
    PicturePositions(const PicturePositions&) = delete;
    PicturePositions& operator=(const PicturePositions&) = delete;
    ~PicturePositions() { Release(); }

    // Makes its framebuffer of width x height pixels the one drawn to, with
    // the viewport over all of it and no blending or scissor; what was bound
    // and set before is kept for End. A pass that fills it writes every
    // pixel: a position, or -1 where the frame shows nothing of the picture.
    // False, with nothing changed, where the GL cannot draw to such a
    // texture.
    bool Begin(int width, int height);
    // Goes back to the framebuffer, viewport and state Begin found.
    void End();

    GLuint Texture() const { return m_texture.Id(); }

    // Deletes the texture and framebuffer, with the context that made them
    // current.
    void Release();

private:
    orv::scene::GlTexture m_texture;
    GLuint m_framebuffer = 0;
    int m_width = 0, m_height = 0;
    bool m_unusable = false;  // the GL could not draw to the texture: never tried again
    GLint m_drawn = 0, m_viewport[4] = {};
    GLboolean m_blend = GL_FALSE, m_scissor = GL_FALSE;
};

}  // namespace orv::view
