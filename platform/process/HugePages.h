// Large allocations on transparent huge pages. Opening a panorama allocates
// hundreds of megabytes at once (the decoded strip, the textures the GL
// driver keeps), and on 4 KB pages each page costs a fault when first
// touched: measured here, six 8192 faces with their mip levels took 7 to 10 s
// to build on small pages and about 1 s on huge ones. With transparent huge
// pages in madvise mode, the default, glibc puts malloc's large blocks (the
// GL driver's among them) on huge pages only when the glibc.malloc.hugetlb
// tunable is 1, and it reads tunables only when a process starts: the
// program must start again to have them.
#pragma once

#include <string>

namespace orv::process {

class HugePages {
public:
    // Reads what an earlier start of this program left in the environment
    // and puts GLIBC_TUNABLES back as the user had it (or unsets it), so that
    // every program this one starts gets the user's own environment.
    explicit HugePages(char** argv);

    // Whether nothing is left to decide: this process was started again for
    // huge pages, or the user's own GLIBC_TUNABLES names the tunable (with
    // any value, which is then theirs to choose).
    bool Settled() const { return m_restarted || m_userChose; }

    // Starts this program again in this process, with the same arguments and
    // the tunable set, unless Settled(). Returns only when it was settled or
    // the new start failed.
    void Restart();

private:
    char** m_argv;
    bool m_restarted = false;
    bool m_userChose = false;
};

// Every allocation of a megabyte or more gets memory of its own from the
// system, given back when it is freed. glibc would otherwise raise that
// threshold to the largest block freed so far and serve the next ones from
// its heap, which keeps the memory of a load that was dropped: a texture or
// a band of rows is freed and allocated again with every panorama opened.
void ReturnLargeBlocksWhenFreed();

}  // namespace orv::process
