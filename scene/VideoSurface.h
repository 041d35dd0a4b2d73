// A video's picture on the GL side: a single-channel texture for each of its
// planes of samples (Y, Cb, Cr), filled as the decoder made them, with no
// conversion on the CPU; and where the picture lies on the sphere. The
// frame's wide-view program samples the planes by direction and converts
// them to RGB (view/WideViewProgram). Only the part of the picture a frame
// samples goes up, in a step before the frame is drawn: the surface keeps
// the decoded picture until the next one, so that a view that turns
// meanwhile (a paused video dragged) sends up the rest it comes to.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "panorama/video/SeenRegion.h"
#include "panorama/video/VideoPlacement.h"
#include "platform/video/VideoFrame.h"
#include "scene/GlObjects.h"

namespace orv::scene {

class VideoSurface {
public:
    // Where the pictures lie; set before the first picture is shown.
    void SetPlacement(const orv::panorama::VideoPlacement& placement) { m_placement = placement; }
    const orv::panorama::VideoPlacement& Placement() const { return m_placement; }

    // Takes the picture to be drawn next, making the textures anew when the
    // picture's size or sample depth changes; none of it is up yet. Needs
    // the context current.
    void Show(orv::video::VideoFrame frame);

    // Sends up what of the region is not up yet (all of it, for a picture
    // just shown), before a frame that samples it is drawn. Needs the
    // context current.
    void Cover(const orv::panorama::PictureRegion& region);

    // Whether a picture is there to be drawn.
    bool Ready() const { return m_ready; }
    GLuint Plane(int i) const { return m_planes[i].Id(); }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    int BitsPerSample() const { return m_bits; }
    orv::video::YuvMatrix Matrix() const { return m_matrix; }
    bool FullRange() const { return m_fullRange; }
    double Seconds() const { return m_seconds; }

    // Deletes the textures and lets the picture go; nothing is drawn until
    // the next one is shown.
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
    orv::video::VideoFrame m_frame;
    // What of m_frame the textures hold.
    orv::panorama::PictureRegion m_up;
};

}  // namespace orv::scene
