// A region of a file mapped into memory, its pages read as they are
// touched: for decoders that want the bytes in memory without the file being
// read whole first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::memory {

class MappedRegion {
public:
    MappedRegion() = default;
    ~MappedRegion();
    MappedRegion(const MappedRegion&) = delete;
    MappedRegion& operator=(const MappedRegion&) = delete;

    // False, with the reason in *message, when the file cannot be read.
    bool Map(const std::string& path, uint64_t offset, uint64_t length, std::string* message);
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    void* m_mapping = nullptr;
    size_t m_mappingSize = 0;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace orv::memory
