// Writing a file so that it is either whole or not there: the bytes go to a
// temporary file in the target's folder (the same file system, so that the
// rename cannot copy), which is synced and renamed over the target. A failed
// write leaves the target as it was and no temporary file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::pack {

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why);

// Whether the two paths name the same existing file (links included).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace orv::pack
