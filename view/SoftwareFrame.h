// One frame of the panorama view drawn on the CPU, for thumbnails and as the
// reference of the GL frame in every projection: no GL, no window system.
// Each pixel's ray through the camera of FrameProjection meets
// the cube face SceneGeometry puts there, and the face is sampled as the GL
// frame samples its textures: bilinear between texel centres, edges clamped,
// and, where a face is seen smaller than its texels, trilinear between the
// levels of a mipmap chain when mipmaps are on. The overlay is laid over the
// same rectangle with the same blending.
//
// For a face whose side is a power of two the chain is the one the GL frame
// uploads, byte for byte. GLU scales any other size to a power of two before
// it builds a chain; here such a chain is made by halving the face itself, a
// close likeness rather than the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "panorama/pixels/MipChain.h"
#include "panorama/geometry/OverlayDescription.h"
#include "platform/image/Image.h"
#include "view/FrameProjection.h"

namespace orv::view {

class SoftwareFrame {
public:
    // The faces come from the strip image as the GL scene takes them (see
    // StripFaceRects); overlay may be null. Both images are read in place
    // and must outlive this object.
    SoftwareFrame(orv::image::Image& strip, orv::image::Image* overlay, const orv::panorama::OverlayDescription& placement,
                  bool mipmaps);
    ~SoftwareFrame();
    SoftwareFrame(const SoftwareFrame&) = delete;
    SoftwareFrame& operator=(const SoftwareFrame&) = delete;

    // Draws width x height pixels into rgb: rows top-down, 3 bytes a pixel,
    // no padding. Nothing is drawn for a size without pixels. One thread at
    // a time: the textures' chains are built on first use.
    void Draw(const FrameCamera& camera, int width, int height, uint8_t* rgb) const;

    // How far down the faces a frame of this camera and size reaches: the
    // largest texture coordinate t (0 at a face's top row, 1 at its bottom)
    // that a pixel centre's ray meets. Rows further down are never sampled
    // but by the filters' reach of a texel or two (more, for a face seen
    // smaller than its texels), so a decode may stop a little below it.
    static double LowestRowSeen(const FrameCamera& camera, int width, int height);

private:
    struct Level {
        uint32_t width = 0, height = 0;
        size_t stride = 0;
        const uint8_t* pixels = nullptr;  // BGRA
    };
    // A picture as a texture: level 0 in place, then its chain, built when
    // a sample first needs it (a thumbnail's faces are mostly seen larger
    // than their texels, and never need one).
    struct Texture {
        std::vector<Level> levels;  // empty: no texture, drawn white
        bool mipmaps = false;
        mutable orv::panorama::MipChain chain;
        mutable std::vector<Level> chainLevels;
        mutable bool chainBuilt = false;
        orv::image::Image* image = nullptr;  // unlocked on destruction
        orv::image::LockedBits locked;
        bool Present() const { return !levels.empty(); }
        // RGBA in 0..255, filtered at s, t (0 to 1 across the picture) with
        // the level of detail lambda (log2 of texels per pixel).
        void Sample(double s, double t, double lambda, double rgba[4]) const;
        const std::vector<Level>& Chain() const;
    };
    void MakeTexture(orv::image::Image& image, const orv::image::Rect& rect, bool mipmaps, Texture* texture);
    void DrawCube(const FrameCamera& camera, int width, int height, uint8_t* rgb) const;
    // One pixel of the cube, for the world-space ray through its centre and
    // those through its neighbours' to the right and below.
    void ShadePixel(const double world[3], const double atRight[3], const double atDown[3], uint8_t* out) const;
    void DrawOverlay(int width, int height, uint8_t* rgb) const;

    Texture m_faces[6];
    Texture m_overlay;
    orv::panorama::OverlayDescription m_placement;
};

}  // namespace orv::view
