// Whether a file is one the viewer opens as a panorama, from its headers:
// for a caller that steps through a folder and passes over the other files
// without decoding them.
#pragma once

#include <string>

namespace orv::panorama {

// A strip whose image header names a format the decoders read; a container
// whose strip is there with such a header; a photo with such a header that
// is an equirectangular panorama by its photo-sphere XMP and its shape, as
// the photo loader judges it, read from a decode reduced to its first row;
// a video whose pictures the decoder reads and that show a sphere (its
// container's headers, and the codec's).
// False for any other file, a missing one and one that cannot be read.
bool OpensAsPanorama(const std::string& path);

}  // namespace orv::panorama
