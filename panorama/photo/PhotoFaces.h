// A 360° photo on its way to the cube: decoded, its rows near the poles
// averaged for the face size it will get (any thread, no GL), then made into
// faces band by band on every core while the bands go up (PhotoFaceStream).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "panorama/camera/DualFisheye.h"
#include "panorama/photo/CubeFromEquirect.h"
#include "panorama/stream/FaceStream.h"
#include "panorama/stream/StreamedFaces.h"
#include "platform/memory/PixelBuffer.h"

namespace orv::panorama {

// A photo as the faces are made from it: its pixels (BGRA, rows packed),
// where they lie on the sphere (an equirectangular picture's layout, or a
// dual-lens camera's two lenses), and the faces' side.
struct PreparedPhoto {
    orv::memory::PixelBuffer pixels;
    uint32_t width = 0, height = 0;
    EquirectLayout layout;
    std::optional<std::array<FisheyeLens, 2>> lenses;  // set: two fisheye pictures, layout unused
    uint32_t faceSide = 0;

    // What makes the faces' rows from the pixels, which it reads in place.
    std::unique_ptr<FaceRowSource> Mapper() const;
};

// Fills strip (6 * face x face BGRA pixels, rows packed) from rows, on
// threads threads; rowsDone counts the strip rows finished.
void CubeFromRows(const FaceRowSource& rows, uint8_t* strip, unsigned threads, std::atomic<uint32_t>* rowsDone);

// Faces of prepared->faceSide pixels from the photo, made on threads
// threads as the stream is read.
std::unique_ptr<FaceStream> MakePhotoFaceStream(std::unique_ptr<PreparedPhoto> photo, bool mipmaps,
                                                unsigned threads);
// The same, as the faces a load uploads.
std::unique_ptr<StreamedFaces> StreamPhotoFaces(std::unique_ptr<PreparedPhoto> photo, bool mipmaps,
                                                unsigned threads);

}  // namespace orv::panorama
