// What a 360° photo's metadata means for the viewer: whether the picture is
// an equirectangular panorama at all, where it lies on the sphere, and where
// the view opens on it. Each field of the photo-sphere XMP that is missing,
// does not parse, is out of range or contradicts the others falls back on
// its own to a full, level sphere whose centre is the opening view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "panorama/geometry/OpeningView.h"
#include "panorama/photo/CubeFromEquirect.h"
#include "panorama/photo/PhotoSphereXmp.h"

namespace orv::image {
class Image;
}  // namespace orv::image

namespace orv::panorama {

struct PhotoSphere {
    bool panorama = false;
    std::string whyNot;  // when it is not a panorama, in English
    bool projectionStated = false;  // its metadata names a projection
    EquirectLayout layout;
    OpeningView opening;
};

// From the XMP fields (none: no packet) and the picture's size in pixels. A
// picture is a panorama when its ProjectionType is "equirectangular", or
// when it names no projection and is twice as wide as high, give or take a
// pixel.
PhotoSphere ResolvePhotoSphere(const PhotoSphereXmp& xmp, uint32_t width, uint32_t height);

// The same for a decoded picture, from its XMP item.
PhotoSphere ReadPhotoSphere(orv::image::Image& picture);

}  // namespace orv::panorama
