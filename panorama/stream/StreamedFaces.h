// A panorama's faces on their way to the textures, from worker threads that
// are already running: a strip's rows as they decode, or a photo's faces as
// they are made. The GL thread uploads the bands as they come (PanoramaLoad).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panorama/stream/FaceStream.h"
#include "platform/image/Image.h"

namespace orv::panorama {

class StreamedFaces {
public:
    virtual ~StreamedFaces() = default;
    // The faces' side as they will be uploaded, and which of the six there
    // are (bit f for face f; a strip narrower than six faces lacks some).
    virtual uint32_t FaceSide() const = 0;
    virtual unsigned Faces() const = 0;
    // The denominator the panorama was reduced by to fit the memory budget
    // (1: full size).
    virtual uint32_t ReducedBy() const { return 1; }
    // The bands of a first look (rows of level 3, all of it before any of
    // the full size is shown), or null.
    virtual FaceStream* FirstLook() { return nullptr; }
    // Or the rows of the full size [first, end) that, once in, let the
    // opening view be drawn before the rest: false when there are none.
    virtual bool OpeningRows(uint32_t* first, uint32_t* end) const {
        *first = *end = 0;
        return false;
    }
    virtual FaceStream& Full() = 0;
    // Whether a stream stopped on broken data, and why.
    virtual bool Failed() const = 0;
    virtual std::string Failure() const = 0;
    // A strip's metadata items, for its overlay.
    virtual const std::vector<orv::image::PropertyItem>& Properties() const {
        static const std::vector<orv::image::PropertyItem> none;
        return none;
    }
};

}  // namespace orv::panorama
