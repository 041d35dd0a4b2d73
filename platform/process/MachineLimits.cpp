#include "MachineLimits.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace orv::process {
namespace {

// The variable's value when it is a whole decimal number, digits only (no
// sign, which strtoull would take and wrap around), or 0.
unsigned long long Given(const char* variable) {
    const char* given = std::getenv(variable);
    if (!given || *given < '0' || *given > '9') return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(given, &end, 10);
    return errno == 0 && end && *end == '\0' ? value : 0;
}

// About 60% of the physical memory, so that the program, the desktop and the
// driver's own copies keep room.
uint64_t MachineMemoryBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return uint64_t(2) << 30;  // a machine that will not say
    return uint64_t(pages) * uint64_t(pageSize) / 10 * 6;
}

}  // namespace

MachineLimits ReadMachineLimits() {
    MachineLimits limits;
    const unsigned long long budgetMb = Given("ORVALEN_MEMORY_BUDGET_MB");
    // Beyond what a 64-bit count of bytes holds, the number is no budget.
    limits.memoryBudget = budgetMb > 0 && budgetMb < (1ull << 44) ? uint64_t(budgetMb) << 20 : MachineMemoryBudget();
    if (const unsigned long long side = Given("ORVALEN_MAX_TEXTURE_SIDE"); side >= 64) {
        limits.maxTextureSide = uint32_t(std::min<unsigned long long>(side, UINT32_MAX));
    }
    limits.threads = std::max(1u, std::thread::hardware_concurrency());
    return limits;
}

}  // namespace orv::process
