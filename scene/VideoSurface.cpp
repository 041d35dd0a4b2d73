#include "scene/VideoSurface.h"

namespace orv::scene {

void VideoSurface::Upload(const orv::video::VideoFrame& frame) {
    if (frame.Empty()) return;
    const bool wide = frame.BitsPerSample() > 8;
    const int bytesPerSample = wide ? 2 : 1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        const orv::video::VideoPlane& plane = frame.Plane(i);
        const bool remake = !m_planes[i] || plane.width != m_planeWidth[i] || plane.height != m_planeHeight[i] ||
                            frame.BitsPerSample() != m_bits;
        if (remake) {
            m_planes[i] = NewBoundTexture();
            // No mip levels: a picture that changes thirty times a second
            // is sampled as it is.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, wide ? GL_R16 : GL_R8, GLsizei(plane.width), GLsizei(plane.height), 0, GL_RED,
                         wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, nullptr);
            m_planeWidth[i] = plane.width;
            m_planeHeight[i] = plane.height;
        } else {
            glBindTexture(GL_TEXTURE_2D, m_planes[i].Id());
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, plane.bytesPerRow / bytesPerSample);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(plane.width), GLsizei(plane.height), GL_RED,
                        wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, plane.data);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_width = frame.Width();
    m_height = frame.Height();
    m_bits = frame.BitsPerSample();
    m_matrix = frame.Matrix();
    m_fullRange = frame.FullRange();
    m_seconds = frame.Seconds();
    m_ready = true;
}

void VideoSurface::Release() {
    for (int i = 0; i < 3; ++i) {
        m_planes[i].Reset();
        m_planeWidth[i] = m_planeHeight[i] = 0;
    }
    m_ready = false;
}

}  // namespace orv::scene
