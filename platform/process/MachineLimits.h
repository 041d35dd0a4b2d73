// What the machine lets a panorama load use: the memory its textures may
// take, the largest texture side (below the GL's own), and the threads that
// decode and make faces. Each program's main reads them once, from the
// machine and from the variables below, and hands them down; library code
// reads neither.
//   ORVALEN_MEMORY_BUDGET_MB  replaces the memory budget (normally 60% of
//                             the machine's physical memory)
//   ORVALEN_MAX_TEXTURE_SIDE  lowers the largest texture side (64 or more)
#pragma once

#include <cstdint>

namespace orv::process {

struct MachineLimits {
    uint64_t memoryBudget = uint64_t(2) << 30;  // bytes the textures may take
    uint32_t maxTextureSide = 0;                // 0: as large as the GL takes
    unsigned threads = 1;                       // for decoding and making faces
};

MachineLimits ReadMachineLimits();

}  // namespace orv::process
