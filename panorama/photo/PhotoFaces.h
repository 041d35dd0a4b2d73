// A 360° photo on its way to the cube: decoded, its rows near the poles
// averaged for the face size it will get (any thread, no GL), then made into
// faces band by band on every core while the bands go up (PhotoFaceStream).
#pragma once

#include <cstdint>
#include <memory>

#include "panorama/photo/CubeFromEquirect.h"
#include "panorama/stream/FaceStream.h"
#include "panorama/stream/StreamedFaces.h"
#include "platform/memory/PixelBuffer.h"

namespace orv::panorama {

// A photo as the faces are made from it: its pixels (BGRA, rows packed),
// where they lie on the sphere, and the faces' side.
struct PreparedPhoto {
    orv::memory::PixelBuffer pixels;
    uint32_t width = 0, height = 0;
    EquirectLayout layout;
    uint32_t faceSide = 0;
};

// Faces of prepared->faceSide pixels from the photo, made on threads
// threads as the stream is read.
std::unique_ptr<FaceStream> MakePhotoFaceStream(std::unique_ptr<PreparedPhoto> photo, bool mipmaps,
                                                unsigned threads);
// The same, as the faces a load uploads.
std::unique_ptr<StreamedFaces> StreamPhotoFaces(std::unique_ptr<PreparedPhoto> photo, bool mipmaps,
                                                unsigned threads);

}  // namespace orv::panorama
