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

// Every allocation of a megabyte or more gets memory of its own from the
// system, given back when it is freed. glibc would otherwise raise that
// threshold to the largest block freed so far and serve the next ones from
// its heap, which keeps the memory of a load that was dropped: a texture or
// a band of rows is freed and allocated again with every panorama opened.
void ReturnLargeBlocksWhenFreed();

}  // namespace orv::process
