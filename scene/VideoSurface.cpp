#include "scene/VideoSurface.h"

#include <algorithm>

namespace orv::scene {

void VideoSurface::Show(orv::video::VideoFrame frame) {
    if (frame.Empty()) return;
    const bool wide = frame.BitsPerSample() > 8;
    for (int i = 0; i < 3; ++i) {
        const orv::video::VideoPlane& plane = frame.Plane(i);
        const bool remake = !m_planes[i] || plane.width != m_planeWidth[i] || plane.height != m_planeHeight[i] ||
                            frame.BitsPerSample() != m_bits;
        if (!remake) continue;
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
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    m_width = frame.Width();
    m_height = frame.Height();
    m_bits = frame.BitsPerSample();
    m_matrix = frame.Matrix();
    m_fullRange = frame.FullRange();
    m_seconds = frame.Seconds();
    m_frame = std::move(frame);
    m_up = {};
    m_ready = true;
}

void VideoSurface::Cover(const orv::panorama::PictureRegion& seen) {
    const uint32_t eyeX = m_placement.eyeX, eyeWidth = m_placement.eyeWidth;
    const bool whole = seen.whole || eyeWidth == 0 || eyeX + eyeWidth > m_width;
    const orv::panorama::PictureRegion wanted = whole ? orv::panorama::PictureRegion::Whole() : seen;
    if (m_frame.Empty() || orv::panorama::RegionHolds(m_up, wanted, eyeWidth)) return;
    // What is up already goes up again with the rest: a region is one
    // rectangle (or two, across the seam), and more of the same picture is
    // wanted only when the view turns before the next picture comes.
    const orv::panorama::PictureRegion up = orv::panorama::RegionUnion(m_up, wanted, eyeWidth);
    // The region's rectangles in the picture's pixels.
    struct Rect {
        uint32_t left, top, width, height;
    };
    Rect rects[2];
    int count = 0;
    if (up.whole) {
        rects[count++] = {0, 0, m_width, m_height};
    } else {
        const uint32_t rows = up.bottom - up.top, first = std::min(up.width, eyeWidth - up.left);
        rects[count++] = {eyeX + up.left, up.top, first, rows};
        if (up.width > first) rects[count++] = {eyeX, up.top, up.width - first, rows};
    }
    const int bytesPerSample = m_bits > 8 ? 2 : 1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        const orv::video::VideoPlane& plane = m_frame.Plane(i);
        glBindTexture(GL_TEXTURE_2D, m_planes[i].Id());
        for (int r = 0; r < count; ++r) {
            // The plane's samples under the rectangle (chroma may have half
            // as many each way), a sample more each side for the rounding.
            const Rect& rect = rects[r];
            const uint64_t x0 = uint64_t(rect.left) * plane.width / m_width,
                           y0 = uint64_t(rect.top) * plane.height / m_height;
            const uint64_t x1 = std::min<uint64_t>(
                               plane.width, (uint64_t(rect.left + rect.width) * plane.width + m_width - 1) / m_width + 1),
                           y1 = std::min<uint64_t>(plane.height, (uint64_t(rect.top + rect.height) * plane.height +
                                                                  m_height - 1) / m_height + 1);
            const uint64_t left = x0 > 0 && plane.width < m_width ? x0 - 1 : x0,
                           top = y0 > 0 && plane.height < m_height ? y0 - 1 : y0;
            if (x1 <= left || y1 <= top) continue;
            // Each part of the plane under it (two, for a picture joined
            // from two decoders') from where it lies.
            for (uint64_t x = left; x < x1;) {
                const uint64_t end = std::min<uint64_t>(x1, plane.PartEnd(uint32_t(x)));
                glPixelStorei(GL_UNPACK_ROW_LENGTH, plane.PartBytesPerRow(uint32_t(x)) / bytesPerSample);
                glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(top), GLsizei(end - x), GLsizei(y1 - top), GL_RED,
                                bytesPerSample == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE,
                                plane.At(uint32_t(x), uint32_t(top), size_t(bytesPerSample)));
                x = end;
            }
        }
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_up = up;
}

void VideoSurface::Release() {
    for (int i = 0; i < 3; ++i) {
        m_planes[i].Reset();
        m_planeWidth[i] = m_planeHeight[i] = 0;
    }
    m_frame.Reset();
    m_up = {};
    m_ready = false;
}

}  // namespace orv::scene
