/*
 * Sizes the memory a panorama's textures may use and estimates what six cube faces would take.
 */
#include "MemoryBudget.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace orv::document {

uint64_t MemoryBudgetBytes() {
    if (const char* given = std::getenv("ORVALEN_MEMORY_BUDGET_MB"); given && *given) {
        char* end = nullptr;
        const unsigned long long mb = std::strtoull(given, &end, 10);
        // The override counts megabytes: the whole string must be a positive decimal number, else
        // the physical-memory figure is used.
        if (end && *end == '\0' && mb > 0) return uint64_t(mb) << 20;
    }
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return uint64_t(2) << 30;  // a machine that will not say
    // Dividing by 10 before multiplying by 6 keeps the product from overflowing on very large
    // memory.
    return uint64_t(pages) * uint64_t(pageSize) / 10 * 6;
}

uint64_t FaceTextureBytes(uint64_t side, bool mipmaps) {
    const uint64_t level0 = 6 * side * side * 4;
    // Mip levels add about a third: side 1024 gives 24 MiB for level 0 and 32 MiB with mipmaps.
    return mipmaps ? level0 + level0 / 3 : level0;
}

}  // namespace orv::document
