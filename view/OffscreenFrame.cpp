/*
 * Draws one frame into a framebuffer object made for the call and reads it back as RGB rows from
 * the top. DrawOffscreenFrame checks the size against LargestOffscreenSide and saves the draw and
 * read bindings and the viewport. It then renders through DrawFrame and reads with ReadFrameRgb
 * while its own framebuffer is bound for reading. Last, it restores what it saved and deletes the
 * framebuffer and renderbuffer, whether or not the draw worked.
 */
#include "view/OffscreenFrame.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "view/FrameDrawing.h"

namespace orv::view {

int LargestOffscreenSide() {
    GLint renderbuffer = 0, viewport[2] = {};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // A side must fit both the colour storage and the viewport, so the smallest of the three
    // limits counts.
    return std::min({renderbuffer, viewport[0], viewport[1]});
}

bool ReadFrameRgb(int width, int height, orv::memory::PixelBuffer* rgb) {
    const size_t rowBytes = size_t(width) * 3;
    orv::memory::PixelBuffer bottomUp;
    if (!bottomUp.Allocate(rowBytes * size_t(height)) || !rgb->Allocate(rowBytes * size_t(height))) return false;
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows are width x 3 bytes, which is often not a multiple of 4: at width 5, GL would pad each
    // 15-byte row to 16 and write past rowBytes x height.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.get());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    for (int y = 0; y < height; ++y) {
        // Row y of the result comes from GL's row height - 1 - y: with height 3, the top row 0
        // takes GL row 2.
        std::copy_n(bottomUp.get() + rowBytes * size_t(height - 1 - y), rowBytes, rgb->get() + rowBytes * size_t(y));
    }
    return true;
}

bool DrawOffscreenFrame(const orv::scene::Scene& scene, const FrameCamera& camera, int width, int height,
                        WideViewProgram* wide, orv::memory::PixelBuffer* rgb) {
    // The size is rejected before any GL object is made, so a refusal changes nothing.
    if (width <= 0 || height <= 0 || std::max(width, height) > LargestOffscreenSide()) return false;
    GLint drawn = 0, read = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // An incomplete framebuffer skips drawing but still falls through to the restore and the
    // deletes.
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawFrame(scene, camera, width, height, wide);
        // GL_FRAMEBUFFER bound the new framebuffer for both drawing and reading, so the read sees
        // the frame just drawn.
        ok = ReadFrameRgb(width, height, rgb);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawn));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    return ok;
}

}  // namespace orv::view
