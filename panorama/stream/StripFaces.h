// A strip image streamed to its faces' textures instead of decoded whole:
// rows decode in bands on worker threads, each band is cut into its six
// faces' rows with their mip rows, and waits in a bounded queue for the GL
// thread to upload it. The decoded strip is never held whole, and the file
// is read as decoding goes.
//
// A JPEG whose restart markers fall at every row of MCUs (orvalen-pack's)
// decodes in parallel runs on every core (JpegRestartRuns); any other
// decodes on one core while another builds the mip rows. A long load may
// bring a first look at the panorama first: the strip decoded at an eighth
// of its size, as the faces' fourth level, while the full size decodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panorama/camera/LensNudge.h"
#include "panorama/stream/StreamedFaces.h"
#include "platform/image/Image.h"
#include "platform/image/RowDecoder.h"
#include "platform/process/MachineLimits.h"

namespace orv::panorama {

// What a streamed load may do, decided by the caller from the preferences
// and the machine's limits (see MachineLimits, whose defaults these are).
struct StreamSettings {
    bool mipmaps = true;
    uint64_t memoryBudget = orv::process::MachineLimits{}.memoryBudget;  // bytes the textures may take
    // A strip of more pixels than this (after any reduction) is a long load,
    // shown before it is complete: its decode takes longer than about 0.3 s.
    uint64_t firstLookPixels = uint64_t(128) << 20;
    unsigned threads = orv::process::MachineLimits{}.threads;  // that decode and make faces
    // What the user has set for cameras that stitch badly, for a camera's
    // picture (none: nothing).
    std::shared_ptr<const LensNudges> lensNudges;
};

// Reads the strip's header and decides. Streams it when the format decodes
// by rows (JPEG, non-interlaced PNG), unless its faces are no power of two
// with mipmaps and could be decoded whole within the image budget: such
// faces go up as they always have (gluBuild2DMipmaps), from a whole image.
// Null then, with *reason empty; null with *reason set when the strip
// cannot be read at all.
std::unique_ptr<StreamedFaces> StreamStrip(const orv::image::EncodedSource& source, const StreamSettings& settings,
                                           std::string* reason);

// The denominator (1, 2, 4 or 8) at which six faces of side pixels fit
// budget bytes of textures; 8 when none does.
uint32_t ScaleForBudget(uint32_t side, bool mipmaps, uint64_t budget);

}  // namespace orv::panorama
