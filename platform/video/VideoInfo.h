// What a video file says about itself before a frame is decoded: its
// picture's size, length and rate, and the spherical metadata its container
// carries, as the container states it (FFmpeg's reading of MP4's sv3d and
// st3d boxes, the older XML in a uuid box, Matroska's projection elements).
// What that metadata means for the viewer is the panorama core's business
// (panorama/video/VideoPlacement).
#pragma once

#include <cstdint>
#include <string>

namespace orv::video {

enum class SphericalProjection {
    None,      // no spherical metadata
    Equirect,  // equirectangular, whole or cut to its bounds
    Cube,      // a cube map (video sites' equi-angular layout)
    Other,     // a projection the program does not draw (a mesh, ...)
};

enum class StereoLayout {
    Mono,       // one picture, or no stereo metadata
    TopBottom,  // the left eye above the right
    LeftRight,  // the left eye left of the right
    Other,      // a layout the program does not know
};

struct SphericalFacts {
    SphericalProjection projection = SphericalProjection::None;
    // The pose, degrees: yaw counter-clockwise about the up axis, then pitch
    // counter-clockwise about the right axis so turned, then roll clockwise
    // about the forward axis so turned.
    double yaw = 0, pitch = 0, roll = 0;
    // An equirectangular picture's bounds: the shares of the full sphere cut
    // away at each edge, as 0.32 fixed-point fractions.
    uint32_t boundLeft = 0, boundTop = 0, boundRight = 0, boundBottom = 0;
    // A cube map's padding: pixels at each face's edges that are not the face.
    uint32_t cubePadding = 0;
    StereoLayout stereo = StereoLayout::Mono;
    bool eyesSwapped = false;  // the right eye comes first (above, or left)
};

struct VideoInfo {
    uint32_t width = 0, height = 0;  // the decoded picture's size in pixels
    double seconds = 0;              // the length; 0 when the container does not say
    double framesPerSecond = 0;      // 0 when the container does not say
    std::string codec;               // FFmpeg's short name of the video codec
    bool hasAudio = false;
    // The file's video tracks (pictures attached as cover art not counted),
    // and which of them these pictures are.
    unsigned videoTracks = 1;
    unsigned track = 0;
    SphericalFacts spherical;
};

}  // namespace orv::video
