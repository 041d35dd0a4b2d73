/*
 * The byte cost of six RGBA cube-face textures.
 */
#include "panorama/stream/MemoryBudget.h"

namespace orv::panorama {

uint64_t FaceTextureBytes(uint64_t side, bool mipmaps) {
    const uint64_t level0 = 6 * side * side * 4;
    // Mip levels add a third, so side 1024 gives 25,165,824 bytes, or 33,554,432 with mipmaps.
    return mipmaps ? level0 + level0 / 3 : level0;
}

}  // namespace orv::panorama
