// Which loader a path goes to, by its ending. The panorama files' endings
// are compared character by character: ".orvp" is a strip image, ".orvp2" a
// container, and their upper-case forms are neither. A 360° photo is known
// by the endings photos carry, in any case: ".jpg", ".jpeg", ".png", ".tif",
// ".tiff" and ".webp". Any other ending selects no loader.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orv::panorama {

enum class PanoramaKind { None, Strip, Container, Photo };

inline bool EndsWithAnyCase(std::string_view path, std::string_view ending) {
    return path.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), path.end() - ending.size(), [](char e, char p) {
               return std::tolower(static_cast<unsigned char>(p)) == e;
           });
}

inline PanoramaKind KindOfPath(std::string_view path) {
    if (path.ends_with(".orvp")) return PanoramaKind::Strip;
    if (path.ends_with(".orvp2")) return PanoramaKind::Container;
    for (std::string_view ending : {".jpg", ".jpeg", ".png", ".tif", ".tiff", ".webp"}) {
        if (EndsWithAnyCase(path, ending)) return PanoramaKind::Photo;
    }
    return PanoramaKind::None;
}

// Whether the path names a panorama file of the program's own.
inline bool IsPanoramaFile(std::string_view path) {
    const PanoramaKind kind = KindOfPath(path);
    return kind == PanoramaKind::Strip || kind == PanoramaKind::Container;
}

}  // namespace orv::panorama
