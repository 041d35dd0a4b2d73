// Large allocations on transparent huge pages. Opening a panorama allocates
// hundreds of megabytes at once (the decoded strip, the textures the GL
// driver keeps), and on 4 KB pages each page costs a fault when first
// touched: measured here, that was two thirds of building the scene. glibc
// puts its large allocations on huge pages when the glibc.malloc.hugetlb
// tunable is 1, which it reads only when a process starts.
#pragma once

namespace orv::process {

// When the tunable is not set yet, sets it and starts this program again in
// this process, with the same arguments; returns only when it was set
// already (by an earlier start, or by the user with any value) or the new
// start failed.
void RestartWithHugePagesForLargeAllocations(char** argv);

}  // namespace orv::process
