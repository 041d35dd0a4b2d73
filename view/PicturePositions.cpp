/*
 * Keeps one framebuffer with float textures that a pass draws picture positions into, reused while
 * the size and layout stay the same. Begin saves the draw binding, viewport, blending and scissor,
 * rebuilds the textures when the size or layout changes, and checks completeness. End puts back
 * what Begin saved, so each Begin that returns true needs an End. ReadWeights reads the second
 * texture of a two-lens layout. A failed completeness check releases everything and marks that
 * layout so it is not tried again.
 */
#include "view/PicturePositions.h"

#include <GL/glext.h>

#include <cstddef>

namespace orv::view {

namespace {

// A texture of width x height texels of the format, sampled texel by texel;
// the one bound before stays bound.
orv::scene::GlTexture FloatTexture(GLint format, GLenum components, int width, int height) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    orv::scene::GlTexture texture = orv::scene::NewBoundTexture();
    // Nearest sampling so a pass reading positions gets one texel's exact value, never an average
    // of neighbouring positions.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Storage only: the position pass fills every texel.
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, components, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return texture;
}

}  // namespace

bool PicturePositions::Begin(int width, int height, Layout layout) {
    const bool two = layout == Layout::TwoLenses;
    // The bool indexes m_unusable: OnePlace uses slot 0, TwoLenses slot 1, so one layout failing
    // leaves the other free to try.
    if (m_unusable[two] || width <= 0 || height <= 0) return false;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawn);
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    // Made once and kept across Begin calls until Release.
    if (!m_framebuffer) glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
    // Same size and layout reuse the attached textures; any change rebuilds both and reattaches
    // them.
    if (!m_texture || width != m_width || height != m_height || layout != m_layout) {
        m_texture = FloatTexture(GL_RG32F, GL_RG, width, height);
        m_others = two ? FloatTexture(GL_RGBA32F, GL_RGBA, width, height) : orv::scene::GlTexture();
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture.Id(), 0);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, m_others.Id(), 0);
        // The framebuffer's own state: the window's keeps its draw buffer.
        const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(two ? 2 : 1, outputs);
        m_width = width;
        m_height = height;
        m_layout = layout;
    }
    // Checked on every Begin, not only after a rebuild.
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_drawn));
        // The caller's framebuffer is bound again first, so the one being deleted is not left
        // bound.
        Release();
        m_unusable[two] = true;
        return false;
    }
    // Saved for End, which re-enables only what was on here.
    m_blend = glIsEnabled(GL_BLEND);
    m_scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    return true;
}

void PicturePositions::End() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_drawn));
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    if (m_blend) glEnable(GL_BLEND);
    if (m_scissor) glEnable(GL_SCISSOR_TEST);
}

bool PicturePositions::ReadWeights(std::vector<float>* weights) const {
    // Only a two-lens layout has the second texture holding weights.
    if (!m_framebuffer || !m_others || m_layout != Layout::TwoLenses) return false;
    GLint read = 0, buffer = 0, alignment = 0, packBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    // The read buffer belongs to the framebuffer just bound, so it is saved after binding and
    // restored before the old binding returns.
    glGetIntegerv(GL_READ_BUFFER, &buffer);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    // With no pack buffer bound, the pointer given to glReadPixels is client memory.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // A row of floats is width x 4 bytes, always a multiple of 4, so rows pack with no padding
    // into width x height floats.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    weights->assign(std::size_t(m_width) * std::size_t(m_height), 0.0f);
    // The blue channel is the texture's third component, the first lens's weight.
    glReadPixels(0, 0, m_width, m_height, GL_BLUE, GL_FLOAT, weights->data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    glReadBuffer(GLenum(buffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    return true;
}

void PicturePositions::Release() {
    m_texture.Reset();
    m_others.Reset();
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    m_framebuffer = 0;
    // Zero sizes force the next Begin to rebuild the textures.
    m_width = m_height = 0;
}

}  // namespace orv::view
