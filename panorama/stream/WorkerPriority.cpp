#include "panorama/stream/WorkerPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orv::panorama {

void YieldToTheWindow() {
    // On Linux a thread has a nice value of its own, set through its id.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    const int now = getpriority(PRIO_PROCESS, thread);
    setpriority(PRIO_PROCESS, thread, now + 5);
}

}  // namespace orv::panorama
