// The memory of a decoded image's pixels, of a file read whole to be
// decoded, and of every other large buffer the program owns (mip chains,
// bands of rows, a container's strip). Buffers of more than a few hundred
// kilobytes come straight from mmap, their pages made at once, the largest
// on transparent huge pages: a strip of 100 MB would otherwise take tens of
// thousands of page faults while the decoder fills it. The bytes are not
// initialised; the decoder (or the read) writes every one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::memory {

class PixelBuffer {
public:
    PixelBuffer() = default;
    ~PixelBuffer() { Reset(); }
    PixelBuffer(PixelBuffer&& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity), m_mapped(other.m_mapped) {
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
    }
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // False when the memory cannot be had.
    bool Allocate(size_t size);
    void Reset();
    // Keeps only the first size bytes (for a read that came short); the
    // memory stays until Reset.
    void Truncate(size_t size) { m_size = size < m_size ? size : m_size; }

    // Fills the buffer from the file fd from offset on, a piece at a time
    // (a read gives at most about 2 GB), and keeps what came: less when the
    // file ends sooner, for instance because it shrank meanwhile. False,
    // with errno set, when the file cannot be read.
    bool ReadFrom(int fd, uint64_t offset);

    uint8_t* get() const { return m_data; }
    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_capacity; }  // what was allocated
    explicit operator bool() const { return m_data != nullptr; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;  // what was allocated, for giving it back
    bool m_mapped = false;
};

}  // namespace orv::memory
