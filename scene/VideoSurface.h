// A video's picture on the GL side: a single-channel texture for each of its
// planes of samples (Y, Cb, Cr), filled as the decoder made them, with no
// conversion on the CPU; and where the picture lies on the sphere. The
// frame's wide-view program samples the planes by direction and converts
// them to RGB (view/WideViewProgram).
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "panorama/video/VideoPlacement.h"
#include "platform/video/VideoFrame.h"
#include "scene/GlObjects.h"

namespace orv::scene {

class VideoSurface {
public:
    // Where the pictures lie; set before the first upload.
    void SetPlacement(const orv::panorama::VideoPlacement& placement) { m_placement = placement; }
    const orv::panorama::VideoPlacement& Placement() const { return m_placement; }

    // Sends the frame's planes up, making the textures anew when the
    // picture's size or sample depth changes. Needs the context current.
    void Upload(const orv::video::VideoFrame& frame);

    // Whether a picture is up to be drawn.
    bool Ready() const { return m_ready; }
    GLuint Plane(int i) const { return m_planes[i].Id(); }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    int BitsPerSample() const { return m_bits; }
    orv::video::YuvMatrix Matrix() const { return m_matrix; }
    bool FullRange() const { return m_fullRange; }
    double Seconds() const { return m_seconds; }

    // Deletes the textures; nothing is drawn until the next upload.
    void Release();

private:
    orv::panorama::VideoPlacement m_placement;
    GlTexture m_planes[3];
    uint32_t m_planeWidth[3] = {}, m_planeHeight[3] = {};
    uint32_t m_width = 0, m_height = 0;
    int m_bits = 8;
    orv::video::YuvMatrix m_matrix = orv::video::YuvMatrix::Bt709;
    bool m_fullRange = false;
    double m_seconds = 0;
    bool m_ready = false;
};

}  // namespace orv::scene
