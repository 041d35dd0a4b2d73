#include "view/PicturePositions.h"

#include <GL/glext.h>

namespace orv::view {

bool PicturePositions::Begin(int width, int height) {
    if (m_unusable || width <= 0 || height <= 0) return false;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawn);
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    if (!m_framebuffer) glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
    if (!m_texture || width != m_width || height != m_height) {
        m_texture = orv::scene::NewBoundTexture();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, width, height, 0, GL_RG, GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture.Id(), 0);
        m_width = width;
        m_height = height;
    }
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_drawn));
        Release();
        m_unusable = true;
        return false;
    }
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

void PicturePositions::Release() {
    m_texture.Reset();
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    m_framebuffer = 0;
    m_width = m_height = 0;
}

}  // namespace orv::view
