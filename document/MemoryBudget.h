// How much memory a panorama's textures may take: about 60% of the
// machine's physical memory, so that the program, the desktop and the
// driver's own copies keep room. ORVALEN_MEMORY_BUDGET_MB replaces it (for
// tests, and for a user who knows better).
#pragma once

#include <cstdint>

namespace orv::document {

uint64_t MemoryBudgetBytes();

// The bytes of six faces' textures of side pixels, with their mip levels
// when mipmaps is set.
uint64_t FaceTextureBytes(uint64_t side, bool mipmaps);

}  // namespace orv::document
