// Six cube faces from one equirectangular picture: longitude across, 360
// degrees over the full sphere's width; latitude down, 180 degrees over its
// height. The picture may cover only part of that sphere and may have been
// taken tilted (EquirectLayout). The full sphere's centre is what the viewer
// shows in its opening view, its right half lies to the right of that, its
// right edge 180 degrees behind, and its top row straight up. The faces stand
// as the viewer takes them from a strip (SceneGeometry), so the mapping is
// the viewer's own geometry run backwards. Directions the picture does not
// cover are black.
//
// Filtering: a face pixel takes one bilinear sample of a picture that has
// been made no sharper than the face can show. Where a face pixel spans
// several source rows (a face much smaller than the picture) the picture is
// first reduced by a whole factor (EquirectReduction, for the caller); near
// the poles, where a source row shrinks towards a point and a face pixel
// spans many source columns, each row is averaged along its length over the
// columns a face pixel spans there, which depends on the row's latitude
// alone (PrepareEquirect). So every face pixel is the mean of the area it
// covers, without taking hundreds of samples at a pole.
//
// The packer fills a whole strip at once (CubeFromEquirect); the viewer asks
// for runs of rows of one face at a time (CubeFaceMapper) and sends each to
// its texture as soon as it is made.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "panorama/geometry/FaceFrame.h"
#include "panorama/pixels/PixelView.h"

namespace orv::panorama {

// Where an equirectangular picture lies on the sphere, in the picture's own
// pixels.
struct EquirectLayout {
    double fullWidth = 0;   // the full sphere's width: 360 degrees
    double fullHeight = 0;  // its height: 180 degrees
    double left = 0;        // the picture's left edge from the sphere's, wrapping around
    double top = 0;         // the picture's top edge below the sphere's
    double pitch = 0;       // degrees the picture's centre lies above the horizon
    double roll = 0;        // degrees the horizon turns counter-clockwise in the picture
    // Degrees the picture is turned counter-clockwise about the up axis
    // before its pitch and roll (a 360° video's pose; a photo's is 0).
    double yaw = 0;

    // A picture that is the whole sphere, level.
    static EquirectLayout Whole(uint32_t width, uint32_t height) {
        return {double(width), double(height), 0, 0, 0, 0};
    }
    // The same for the picture reduced by a whole factor.
    EquirectLayout ReducedBy(uint32_t factor) const {
        return {fullWidth / factor, fullHeight / factor, left / factor, top / factor, pitch, roll, yaw};
    }
    bool Level() const { return pitch == 0 && roll == 0 && yaw == 0; }
};

// The face side that loses no detail of a sphere this wide in pixels: the
// smallest power of two at which a face's centre pixel, where a face's
// pixels are widest, spans no more of the view than a source pixel at the
// equator (a face of side F covers 90 degrees, so F >= width / pi); capped at
// maxFace.
uint32_t DefaultFaceSize(double fullWidth, uint32_t maxFace);

// The whole factor to reduce a picture by before making faces of side face
// from it: how many source rows (of a sphere this high) a face pixel spans at
// most (1: none).
uint32_t EquirectReduction(double fullHeight, uint32_t face);

// Averages the picture's rows near the poles in place, over the columns a
// face pixel of side face spans at each row's latitude, on threads threads.
void PrepareEquirect(uint8_t* picture, uint32_t width, uint32_t height, const EquirectLayout& layout, uint32_t face,
                     unsigned threads);

// Rows of the six faces from a prepared picture, which it reads in place.
// Any number of threads may ask for rows at once.
class CubeFaceMapper : public FaceRowSource {
public:
    CubeFaceMapper(const PixelView& picture, const EquirectLayout& layout, uint32_t face);
    ~CubeFaceMapper() override;
    CubeFaceMapper(const CubeFaceMapper&) = delete;
    CubeFaceMapper& operator=(const CubeFaceMapper&) = delete;

    uint32_t Face() const override { return m_face; }
    void Row(int face, uint32_t row, uint8_t* out) const override;

private:
    struct Plan;
    // The full sphere's column (us) and the picture's row (vs) each pixel
    // of the row takes its sample at.
    void Coordinates(int face, uint32_t row, float* us, float* vs) const;
    PixelView m_picture;
    EquirectLayout m_layout;
    uint32_t m_face;
    std::unique_ptr<Plan> m_plans[6];
};

// Fills strip (6 * face x face BGRA pixels, rows packed) from the picture
// (BGRA, rows packed), on threads threads. The picture's rows near the poles
// are averaged in place first. rowsDone counts the strip rows finished, for
// a progress display.
void CubeFromEquirect(uint8_t* picture, uint32_t width, uint32_t height, const EquirectLayout& layout,
                      uint32_t face, uint8_t* strip, unsigned threads, std::atomic<uint32_t>* rowsDone);

}  // namespace orv::panorama
