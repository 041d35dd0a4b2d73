#include "platform/memory/PixelBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include <new>

namespace orv::memory {
namespace {

constexpr size_t kMapThreshold = size_t{256} << 10;
constexpr size_t kHugePageThreshold = size_t{4} << 20;
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it and fault page by page
#endif

}  // namespace

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        Reset();
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        m_mapped = other.m_mapped;
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
    }
    return *this;
}

bool PixelBuffer::Allocate(size_t size) {
    Reset();
    if (size >= kMapThreshold) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        if (size >= kHugePageThreshold) madvise(p, size, MADV_HUGEPAGE);  // a hint; works without
        // Every byte is about to be written: the pages are made in one call
        // rather than one fault each, which on a virtual machine costs as
        // much as decoding a preview's rows.
        madvise(p, size, MADV_POPULATE_WRITE);
        m_data = static_cast<uint8_t*>(p);
        m_mapped = true;
    } else {
        m_data = new (std::nothrow) uint8_t[size ? size : 1];
        if (!m_data) return false;
        m_mapped = false;
    }
    m_size = m_capacity = size;
    return true;
}

bool PixelBuffer::ReadFrom(int fd, uint64_t offset) {
    size_t got = 0;
    while (got < m_size) {
        const ssize_t n = pread(fd, m_data + got, m_size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += size_t(n);
    }
    Truncate(got);
    return true;
}

void PixelBuffer::Reset() {
    if (!m_data) return;
    if (m_mapped) munmap(m_data, m_capacity);
    else delete[] m_data;
    m_data = nullptr;
    m_size = m_capacity = 0;
}

}  // namespace orv::memory
