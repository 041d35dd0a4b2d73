/*
 * Finds the file of a dual-lens camera's other lens by swapping the last "_00_" or "_10_" mark in
 * the file's name for the other one.
 */
#include "panorama/camera/LensFiles.h"

#include <algorithm>

namespace orv::panorama {

std::optional<LensFile> OtherLensFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The last mark of either lens in the name.
    const size_t first = path.rfind("_00_"), second = path.rfind("_10_");
    const size_t at = first == std::string::npos ? second
                      : second == std::string::npos ? first
                                                    : std::max(first, second);
    // The last mark lying before nameStart is in a folder's name, so the file's own name holds
    // none.
    if (at == std::string::npos || at < nameStart) return std::nullopt;
    LensFile file;
    file.first = at == first;
    file.partner = path;
    file.partner.replace(at, 4, file.first ? "_10_" : "_00_");
    return file;
}

}  // namespace orv::panorama
