// Where a 360° video's pictures lie on the sphere, from what its container
// says (platform/video's SphericalFacts) and the picture's size: the part
// of each picture that is shown (one eye of a stereo pair), how that part
// maps to directions (equirectangular, whole or cut to its bounds, or video
// sites' equi-angular cube map with its padding), and the pose that turns
// it. A video without spherical metadata is taken as a whole
// equirectangular sphere when it is twice as wide as high, as photos are;
// anything else, and metadata that cannot be true, is refused with the
// reason in one line of English.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "panorama/camera/DualFisheye.h"
#include "panorama/video/SphericalV1.h"
#include "platform/video/VideoInfo.h"

namespace orv::panorama {

enum class VideoMapping { Equirect, EquiAngularCube, DualFisheye };

struct VideoPlacement {
    bool ok = false;
    std::string whyNot;  // when not ok

    VideoMapping mapping = VideoMapping::Equirect;
    // The eye shown: its rectangle in the picture, in pixels.
    uint32_t eyeX = 0, eyeY = 0, eyeWidth = 0, eyeHeight = 0;
    // Equirectangular: the shares of the full sphere the eye's picture
    // starts at (from the left edge at 180 degrees behind, from the top
    // edge straight up) and spans.
    double left = 0, top = 0, width = 1, height = 1;
    // Cube map: pixels at each face's edges that are not the face.
    uint32_t padding = 0;
    // Two fisheye lenses: the one ahead, the one behind, in the picture's
    // pixels (CameraStitch).
    std::array<FisheyeLens, 2> lenses{};
    // The pose, degrees (see SphericalFacts).
    double yaw = 0, pitch = 0, roll = 0;
};

// older: the cropped area of the older metadata, which FFmpeg does not
// read; it counts where the container's own facts give no bounds.
VideoPlacement PlaceVideo(const orv::video::SphericalFacts& facts, uint32_t width, uint32_t height,
                          const std::optional<SphericalV1Crop>& older = std::nullopt);

// The matrix, row by row, that takes a direction in the world (x right,
// y up, z backward) to the direction in the video's own picture that shows
// it: the pose undone.
void WorldToPicture(const VideoPlacement& placement, double (&m)[9]);

}  // namespace orv::panorama
