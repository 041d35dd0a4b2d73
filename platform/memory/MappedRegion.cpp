/*
 * Maps a byte range of a file read-only. Map opens the file, clamps the range to the file, rounds
 * the start down to a page, and maps from there. Data then points past that slack, so callers see
 * exactly the range. The file is closed once mapped, and the destructor unmaps the whole mapping.
 */
#include "platform/memory/MappedRegion.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orv::memory {

MappedRegion::~MappedRegion() {
    if (m_mapping) munmap(m_mapping, m_mappingSize);
}

bool MappedRegion::Map(const std::string& path, uint64_t offset, uint64_t length, std::string* message) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        *message = std::string("cannot be opened: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    const uint64_t fileSize = uint64_t(st.st_size);
    // An offset past the end gives size 0, which fails as empty. Length 0 means to the end;
    // otherwise it clamps the size.
    uint64_t size = offset > fileSize ? 0 : fileSize - offset;
    if (length) size = std::min(size, length);
    if (size == 0) {
        close(fd);
        *message = "the file is empty";
        return false;
    }
    // A mapping starts on a page.
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    const uint64_t start = offset / page * page;
    // With a 4096-byte page and offset 10000, the mapping starts at 8192 and is 1808 bytes longer,
    // and Data begins 1808 bytes in.
    m_mappingSize = size_t(size + (offset - start));
    m_mapping = mmap(nullptr, m_mappingSize, PROT_READ, MAP_PRIVATE, fd, off_t(start));
    close(fd);
    if (m_mapping == MAP_FAILED) {
        m_mapping = nullptr;
        *message = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // Read once, front to back.
    madvise(m_mapping, m_mappingSize, MADV_SEQUENTIAL);
    m_data = static_cast<const uint8_t*>(m_mapping) + (offset - start);
    m_size = size_t(size);
    return true;
}

}  // namespace orv::memory
