// The older spherical metadata of MP4 and MOV files: an XML document in a
// uuid box of the video track (ffcc8263-f855-4a93-8814-587a02521fdd). FFmpeg
// reads its projection and stereo mode, but not its cropped area, which
// this reads: the document found by a walk over the file's boxes that
// checks each box's size against the box around it before reading on, and
// skips what it does not enter (the media data) without reading it; its
// fields read as a photo sphere's, in their own namespace.
#pragma once

#include <optional>
#include <string>

#include "panorama/formats/ByteSource.h"

namespace orv::panorama {

// The XML of the first track that carries it; empty when there is none, the
// file is no MP4 or MOV, or its boxes do not fit inside each other.
std::string FindSphericalV1Xml(ByteSource& file);

// The part of the full sphere a cropped picture covers, in the full
// sphere's pixels as the document counts them.
struct SphericalV1Crop {
    double fullWidth = 0, fullHeight = 0;
    double left = 0, top = 0, width = 0, height = 0;
};

// The crop the document gives: none when it names none of its fields; a
// crop with a width of 0 when it names some but not all, or numbers that
// do not lie on the sphere (for PlaceVideo to refuse).
std::optional<SphericalV1Crop> ReadSphericalV1Crop(const std::string& xml);

// The same for the file at path (none when it cannot be read), and for one
// opened already.
std::optional<SphericalV1Crop> SphericalV1CropOfFile(const std::string& path);
std::optional<SphericalV1Crop> SphericalV1CropOf(ByteSource& file);

}  // namespace orv::panorama
