/*
 * Reads a photo's photo-sphere XMP item, if it has one, and turns its fields and the picture's
 * size into a PhotoSphere. First it decides whether the picture is an equirectangular panorama at
 * all, giving a reason in English when it is not. Then it rescales the crop from the metadata's
 * pixels to the picture's, and sets the pitch, the roll and the opening view. Each number is
 * range-checked on its own and falls back alone.
 */
#include "panorama/photo/PhotoSphere.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/image/Image.h"

namespace orv::panorama {
namespace {

// Pixel counts beyond this are garbage, whatever they parse as.
constexpr double kMaxPixels = 1u << 30;

// Keeps a pixel count between atLeast and 2^30 inclusive; anything else, or no value, becomes
// empty so the caller's fallback applies.
std::optional<double> Pixels(const std::optional<double>& value, double atLeast) {
    if (value && *value >= atLeast && *value <= kMaxPixels) return value;
    return std::nullopt;
}

std::optional<double> InRange(const std::optional<double>& value, double low, double high) {
    if (value && *value >= low && *value <= high) return value;
    return std::nullopt;
}

// Degrees brought into (-180, 180].
double Wrapped(double degrees) {
    // fmod keeps the sign of its argument, so one correction either way is enough: 540 gives 180
    // and stays, while -270 gives -270 and becomes 90.
    double d = std::fmod(degrees, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

bool IsEquirectangular(std::string_view type) {
    if (type.size() != 15) return false;
    // Compares the lowered text against the lowercase literal, so any capitalization of
    // equirectangular matches.
    return std::equal(type.begin(), type.end(), "equirectangular",
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

PhotoSphere ResolvePhotoSphere(const PhotoSphereXmp& xmp, uint32_t width, uint32_t height) {
    PhotoSphere sphere;
    if (width == 0 || height == 0) {
        sphere.whyNot = "the picture has no pixels";
        return sphere;
    }
    sphere.projectionStated = xmp.projectionType.has_value();
    if (xmp.projectionType) {
        if (!IsEquirectangular(*xmp.projectionType)) {
            sphere.whyNot = "its projection is " + (xmp.projectionType->empty() ? "not given" : *xmp.projectionType) +
                            ", not equirectangular";
            return sphere;
        }
    } else if (std::llabs(int64_t(width) - 2 * int64_t(height)) > 1) {
        sphere.whyNot = "it is " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels, not twice as wide as high, and its metadata names no projection";
        return sphere;
    }
    sphere.panorama = true;

    // The crop in the metadata's pixels, which may differ from the picture's
    // (a picture scaled after its metadata was written).
    const double croppedWidth = Pixels(xmp.croppedAreaImageWidthPixels, 1).value_or(width);
    const double croppedHeight = Pixels(xmp.croppedAreaImageHeightPixels, 1).value_or(height);
    const std::optional<double> givenFullWidth = Pixels(xmp.fullPanoWidthPixels, croppedWidth);
    const double fullWidth = givenFullWidth.value_or(croppedWidth);
    // With a full width given but no full height, a full sphere's height is assumed, though never
    // less than the crop: a full width of 4000 over a crop 1000 high gives 2000.
    const double fullHeight = Pixels(xmp.fullPanoHeightPixels, croppedHeight)
                                  .value_or(givenFullWidth ? std::max(croppedHeight, fullWidth / 2) : croppedHeight);
    // Longitude wraps around, so any left edge on the sphere will do; the
    // picture must lie between the poles.
    const double left = InRange(xmp.croppedAreaLeftPixels, 0, fullWidth)
                            .value_or((fullWidth - croppedWidth) / 2);
    // A crop with no valid top is centred vertically: 1000 rows of a 2000-row sphere start at row
    // 500.
    const double top = InRange(xmp.croppedAreaTopPixels, 0, fullHeight - croppedHeight)
                           .value_or((fullHeight - croppedHeight) / 2);
    // Metadata pixels are scaled to the picture's. If that crop is stored as a picture half its
    // stated size, both factors are 0.5, so the sphere becomes 1000 high and the top 250.
    const double toPictureX = width / croppedWidth, toPictureY = height / croppedHeight;
    sphere.layout.fullWidth = fullWidth * toPictureX;
    sphere.layout.fullHeight = fullHeight * toPictureY;
    // left may equal fullWidth, which wraps to 0.
    sphere.layout.left = std::fmod(left, fullWidth) * toPictureX;
    sphere.layout.top = top * toPictureY;
    sphere.layout.pitch = InRange(xmp.posePitchDegrees, -90, 90).value_or(0);
    sphere.layout.roll = InRange(xmp.poseRollDegrees, -180, 180).value_or(0);

    const double heading = InRange(xmp.initialViewHeadingDegrees, -360, 360).value_or(0);
    const double poseHeading = InRange(xmp.poseHeadingDegrees, -360, 360).value_or(0);
    // The opening yaw is measured from the pose's heading and wrapped into (-180, 180].
    sphere.opening.yaw = Wrapped(heading - poseHeading);
    sphere.opening.pitchUp = InRange(xmp.initialViewPitchDegrees, -90, 90);
    sphere.opening.horizontalFov = xmp.initialHorizontalFovDegrees && *xmp.initialHorizontalFovDegrees > 0 &&
                                           *xmp.initialHorizontalFovDegrees < 360
                                       ? xmp.initialHorizontalFovDegrees
                                       : std::nullopt;
    return sphere;
}

PhotoSphere ReadPhotoSphere(orv::image::Image& picture) {
    PhotoSphereXmp xmp;
    // Only an item that is there is asked for: asking for a missing one
    // would record a failure in the picture.
    const std::vector<uint32_t> ids = picture.PropertyIds();
    if (std::find(ids.begin(), ids.end(), orv::image::kTagXmp) != ids.end()) {
        const orv::image::PropertyItem* item = picture.Property(orv::image::kTagXmp);
        xmp = ReadPhotoSphereXmp(
            std::string_view(reinterpret_cast<const char*>(item->value.data()), item->value.size()));
    }
    return ResolvePhotoSphere(xmp, picture.Width(), picture.Height());
}

}  // namespace orv::panorama
