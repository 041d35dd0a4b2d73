// Where each pixel of a frame samples a video's picture, kept on the GL side
// while the view stands still: a picture that changes thirty times a second
// under a view that does not move needs its positions worked out (the
// pixel's direction in the projection, then the sphere's angles or the cube
// map's face) once. On llvmpipe an 800 x 800 frame of a 5.7K picture took
// 24 ms of CPU worked out and 16 ms from positions, alone; in the window,
// playing 4K, the draw's share of a core went from 70 % to 63 %, the
// sampling of the three planes being most of what is left. The positions
// are 32-bit floats, so that a frame drawn from them samples exactly where
// a worked-out one does. A picture of two fisheye lenses keeps the position
// in one of them as any picture does and, in a second texture, the other
// lens's position and the weight that blends the two across their seam:
// worked out, its two lenses' angles held the 5.7K picture to under half of
// the decoder's rate.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "scene/GlObjects.h"

namespace orv::view {

class PicturePositions {
public:
    PicturePositions() = default;
    PicturePositions(const PicturePositions&) = delete;
    PicturePositions& operator=(const PicturePositions&) = delete;
    ~PicturePositions() { Release(); }

    // What each pixel keeps.
    enum class Layout {
        OnePlace,   // a position in the picture (x, y)
        TwoLenses,  // that, and in Others the other lens's (x, y) and the first one's weight
    };

    // Makes its framebuffer of width x height pixels the one drawn to, with
    // the viewport over all of it and no blending or scissor; what was bound
    // and set before is kept for End. A pass that fills it writes every
    // pixel: a position, or -1 where the frame shows nothing of the picture
    // (for two lenses, to both of its outputs). False, with nothing changed,
    // where the GL cannot draw to such textures.
    bool Begin(int width, int height, Layout layout = Layout::OnePlace);
    // Goes back to the framebuffer, viewport and state Begin found.
    void End();

    // For two lenses, after End: the first lens's weights, row by row from
    // the bottom; false where there are none.
    bool ReadWeights(std::vector<float>* weights) const;

    GLuint Texture() const { return m_texture.Id(); }
    // For two lenses: the other lens's position and the first one's weight.
    GLuint Others() const { return m_others.Id(); }

    // Deletes the texture and framebuffer, with the context that made them
    // current.
    void Release();

private:
    orv::scene::GlTexture m_texture, m_others;
    GLuint m_framebuffer = 0;
    int m_width = 0, m_height = 0;
    Layout m_layout = Layout::OnePlace;
    bool m_unusable[2] = {};  // for each layout: the GL could not draw to its textures, never tried again
    GLint m_drawn = 0, m_viewport[4] = {};
    GLboolean m_blend = GL_FALSE, m_scissor = GL_FALSE;
};

}  // namespace orv::view
