// A strip image encoded with its overlay in its metadata, where the viewer's
// strip loader reads it: the overlay's encoded file as the colour-profile
// item (34675) and its placement as the image description (270). A JPEG
// carries them as ICC_PROFILE APP2 chunks and an Exif APP1 block, a PNG as
// an iCCP chunk and a tEXt "Description" chunk. The libraries write both;
// where one would check that a profile is a colour profile (libpng), the
// chunk goes through its raw chunk call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panorama/pixels/PixelView.h"
#include "platform/memory/PixelBuffer.h"
#include "platform/result/Result.h"

namespace orv::pack {

using orv::panorama::PixelView;

struct StripOverlay {
    std::vector<uint8_t> image;  // an encoded image file; empty: no overlay
    std::string description;     // "X;Y;SIZE;ANCHOR;OPACITY"
};

// Each fails when the overlay cannot be carried or the library failed; out
// then holds nothing useful. overlay may be null.
Result EncodeJpegStrip(const PixelView& strip, int quality, const StripOverlay* overlay, std::vector<uint8_t>* out);
// threads: how many deflate a PNG's bands at once.
Result EncodePngStrip(const PixelView& strip, const StripOverlay* overlay, std::vector<uint8_t>* out,
                      unsigned threads = 1);

// A JPEG strip with its overlay replaced (or removed, overlay null): the DCT
// coefficients are copied as they are, so the pictures are not encoded
// again and lose nothing; the old overlay's markers are left behind.
Result ReplaceJpegOverlay(const orv::memory::PixelBuffer& jpeg, const StripOverlay* overlay, std::vector<uint8_t>* out);

// The most overlay bytes a JPEG can carry: 255 APP2 chunks of 65519 bytes.
constexpr size_t kMaxJpegOverlayBytes = size_t{255} * 65519;

// The Exif block (from "Exif\0\0" on) holding one item: the description.
// Empty when libexif could not make it.
std::vector<uint8_t> ExifWithDescription(const std::string& description);

}  // namespace orv::pack
