/*
 * Writes one line to standard error for each phase traced; whether ORVALEN_TRACE is set is read
 * once, at the first call, and kept.
 */
#include "StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace orv::process {

void TracePhase(const char* phase) {
    static const bool enabled = std::getenv("ORVALEN_TRACE") != nullptr;
    if (!enabled) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "orvalen-trace %.3f %s\n", now.tv_sec * 1000.0 + now.tv_nsec / 1e6, phase);
}

}  // namespace orv::process
