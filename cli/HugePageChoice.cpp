/*
 * Decides whether a tool gains from huge pages by comparing the larger of the input's size
 * estimate and the output's pixels against kHugePagesFromPixels (4 << 20 = 4,194,304).
 */
#include "HugePageChoice.h"

#include <sys/stat.h>

#include <algorithm>

#include "panorama/formats/PanoramaSize.h"

namespace orv::cli {

bool GainsFromHugePages(const orv::panorama::KnownFile& input, uint64_t outputPixels) {
    struct stat st {};
    // A photo, or a video without an open descriptor, goes through the path overload instead.
    if (input.Kind() != orv::panorama::PanoramaKind::Video || input.Descriptor() < 0)
        return GainsFromHugePages(input.Path(), outputPixels);
    // If fstat fails, the size counts as zero, so the output's pixels alone decide.
    const uint64_t size = fstat(input.Descriptor(), &st) == 0 ? uint64_t(st.st_size) : 0;
    return std::max(size, outputPixels) >= kHugePagesFromPixels;
}

bool GainsFromHugePages(const std::string& input, uint64_t outputPixels) {
    uint64_t pixels = orv::panorama::StatedPanoramaPixels(input);
    struct stat st {};
    // The file's size is used only when no stated pixel count is known.
    if (pixels == 0 && stat(input.c_str(), &st) == 0) pixels = uint64_t(st.st_size);
    return std::max(pixels, outputPixels) >= kHugePagesFromPixels;
}

}  // namespace orv::cli
