// What a 360° photo's metadata means for the viewer: whether the picture is
// an equirectangular panorama at all, where it lies on the sphere, and where
// the view opens on it. Each field of the photo-sphere XMP that is missing,
// does not parse, is out of range or contradicts the others falls back on
// its own to a full, level sphere whose centre is the opening view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/CubeFromEquirect.h"
#include "document/PhotoSphereXmp.h"

namespace orv::image {
class Image;
}  // namespace orv::image

namespace orv::document {

// Where the view opens on a panorama, and where Home returns to. Yaw in
// degrees to the right of the full sphere's centre; pitch in degrees above
// the horizon (none: the pitch the user left stays, as for every panorama
// file); the horizontal field of view in degrees (none: the usual opening
// half-angle of 30 degrees, vertically).
struct OpeningView {
    double yaw = 0;
    std::optional<double> pitchUp;
    std::optional<double> horizontalFov;
};

struct PhotoSphere {
    bool panorama = false;
    std::string whyNot;  // when it is not a panorama, in English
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

}  // namespace orv::document
