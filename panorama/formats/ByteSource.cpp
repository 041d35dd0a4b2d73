/*
 * Implements the byte sources. The file source reads with pread at its own position, so the
 * descriptor's offset is never moved, and the memory source copies out of a range. Both clamp at
 * the end instead of failing.
 */
#include "panorama/formats/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orv::panorama {

FileByteSource::~FileByteSource() { Close(); }

bool FileByteSource::Open(const std::string& path) {
    Close();
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return false;
    m_owned = true;
    struct stat st;
    // A directory opens read-only but cannot be read as bytes, so it is refused here.
    if (fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        Close();
        return false;
    }
    m_position = 0;
    return true;
}

void FileByteSource::Borrow(int fd) {
    Close();
    // m_owned stays false (Close cleared it), so Close never closes a borrowed descriptor.
    m_fd = fd;
    m_position = 0;
}

void FileByteSource::Close() {
    if (m_fd >= 0 && m_owned) close(m_fd);
    m_fd = -1;
    m_owned = false;
}

size_t FileByteSource::Read(void* buffer, size_t count) {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = pread(m_fd, out + done, count - done, off_t(m_position + done));
        // An interrupted call is retried; a zero return is the end of the file and ends the loop
        // with a short count.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ReadError();
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    m_position += done;
    return done;
}

uint64_t FileByteSource::Remaining() {
    struct stat st;
    // Asked of the file on each call, so a file that grows or shrinks while it is read is seen at
    // once; past the end this gives 0.
    if (fstat(m_fd, &st) != 0) throw ReadError();
    const auto size = static_cast<uint64_t>(st.st_size);
    return size > m_position ? size - m_position : 0;
}

bool ByteSource::Skip(uint64_t count) {
    uint8_t buffer[4096];
    while (count > 0) {
        const size_t n = Read(buffer, size_t(std::min<uint64_t>(count, sizeof buffer)));
        if (n == 0) return false;
        count -= n;
    }
    return true;
}

bool FileByteSource::Skip(uint64_t count) {
    const uint64_t remaining = Remaining();
    // Moves the position without reading: with 100 bytes remaining, Skip(150) moves 100 and
    // returns false.
    const uint64_t step = count <= remaining ? count : remaining;
    m_position += step;
    return step == count;
}

size_t MemoryByteSource::Read(void* buffer, size_t count) {
    // Never reads past m_size: at the end n is 0 and nothing is copied.
    const size_t n = std::min(count, m_size - m_position);
    if (n) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return n;
}

}  // namespace orv::panorama
