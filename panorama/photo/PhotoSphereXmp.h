// The photo-sphere fields of an XMP packet (the GPano namespace that phones,
// 360° cameras and stitching programs write), as the packet states them.
// What they mean for the picture is PhotoSphere's business; this only reads
// them, each in either of XMP's two forms: an attribute of rdf:Description
// (GPano:ProjectionType="equirectangular") or an element of its own
// (<GPano:ProjectionType>equirectangular</GPano:ProjectionType>).
//
// The packet comes from the file, so it is treated as hostile: one larger
// than kMaxXmpBytes, nested deeper than kMaxXmpDepth, declaring a document
// type or entities, or not well-formed, gives no fields at all. A number
// that does not parse gives no value for its field alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::panorama {

constexpr size_t kMaxXmpBytes = size_t{1} << 20;

// The namespace of photo spheres' fields, and that of 360° videos' older
// metadata, which names the same fields the same way.
constexpr std::string_view kPhotoSphereNamespace = "http://ns.google.com/photos/1.0/panorama/";
constexpr std::string_view kSphericalVideoNamespace = "http://ns.google.com/videos/1.0/spherical/";
constexpr int kMaxXmpDepth = 64;

struct PhotoSphereXmp {
    std::optional<std::string> projectionType;
    std::optional<double> fullPanoWidthPixels;
    std::optional<double> fullPanoHeightPixels;
    std::optional<double> croppedAreaImageWidthPixels;
    std::optional<double> croppedAreaImageHeightPixels;
    std::optional<double> croppedAreaLeftPixels;
    std::optional<double> croppedAreaTopPixels;
    std::optional<double> poseHeadingDegrees;
    std::optional<double> posePitchDegrees;
    std::optional<double> poseRollDegrees;
    std::optional<double> initialViewHeadingDegrees;
    std::optional<double> initialViewPitchDegrees;
    std::optional<double> initialHorizontalFovDegrees;
};

// Reads the fields from an XMP packet, in the namespace given. Trailing NUL
// bytes (padding some writers leave) are ignored.
// The packet that makes a picture of width x height pixels (twice as wide as
// high) a whole, level equirectangular sphere for the programs and sites
// that read photo-sphere XMP, its view opening headingDegrees right of its
// centre (0 to 360) and, where given, pitchDegrees up.
std::string PhotoSphereXmpPacket(uint32_t width, uint32_t height, double headingDegrees,
                                 std::optional<double> pitchDegrees = std::nullopt);

PhotoSphereXmp ReadPhotoSphereXmp(std::string_view packet, std::string_view space = kPhotoSphereNamespace);

}  // namespace orv::panorama
