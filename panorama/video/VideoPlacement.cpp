/*
 * PlaceVideo turns a container's spherical facts and the picture's size into a VideoPlacement: it
 * cuts one eye's rectangle out of a stereo picture, checks and copies the pose, then sets up the
 * eye's equirectangular shares or cube padding by projection. Any check that fails returns early
 * through Refused, so ok becomes true only at the end. WorldToPicture rebuilds the pose from its
 * three angles and transposes it.
 */
#include "panorama/video/VideoPlacement.h"

#include <cmath>
#include <string>

namespace orv::panorama {

using orv::video::SphericalFacts;
using orv::video::SphericalProjection;
using orv::video::StereoLayout;

namespace {

// Projection bounds are 0.32 fixed-point fractions of the sphere, so dividing by 2^32 gives a
// share: a boundLeft of 1073741824 is 0.25.
constexpr double kFixedOne = 4294967296.0;  // 1 in 0.32 fixed point

// Leaves ok false and every other field at its default, so a refusal carries only its reason.
VideoPlacement Refused(std::string why) {
    VideoPlacement p;
    p.whyNot = std::move(why);
    return p;
}

std::string Size(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// A rotation by degrees about a unit axis, row by row.
void About(const double (&axis)[3], double degrees, double (&r)[9]) {
    // Rodrigues' formula with t = 1 - cos. For 90 degrees about up (c = 0, s = 1), the rows are
    // (0,0,1), (0,1,0), (-1,0,0), which takes right (1,0,0) to forward (0,0,-1).
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    const double m[9] = {c + x * x * t,     x * y * t - z * s, x * z * t + y * s,
                         y * x * t + z * s, c + y * y * t,     y * z * t - x * s,
                         z * x * t - y * s, z * y * t + x * s, c + z * z * t};
    for (int i = 0; i < 9; ++i) r[i] = m[i];
}

// out is a times b, each entry being row i of a against column j of b; out is written while a and
// b are still read, so it must be a separate array.
void Times(const double (&a)[9], const double (&b)[9], double (&out)[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
}

}  // namespace

VideoPlacement PlaceVideo(const SphericalFacts& facts, uint32_t width, uint32_t height,
                          const std::optional<SphericalV1Crop>& older) {
    // Checked before the stereo split, which would otherwise halve a zero size.
    if (width == 0 || height == 0) return Refused("the video has no picture");
    VideoPlacement p;
    p.eyeWidth = width;
    p.eyeHeight = height;
    switch (facts.stereo) {
    case StereoLayout::Mono:
        break;
    case StereoLayout::TopBottom:
        // An odd height would give the two eyes different heights.
        if (height % 2) return Refused("its stereo picture of " + Size(width, height) + " does not split into two eyes");
        p.eyeHeight = height / 2;
        // Swapped eyes put the left eye in the second half, starting eyeHeight rows down.
        p.eyeY = facts.eyesSwapped ? p.eyeHeight : 0;  // the left eye
        break;
    case StereoLayout::LeftRight:
        if (width % 2) return Refused("its stereo picture of " + Size(width, height) + " does not split into two eyes");
        p.eyeWidth = width / 2;
        p.eyeX = facts.eyesSwapped ? p.eyeWidth : 0;
        break;
    case StereoLayout::Other:
        return Refused("its stereo layout is not one the program can show");
    }

    p.yaw = facts.yaw;
    p.pitch = facts.pitch;
    p.roll = facts.roll;
    // Rejects NaN and infinite angles, which would spread through every matrix built from them.
    if (!std::isfinite(p.yaw) || !std::isfinite(p.pitch) || !std::isfinite(p.roll))
        return Refused("its pose is not a number");
    switch (facts.projection) {
    case SphericalProjection::None: {
        // As for photos: twice as wide as high, give or take a pixel.
        const double excess = double(p.eyeWidth) - 2.0 * double(p.eyeHeight);
        if (std::fabs(excess) > 1.0)
            return Refused("a video of " + Size(p.eyeWidth, p.eyeHeight) +
                           " without spherical metadata is not twice as wide as high");
        break;
    }
    case SphericalProjection::Equirect: {
        // Summed as doubles, so the comparison with kFixedOne sees the full total.
        const double cutX = double(facts.boundLeft) + double(facts.boundRight);
        const double cutY = double(facts.boundTop) + double(facts.boundBottom);
        if (cutX >= kFixedOne || cutY >= kFixedOne)
            return Refused("its projection bounds cut away the whole sphere");
        p.left = facts.boundLeft / kFixedOne;
        p.top = facts.boundTop / kFixedOne;
        p.width = 1 - cutX / kFixedOne;
        p.height = 1 - cutY / kFixedOne;
        // The older crop counts only when the container cut nothing on either axis.
        if (older && cutX == 0 && cutY == 0) {
            // A width of 0 or less is how ReadSphericalV1Crop marks a partial crop or one off the
            // sphere.
            if (older->width <= 0)
                return Refused("the cropped area its older spherical metadata gives does not lie on the sphere");
            p.left = older->left / older->fullWidth;
            p.top = older->top / older->fullHeight;
            p.width = older->width / older->fullWidth;
            p.height = older->height / older->fullHeight;
        }
        break;
    }
    case SphericalProjection::Cube:
        p.mapping = VideoMapping::EquiAngularCube;
        // Three faces across and two down, each with its padding at all
        // four edges and something left between.
        if (p.eyeWidth < 3 || p.eyeHeight < 2 || 2.0 * facts.cubePadding >= p.eyeWidth / 3.0 ||
            2.0 * facts.cubePadding >= p.eyeHeight / 2.0)
            return Refused("its cube map of " + Size(p.eyeWidth, p.eyeHeight) + " cannot hold faces padded by " +
                           std::to_string(facts.cubePadding) + " pixels");
        p.padding = facts.cubePadding;
        break;
    case SphericalProjection::Other:
        return Refused("its spherical projection is not one the program can show");
    }
    p.ok = true;
    return p;
}

void WorldToPicture(const VideoPlacement& placement, double (&m)[9]) {
    // The pose takes the picture's directions to the world's: yaw about up,
    // pitch about right, roll clockwise about forward (counter-clockwise
    // about +z, which points backward), each about the axes the ones before
    // turned. Its inverse is its transpose.
    const double up[3] = {0, 1, 0}, right[3] = {1, 0, 0}, back[3] = {0, 0, 1};
    double yaw[9], pitch[9], roll[9], yp[9], pose[9];
    About(up, placement.yaw, yaw);
    About(right, placement.pitch, pitch);
    About(back, placement.roll, roll);
    // pose = yaw · pitch · roll, so roll acts on a picture direction first; this order makes each
    // angle turn about axes the earlier ones already turned.
    Times(yaw, pitch, yp);
    Times(yp, roll, pose);
    // A rotation is orthonormal, so writing the transpose gives the inverse, taking world
    // directions back to the picture's.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 3 + j] = pose[j * 3 + i];
}

}  // namespace orv::panorama
